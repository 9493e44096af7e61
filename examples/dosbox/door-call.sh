#!/bin/sh
# One caller's visit to a RemoteAccess node under DOSBox, with ProDoor as a door.
#
# DOSBox cannot start a host program from DOS, and it does not hand a DOS errorlevel back to
# the host. So RemoteAccess runs in a DOSBox session of its own, and RANODE.BAT leaves the file
# C:\RA\PRODOOR.REQ when RemoteAccess ended with the errorlevel of its ProDoor menu entry. This
# script then runs HANDOFF on the host, starts DOSBox again for ProDoor (PDNODE.BAT), and takes
# the caller back to RemoteAccess, until RemoteAccess ends for another reason.
#
# Usage: door-call.sh [DOSBOX-CONFIG]
#   TANDEM_DRIVE   the host folder that DOSBox mounts as C: (default /bbs); RemoteAccess lives in
#                  its folder RA, ProDoor in PRODOOR, both named in capitals on the host
#   DOSBOX-CONFIG  DOSBox's settings (default: dosbox-door.conf beside this script)
#   handoff and dosbox are found on PATH.
#
# Exit codes: 0 when RemoteAccess ended without calling the door; HANDOFF's own code when it
# failed (ProDoor is then not started, so that it never runs on another caller's PCBOARD.SYS),
# after four tries when that code is 33 (the board lock stayed taken);
# 2 when TANDEM_DRIVE is not a plain absolute path; DOSBox's code when DOSBox failed.
set -eu

drive="${TANDEM_DRIVE:-/bbs}"
here="$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)"
config="${1:-$here/dosbox-door.conf}"

# The drive goes into a DOSBox command line (MOUNT), where a quote or a space would change what
# is mounted; so only plain absolute paths are taken.
case "$drive" in
  /*) ;;
  *)
    echo "door-call.sh: TANDEM_DRIVE must be an absolute path" >&2
    exit 2
    ;;
esac
case "$drive" in
  *[!A-Za-z0-9/._+-]*)
    echo "door-call.sh: TANDEM_DRIVE may hold only letters, digits and / . _ + -" >&2
    exit 2
    ;;
esac
if [ ! -d "$drive/RA" ]; then
  echo "door-call.sh: no RemoteAccess folder $drive/RA" >&2
  exit 2
fi
request="$drive/RA/PRODOOR.REQ"
# How often HANDOFF is tried when it finds the board lock taken, and the pause in between.
handoff_tries=4
handoff_retry_pause=1

# One DOSBox session: the drive as C:, then the given DOS command lines, then the end.
dos_session() {
  set -- -c "mount c \"$drive\"" -c "c:" "$@"
  dosbox -conf "$config" "$@" -c "exit"
}

while :; do
  rm -f -- "$request"
  dos_session -c 'CALL \RA\RANODE.BAT'
  if [ ! -e "$request" ]; then
    exit 0
  fi
  rm -f -- "$request"

  # Exit code 33 is another run's board lock, still held after HANDOFF's own wait (a door call
  # on another node, the daily event): it changed nothing, so trying again a little later is
  # safe. Any other failure is final.
  try=1
  while :; do
    status=0
    (cd -- "$drive/RA" && TANDEM_DRIVE="$drive" exec handoff) || status=$?
    if [ "$status" -ne 33 ] || [ "$try" -ge "$handoff_tries" ]; then
      break
    fi
    echo "door-call.sh: the board is busy (handoff exit code 33); trying again ($((try + 1)) of $handoff_tries)" >&2
    try=$((try + 1))
    sleep "$handoff_retry_pause"
  done
  if [ "$status" -ne 0 ]; then
    echo "door-call.sh: handoff ended with exit code $status; ProDoor is not started" >&2
    exit "$status"
  fi

  dos_session -c 'CALL \PRODOOR\PDNODE.BAT'
done
