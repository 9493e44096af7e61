#pragma once

#include <cstddef>

namespace tandem {

// Lines of PCBOARD.DAT, counted from its header as line 1, that more than one program or check
// reads: the user file, the caller log (a node's gets the node number appended), the conference
// names file, the who-is-online file and the download log.
inline constexpr std::size_t PcboardDatUsersLine = 29;
inline constexpr std::size_t PcboardDatCallerLine = 30;
inline constexpr std::size_t PcboardDatCnamesLine = 31;
inline constexpr std::size_t PcboardDatUsernetLine = 41;
inline constexpr std::size_t PcboardDatDownloadLogLine = 46;

// Lines of CNAMES for the main board: its message file, the public and private upload lists (the
// DIR files ProDoor lists uploads in) and upload folders, BLT.LST, DIR.LST (built from the
// DIRLST.BBS beside it) and DLPATH.LST.
inline constexpr std::size_t CnamesMessagesLine = 10;
inline constexpr std::size_t CnamesUploadListLine = 15;
inline constexpr std::size_t CnamesUploadFolderLine = 16;
inline constexpr std::size_t CnamesPrivateUploadListLine = 18;
inline constexpr std::size_t CnamesPrivateUploadFolderLine = 19;
inline constexpr std::size_t CnamesBltLstLine = 25;
inline constexpr std::size_t CnamesDirLstLine = 31;
inline constexpr std::size_t CnamesDlpathLine = 33;

}  // namespace tandem
