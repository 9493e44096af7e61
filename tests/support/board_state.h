#pragma once

#include <string>
#include <vector>

#include "temp_drive.h"

namespace tandem::testing {

// What is wrong with a board's USERS file and index, read straight from the drive's bytes: an
// index file that is no whole number of entries, an entry in the wrong letter's file, an entry
// whose number is not a USERS record of that name, two USERS records of one name. Empty when the
// board is consistent.
std::vector<std::string> boardProblems(const TempDrive& drive);

// The 25-character name of USERS record number (from 1); empty when there is no such record.
std::string usersNameAt(const TempDrive& drive, int number);
std::string usersNameAt(const Bytes& users, int number);

}  // namespace tandem::testing
