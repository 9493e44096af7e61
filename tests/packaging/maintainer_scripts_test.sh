#!/usr/bin/env bash
# The Debian package's maintainer scripts against stand-ins for systemctl and the Debian
# systemd helpers, as dpkg runs them at each step: what each tells systemd, and that removing
# the package stops the daily event's timer while an upgrade leaves it alone. The scripts ask
# whether systemd runs by its folder in /run; a copy of each asks a folder of the test instead.
#   maintainer_scripts_test.sh PACKAGING-FOLDER
set -euo pipefail
packaging="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

bin="$scratch/bin"
mkdir -p "$bin"
for tool in systemctl deb-systemd-helper deb-systemd-invoke; do
  cat >"$bin/$tool" <<STUB
#!/bin/sh
echo "$tool \$*" >>"\$STUB_CALLS"
STUB
done
chmod +x "$bin"/*
# Without Debian's helpers for the units (a system where a purge runs after they went): systemctl
# alone. The scripts use nothing else but the shell's own commands, so PATH holds the stand-ins
# only.
bare="$scratch/bare"
mkdir -p "$bare"
ln -s "$bin/systemctl" "$bare/systemctl"

# case SCRIPT ARGUMENT SYSTEMD(yes|no) PATH EXPECTED-CALLS (one per line, in order)
run_case() {
  local script="$1" argument="$2" systemd="$3" path="$4" want="$5"
  local name="$script $argument, systemd $systemd, $(basename "$path")"
  local run="$scratch/run"
  rm -rf "$run"
  mkdir -p "$run/systemd"
  [ "$systemd" = yes ] && mkdir -p "$run/systemd/system"
  sed "s|/run/systemd/system|$run/systemd/system|g" "$packaging/$script" >"$run/$script"
  : >"$run/calls"
  if ! STUB_CALLS="$run/calls" PATH="$path" /bin/sh -e "$run/$script" "$argument" 1.0.0; then
    echo "FAIL [$name]: the script failed" >&2
    failures=$((failures + 1))
  fi
  local got
  got="$(cat "$run/calls")"
  if [ "$got" != "$want" ]; then
    printf 'FAIL [%s]: called\n%s\ninstead of\n%s\n' "$name" "$got" "$want" >&2
    failures=$((failures + 1))
  fi
}

reload='systemctl --system daemon-reload'
run_case postinst configure yes "$bin" "deb-systemd-helper update-state tandem-midnite.timer
$reload"
run_case postinst configure no "$bin" "deb-systemd-helper update-state tandem-midnite.timer"
run_case postinst configure yes "$bare" "$reload"
run_case postinst abort-upgrade yes "$bin" ""
run_case prerm remove yes "$bin" "deb-systemd-invoke stop tandem-midnite.timer tandem-midnite.service"
run_case prerm remove no "$bin" ""
run_case prerm upgrade yes "$bin" ""
run_case postrm remove yes "$bin" "$reload"
run_case postrm purge yes "$bin" "$reload
deb-systemd-helper purge tandem-midnite.timer"
run_case postrm purge no "$bin" "deb-systemd-helper purge tandem-midnite.timer"
run_case postrm purge yes "$bare" "$reload"
run_case postrm upgrade no "$bin" ""

# dpkg runs the scripts themselves: each must be executable and start with its interpreter.
for script in postinst prerm postrm; do
  if [ ! -x "$packaging/$script" ] || [ "$(head -1 "$packaging/$script")" != "#!/bin/sh" ]; then
    echo "FAIL [$script]: not an executable /bin/sh script" >&2
    failures=$((failures + 1))
  fi
done

# Debian's own helper, in a root of its own (DPKG_ROOT), as dpkg runs the scripts: the links
# that enabling the timer makes are noted at install, stay at a removal and go at a purge.
if command -v deb-systemd-helper >/dev/null 2>&1; then
  root="$scratch/root"
  mkdir -p "$root/usr/lib/systemd/system" "$root/etc/systemd/system"
  cp "$packaging/../examples/daily-event/tandem-midnite.timer" \
    "$packaging/../examples/daily-event/tandem-midnite.service" "$root/usr/lib/systemd/system/"
  for script in postinst postrm; do
    sed "s|/run/systemd/system|$scratch/no-systemd|g" "$packaging/$script" >"$scratch/$script"
  done
  helper() {
    DPKG_ROOT="$root" DPKG_MAINTSCRIPT_PACKAGE=tandem DPKG_MAINTSCRIPT_NAME="$1" \
      sh -e "$scratch/$1" "$2" 2>>"$scratch/helper.log"
  }
  helper postinst configure
  wants="$root/etc/systemd/system/timers.target.wants"
  [ -z "$(ls -A "$root/etc/systemd/system")" ] ||
    { echo "FAIL [helper]: installing enabled the timer" >&2; failures=$((failures + 1)); }
  # The sysop enables the timer; then the package is removed, and purged.
  mkdir -p "$wants"
  ln -s /usr/lib/systemd/system/tandem-midnite.timer "$wants/tandem-midnite.timer"
  rm "$root"/usr/lib/systemd/system/tandem-midnite.*
  helper postrm remove
  [ -L "$wants/tandem-midnite.timer" ] ||
    { echo "FAIL [helper]: a removal took the timer's link" >&2; failures=$((failures + 1)); }
  helper postrm purge
  if [ -L "$wants/tandem-midnite.timer" ]; then
    echo "FAIL [helper]: a purge left the timer's link" >&2
    cat "$scratch/helper.log" >&2
    failures=$((failures + 1))
  fi
else
  echo "deb-systemd-helper is not installed; the links at a purge are not tried"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "maintainer scripts: every case as expected"
