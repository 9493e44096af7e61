#include "sysop_list.h"

namespace tandem::listgen {

std::string missingEndLineNotice(std::string_view listName, const dos::TextFile& list) {
  std::string notice(listName);
  if (list.sawLineFeed() && !list.sawCarriageReturn()) {
    notice += " has no END line; its lines must end with CR LF, not LF alone.";
  } else {
    notice += " has no END line; the list ends at the end of the file.";
  }
  return notice;
}

}  // namespace tandem::listgen
