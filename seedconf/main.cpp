/*
 * Answers help requests and refuses an unusable drive before anything else, then gathers the
 * settings into one Seedconf and hands its run and its closing steps to runProgram as two
 * callbacks.
 */
#include "common/dos/run/program.h"
#include "common/dos/screen/host_screen.h"
#include "common/node_setting.h"
#include "common/remote_access_files.h"
#include "seedconf.h"
#include "usage.h"

int main(int argc, char* argv[]) {
  if (const auto answered = tandem::dos::answerInfoRequest(tandem::seedconf::Info, argc, argv)) {
    return *answered;
  }
  if (const auto refused = tandem::dos::refuseUnusableDrive(tandem::seedconf::Info.name)) {
    return *refused;
  }
  tandem::dos::HostMachine host;
  tandem::dos::StandardError errors;
  const auto screen = tandem::dos::openHostScreen();
  const auto password =
      tandem::seedconf::sysopPasswordFrom(tandem::dos::setting("TANDEM_SYSOP_PASSWORD"));
  tandem::seedconf::NodeSettings node{tandem::dos::setting(tandem::NodeSettingName),
                                      tandem::dos::setting("TANDEM_PCBOARD_SYS")};
  tandem::seedconf::Seedconf seedconf(host.machine().files, *screen, password, std::move(node),
                                      tandem::dos::setting(tandem::RaSettingName));
  // Both callbacks capture by reference, so the screen and the Seedconf must outlive this call.
  return tandem::dos::runProgram(
      tandem::seedconf::Info.name, errors, host.console(), [&] { seedconf.run(); },
      [&] {
        // Before finish, while the screen can still be drawn on: it moves the cursor below a form
        // left half-way, and does nothing otherwise.
        seedconf.leaveForm();
        screen->finish();
        // After the screen, so that no line lands on the form.
        for (const std::string& line : seedconf.closingLines()) {
          (void)errors.write(std::string(tandem::seedconf::Info.name) + ": " + line + "\n");
        }
      });
}
