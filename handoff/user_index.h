#pragma once

#include <string>

#include "common/short_string.h"
#include "common/user_index.h"

namespace tandem::handoff {

// The name an index record holds for a caller: upper-cased and cut or padded to 25 characters.
std::string indexKey(const String255& userName);

}  // namespace tandem::handoff
