#pragma once

#include <cstdint>

#include "common/dos/run/error.h"

namespace tandem::dos {

// Which host call failed, for the errno to DOS error table.
enum class HostCall : std::uint8_t { Open, Create, MakeDirectory, Read, Write, Other };

// The DOS error code for errno after a failed host call.
DosError dosErrorFromErrno(int error, HostCall call);

}  // namespace tandem::dos
