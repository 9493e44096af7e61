#include "remote_access_files.h"

#include "common/dos/files/dos_names.h"
#include "common/dos/files/host_failure.h"
#include "common/dos/files/record_file.h"
#include "common/dos/run/error.h"

namespace tandem {

using dos::must;

namespace {

constexpr std::string_view ExitInfoName = "EXITINFO.BBS";
constexpr std::string_view ConfigRaName = "CONFIG.RA";
constexpr std::string_view ModemRaName = "MODEM.RA";

// A file found unusable by its bytes is one the programs cannot use, as one they cannot open.
constexpr dos::DosError Unusable = dos::DosError::AccessDenied;

// The one record of a file of Size-byte records, opened afresh: the file's size has told its
// layout, and the file opened to tell it was one of another record size. False when the file
// cannot be opened again, which is a file that cannot be opened as any other.
template <std::size_t Size>
bool readWholeRecord(dos::FileSystem& files, std::string_view path, RecordBytes<Size>& bytes) {
  dos::RecordFile file(files, Size);
  if (!file.open(path).ok()) {
    return false;
  }
  must(file.read(bytes));
  must(file.close());
  return true;
}

// The two layouts of one of RemoteAccess's records: the rule that tells them by the file's size,
// what is said of a size of neither, and each layout's decoder.
template <typename Record, std::size_t FirstSize, std::size_t SecondSize>
struct Layouts {
  std::optional<RaVersion> (*versionOfSize)(std::int64_t size);
  std::string (*sizeUnknown)(std::int64_t size);
  Record (*first)(std::span<const std::uint8_t, FirstSize> bytes);
  Record (*second)(std::span<const std::uint8_t, SecondSize> bytes);
};

constexpr Layouts<ExitInfo, ExitInfoRecordSize, ExitInfoV2RecordSize> ExitInfoLayouts{
    exitInfoVersionOfSize, exitInfoSizeUnknown, decodeExitInfo, decodeExitInfoV2};
constexpr Layouts<ConfigRa, ConfigRaRecordSize, ConfigRaV2RecordSize> ConfigRaLayouts{
    configRaVersionOfSize, configRaSizeUnknown, decodeConfigRa, decodeConfigRaV2};

// Opens path as a record file of the first layout's records, the open the programs test,
// measures it, and reads the record of the layout its size tells: through the same open for the
// first layout, as before there was a second, and through a second open for the second.
template <typename Record, std::size_t FirstSize, std::size_t SecondSize>
RaFileState readByLayout(dos::FileSystem& files, std::string_view path,
                         const Layouts<Record, FirstSize, SecondSize>& layouts, Record& record) {
  dos::RecordFile file(files, FirstSize);
  if (!file.open(path).ok()) {
    return RaFileState::NotOpened;
  }
  std::int64_t size = 0;
  must(file.sizeInBytes(size));
  const std::optional<RaVersion> version = layouts.versionOfSize(size);
  if (!version) {
    file.noteFailure(Unusable, layouts.sizeUnknown(size));
    must(file.close());
    return RaFileState::UnknownSize;
  }
  if (*version == RaVersion::V1) {
    RecordBytes<FirstSize> bytes{};
    must(file.read(bytes));
    must(file.close());
    record = layouts.first(bytes);
    return RaFileState::Read;
  }
  must(file.close());
  RecordBytes<SecondSize> bytes{};
  if (!readWholeRecord(files, path, bytes)) {
    return RaFileState::NotOpened;
  }
  record = layouts.second(bytes);
  return RaFileState::Read;
}

// What a notice says of a file whose failure the file layer has just noted, and the note
// forgotten, so that the end of a run that goes on never takes it for the cause of another.
std::string whyForgotten(std::string_view path) {
  std::string why = std::string(path) + " cannot be used";
  if (const auto& noted = dos::host_failure::latest(); noted && noted->dosPath == path) {
    why = noted->dosPath + " is " + noted->hostPath + ": " + noted->reason;
  }
  dos::host_failure::forget();
  return why;
}

}  // namespace

RaSetting raFolderFromSetting(const std::optional<std::string>& setting) {
  if (!setting || setting->empty()) {
    return {};
  }
  std::string_view path = *setting;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  if (path.empty() || path.front() != '\\') {
    return RaSetting{true, std::nullopt};
  }
  while (path.size() > 1 && path.back() == '\\') {
    path.remove_suffix(1);
  }
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') {
      return RaSetting{true, std::nullopt};
    }
  }
  if (path == "\\") {
    return RaSetting{false, std::string(path)};
  }
  if (!dos::isValidDosPath(path)) {
    return RaSetting{true, std::nullopt};
  }
  std::string folder(path);
  for (char& c : folder) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
    }
  }
  return RaSetting{false, folder + "\\"};
}

std::string raRefusedWhy(std::string_view value) {
  return std::string(RaSettingName) + " is " + std::string(value) +
         ", which names no folder from the drive's root: it must be a DOS path such as C:\\RA "
         "or \\RA, as RemoteAccess's own RA setting is; nothing was touched";
}

std::string raFolderShown(std::string_view folder) {
  if (folder.size() > 1 && folder.back() == '\\') {
    folder.remove_suffix(1);
  }
  return std::string(folder) + " (" + std::string(RaSettingName) + ")";
}

std::string raFilePath(dos::FileSystem& files, std::string_view name,
                       const std::optional<std::string>& folder) {
  if (!folder) {
    return std::string(name);
  }
  // Looked up first, so that a file that is not here leaves no failure behind. Anything of that
  // name here is the current folder's, also one that cannot be opened, as DOS finds it.
  dos::FileInfo info;
  if (const dos::Status here = files.fileInfo(name, info); !here.notFound()) {
    return std::string(name);
  }
  return *folder + std::string(name);
}

ExitInfoFile readExitInfoFile(dos::FileSystem& files) {
  ExitInfoFile result;
  result.state = readByLayout(files, ExitInfoName, ExitInfoLayouts, result.record);
  return result;
}

ConfigRaFile readConfigRaFile(dos::FileSystem& files, const std::optional<std::string>& folder) {
  ConfigRaFile result;
  result.path = raFilePath(files, ConfigRaName, folder);
  result.state = readByLayout(files, result.path, ConfigRaLayouts, result.record);
  return result;
}

ModemRaFile readModemRaFile(dos::FileSystem& files, const std::optional<std::string>& folder) {
  ModemRaFile result;
  result.path = raFilePath(files, ModemRaName, folder);
  if (dos::FileInfo info; files.fileInfo(result.path, info).notFound()) {
    result.state = RaFileState::Missing;
    result.why = "no MODEM.RA in the current folder" +
                 (folder ? " or in " + raFolderShown(*folder) : std::string());
    return result;
  }
  dos::RecordFile file(files, ModemRaRecordSize);
  if (!file.open(result.path).ok()) {
    result.state = RaFileState::NotOpened;
    result.why = whyForgotten(result.path);
    return result;
  }
  std::int64_t size = 0;
  must(file.sizeInBytes(size));
  if (size != static_cast<std::int64_t>(ModemRaRecordSize)) {
    file.noteFailure(Unusable, modemRaSizeUnknown(size));
    result.state = RaFileState::UnknownSize;
    result.why = whyForgotten(result.path);
    must(file.close());
    return result;
  }
  RecordBytes<ModemRaRecordSize> record{};
  must(file.read(record));
  must(file.close());
  result.record = decodeModemRa(record);
  return result;
}

std::string noPortNotice(const ModemRaFile& modem, std::string_view written) {
  return modem.why +
         ": CONFIG.RA is RemoteAccess 2.x's, which keeps the COM port and its speed in "
         "MODEM.RA, so " +
         std::string(written) +
         "; put RemoteAccess's MODEM.RA beside the node's EXITINFO.BBS or in its system folder";
}

}  // namespace tandem
