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

void prepareReplacement(dos::FileSystem& files, std::string_view path, std::string_view newPath,
                        dos::CallSite site) {
  // Each name is looked up before it is used, so that a name that is not there, as neither is
  // on a first run, leaves no failure behind to be named at the end of the run as its cause. A
  // look-up that fails otherwise says nothing: the call it looks ahead for is made and tells.
  const auto mayBeThere = [&](std::string_view name) {
    dos::FileInfo info;
    const dos::Status found = files.fileInfo(name, info);
    return !found.notFound();
  };
  if (mayBeThere(path)) {
    dos::Handle handle = -1;
    const dos::Status opened = files.open(path, dos::OpenMode::ReadWrite, handle);
    if (opened.ok()) {
      dos::must(files.close(handle), site);
    } else if (opened.error() != dos::DosError::FileNotFound) {
      dos::runtimeError(opened.error(), site);
    }
  }
  if (mayBeThere(newPath)) {
    const dos::Status removed = files.remove(newPath);
    if (!removed.ok() && removed.error() != dos::DosError::FileNotFound) {
      dos::runtimeError(removed.error(), site);
    }
  }
}

}  // namespace tandem::listgen
