#include "common/dos/files/host_failure.h"

#include <utility>

namespace tandem::dos::host_failure {

namespace {

std::optional<HostFailure> noted;
bool told = false;

constexpr std::string_view ReadWriteOpen = "opened for reading and writing";

}  // namespace

void note(DosError error, std::string_view dosPath, std::string hostPath, std::string reason) {
  noted = HostFailure{error, std::string(dosPath), std::move(hostPath), std::move(reason)};
  told = false;
}

void noteRecordFileOpen() {
  if (noted && noted->reason.starts_with(ReadWriteOpen)) {
    noted->reason.insert(ReadWriteOpen.size(), ", as every record file is");
  }
}

void tell() {
  told = noted.has_value();
}

void forget() {
  noted.reset();
  told = false;
}

const std::optional<HostFailure>& latest() {
  return noted;
}

std::optional<std::string> closingLine(std::string_view program, std::optional<int> reportCode) {
  if (!noted) {
    return std::nullopt;
  }
  if (reportCode) {
    // A file that could not be opened is the cause of the report for using it unopened.
    const bool unopened = *reportCode == static_cast<int>(DosError::FileNotOpen) ||
                          *reportCode == static_cast<int>(DosError::FileNotOpenForInput) ||
                          *reportCode == static_cast<int>(DosError::FileNotOpenForOutput);
    if (*reportCode != static_cast<int>(noted->error) && !unopened) {
      return std::nullopt;
    }
  } else if (!told) {
    return std::nullopt;
  }
  std::string line = std::string(program) + ": " + noted->dosPath + " is " + noted->hostPath +
                     ": " + noted->reason;
  // A path comes partly from the settings and the drive's own names: a control character there
  // must not break the line or work the terminal it is shown on.
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
    }
  }
  return line;
}

}  // namespace tandem::dos::host_failure
