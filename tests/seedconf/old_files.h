#pragma once

#include <gtest/gtest.h>

#include "support/temp_drive.h"

namespace tandem::seedconf {

// Copies of PCBOARD.DAT and CNAMES from an earlier set-up, which a run that ends during the form
// must leave as they are.
inline void keepOldFiles(const testing::TempDrive& drive) {
  drive.makeDirectory("PRODOOR");
  drive.write("PRODOOR/PCBOARD.DAT", "old settings\r\n");
  drive.write("PRODOOR/CNAMES", "Old Conference\r\n");
}

inline void expectOldFiles(const testing::TempDrive& drive) {
  EXPECT_EQ(drive.readText("PRODOOR/PCBOARD.DAT"), "old settings\r\n");
  EXPECT_EQ(drive.readText("PRODOOR/CNAMES"), "Old Conference\r\n");
}

}  // namespace tandem::seedconf
