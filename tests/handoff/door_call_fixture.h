#pragma once

// A door call run in-process on a small drive: \PRODOOR present, the sample caller and board in
// RA, and whatever a test adds. The run state and the machine stay after the run for the checks.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <string_view>

#include "handoff/handoff.h"
#include "pcboard_bytes.h"
#include "support/ra_records.h"
#include "support/temp_drive.h"
#include "support/test_machine.h"

namespace tandem::handoff {

class DoorCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.makeDirectory("PRODOOR");
    setCaller(testing::sampleCaller());
    drive.write("RA/CONFIG.RA", testing::configRaBytes(testing::sampleConfig()));
  }

  void setCaller(const ExitInfo& caller) {
    drive.write("RA/EXITINFO.BBS", testing::exitInfoBytes(caller));
  }
  void setCallerName(std::string_view name) {
    ExitInfo caller = testing::sampleCaller();
    caller.UserName = name;
    setCaller(caller);
  }

  // A new machine for the next run, on which a test can set faults first.
  testing::TestMachine& fresh() {
    handoff.reset();
    machine = std::make_unique<testing::TestMachine>(drive);
    handoff = std::make_unique<Handoff>(machine->machine());
    ran_ = false;
    return *machine;
  }
  // The whole door call, on the machine of fresh() when a test made one.
  int run() {
    if (!machine || ran_) {
      fresh();
    }
    ran_ = true;
    return machine->run([&] { handoff->run(); });
  }

  [[nodiscard]] const std::string& console() const { return machine->text(); }

  // The lines after "Searching Index File, ..." up to PCBOARD.SYS (or the end of the run).
  [[nodiscard]] std::string indexLines() const {
    const std::string& text = console();
    const auto from = text.find("Searching Index File, ");
    if (from == std::string::npos) {
      return {};
    }
    const auto lineEnd = text.find("\r\n", from) + 2;
    const auto to = text.find("Creating PCBOARD.SYS File...", lineEnd);
    return text.substr(lineEnd, to == std::string::npos ? std::string::npos : to - lineEnd);
  }

  // Whether the console ends with the run-time error report for code.
  [[nodiscard]] bool endsWithReport(int code) const {
    return std::regex_search(console(), std::regex("Runtime error " + std::to_string(code) +
                                                   " at [0-9A-F]{4}:[0-9A-F]{4}\r\n$"));
  }

  // Whether any call of the run named a path that contains text.
  [[nodiscard]] bool touched(std::string_view text) const {
    for (const auto& call : machine->files.calls()) {
      if (call.path.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  testing::TempDrive drive;
  std::unique_ptr<testing::TestMachine> machine;
  std::unique_ptr<Handoff> handoff;

 private:
  bool ran_ = false;
};

}  // namespace tandem::handoff
