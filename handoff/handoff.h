#pragma once

#include "common/dos/program.h"
#include "common/remote_access.h"

namespace tandem::handoff {

// One door call: the RemoteAccess records turned into the PCBoard files that ProDoor reads. The
// steps run in a fixed order over the state of the run; each opens, uses and closes its own files.
class Handoff {
 public:
  explicit Handoff(dos::Machine machine) : machine_(machine) {}

  // The whole run sequence. Returns when every step has run; ends the run otherwise.
  void run();

  void showBanner();
  void loadExitInfo();
  void loadConfigRa();
  void showDone();

  // The run state the steps share.
  ExitInfo exitInfo;
  ConfigRa configRa;

 private:
  dos::Machine machine_;
};

}  // namespace tandem::handoff
