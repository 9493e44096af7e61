#pragma once

#include <string>

#include "common/remote_access.h"
#include "common/short_string.h"
#include "common/users_record.h"
#include "pcboard_sys.h"

namespace tandem::handoff {

// The caller's USERS record: taken from EXITINFO.BBS, with the name and the password exactly as
// the caller's PCBOARD.SYS holds them, so that ProDoor finds the same user in both files.
UsersRecord buildUsersRecord(const ExitInfo& exitInfo, const PcbSys& pcbSys);

// A RemoteAccess phone number in PCBoard's form: "(" in front and the fifth character made ")",
// so 305-555-1212 becomes (305)555-1212; cut or padded to 13 characters. A phone of 2.x's 15
// characters keeps its first 12.
std::string phoneText(const ShortString<15>& phone);

}  // namespace tandem::handoff
