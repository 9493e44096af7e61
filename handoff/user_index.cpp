/*
 * Makes index keys by upper-casing a name, then fixing its width.
 */
#include "user_index.h"

#include "text_fields.h"

namespace tandem::handoff {

std::string indexKey(const String255& userName) {
  return padOrCut(upperCase(userName), IndexNameWidth).str();
}

}  // namespace tandem::handoff
