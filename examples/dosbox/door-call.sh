#!/bin/sh
# One caller's visit to a RemoteAccess node under DOSBox, with ProDoor as a door.
#
# DOSBox cannot start a host program from DOS, and it does not hand a DOS errorlevel back to
# the host. So RemoteAccess runs in a DOSBox session of its own, and RANODE.BAT leaves the file
# PRODOOR.REQ in RemoteAccess's folder when RemoteAccess ended with the errorlevel of its
# ProDoor menu entry. This script then runs HANDOFF on the host, starts DOSBox again for
# ProDoor (PDNODE.BAT, which also runs the $DOOR.BAT that ProDoor leaves), marks the node as
# having no caller in the who-is-online file, and takes the caller back to RemoteAccess, until
# RemoteAccess ends for another reason.
#
# Usage: door-call.sh [NODE] [DOSBOX-CONFIG] | door-call.sh --help
#   NODE           the node of a board of several, 1 to 255; without it, TANDEM_NODE; with
#                  neither, the board has one node. Node N is served as the README lays out a
#                  board of several nodes: RemoteAccess in the drive's folder RA<N>, with
#                  RANODE.BAT there; HANDOFF run there with TANDEM_NODE=N and
#                  TANDEM_PCBOARD_SYS=\NODE<N>\PCBOARD.SYS; ProDoor started on the system folder
#                  C:\NODE<N>\; then "tandem nodes --clear N". Without a node: RemoteAccess in
#                  RA and ProDoor on C:\PRODOOR\, as on a board of one node.
#   TANDEM_DRIVE   the host folder that DOSBox mounts as C: (default /bbs); ProDoor lives in its
#                  folder PRODOOR, with PDNODE.BAT there; folders are named in capitals on the
#                  host
#   DOSBOX-CONFIG  DOSBox's settings, a file (default: dosbox-door.conf beside this script). A
#                  first word that is neither a node number nor a file ends the script with 2,
#                  as does a second word that is no file: a mistyped node is never taken for
#                  settings, without which DOSBox would start with its own defaults.
#   TANDEM_DOSBOX_LOG  a file that DOSBox's own lines of every session are added to; without it
#                  they are left out of standard error and the system log, but for a session
#                  that fails
#   handoff, tandem and dosbox are found on PATH. DOSBox shows no window (SDL_VIDEODRIVER=dummy)
#   unless SDL_VIDEODRIVER names a video driver (SDL_VIDEODRIVER=x11 to watch a session).
#   Run it as the board's owner, the user that owns the drive's files.
#
# DOSBox keeps files of its own: its settings in ~/.dosbox (written when it reads none), its key
# map there, screen captures in its working folder. None of them goes on the drive, where DOS
# would see them: DOSBox runs in the user's home, or in a folder of its own made for the visit
# when that home is on the drive or is not there.
#
# What goes wrong is told on standard error and, where logger or systemd-cat is installed, in
# the system log too, under the tag tandem and with the node (journalctl -t tandem): this
# script's own lines and the standard error of HANDOFF and of tandem.
#
# Exit codes: 0 when RemoteAccess ended without calling the door; HANDOFF's own code when it
# failed (ProDoor is then not started, so that it never runs on another caller's PCBOARD.SYS),
# after four tries when that code is 33 (the board lock stayed taken);
# 2 when TANDEM_DRIVE is not a plain absolute path, the node is no node number, a folder of
# the node is missing, or a word is neither a node nor a settings file; DOSBox's code when
# DOSBox failed.
set -eu

case "${1:-}" in
  -h | --help)
    # This text, from the usage line to the exit codes, without the comment marks.
    sed -n '/^# Usage:/,/^set -eu/{/^set -eu/d;s/^# \{0,1\}//;p;}' "$0"
    exit 0
    ;;
esac

drive="${TANDEM_DRIVE:-/bbs}"
here="$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)"
node="${TANDEM_NODE:-}"
node_word=""
case "${1:-}" in
  '') ;;
  *[!0-9]*)
    # A word that is no file is a node mistyped, never DOSBox's settings.
    if [ ! -f "$1" ]; then
      node_word="$1"
    fi
    ;;
  *)
    node="$1"
    shift
    ;;
esac
config="${1:-$here/dosbox-door.conf}"
extra="${2:-}"

# The system log beside standard error: logger where it is installed, else systemd-cat, else
# standard error alone. A log that cannot be written never stops a door call.
if command -v logger >/dev/null 2>&1; then
  to_system_log() { logger -t tandem -p "user.$1" -- "$2" 2>/dev/null || :; }
elif command -v systemd-cat >/dev/null 2>&1; then
  to_system_log() { printf '%s\n' "$2" | systemd-cat -t tandem -p "$1" 2>/dev/null || :; }
else
  to_system_log() { :; }
fi
# Each line in the system log says which node it comes from.
log_prefix=""
# say PRIORITY TEXT: one line of this script's own.
say() {
  printf 'door-call.sh: %s\n' "$2" >&2
  to_system_log "$1" "${log_prefix}door-call.sh: $2"
}
# The lines on standard input to standard error and to the system log.
copy_to_system_log() {
  while IFS= read -r line || [ -n "$line" ]; do
    printf '%s\n' "$line" >&2
    to_system_log err "$log_prefix$line"
  done
}
# Runs a command with its standard error copied to the system log, a line at a time as it
# comes; its standard output goes where the script's does. The exit code is the command's.
logged() {
  {
    logged_status=$(
      {
        {
          command_status=0
          "$@" 2>&1 1>&3 3>&- 4>&- || command_status=$?
          echo "$command_status" >&4
        } | copy_to_system_log
      } 4>&1 1>&2
    )
  } 3>&1
  return "$logged_status"
}

if [ -n "$node_word" ]; then
  say err "$node_word is neither a node number from 1 to 255 nor a file of DOSBox settings"
  exit 2
fi
if [ -n "$extra" ] || [ ! -f "$config" ]; then
  say err "${extra:-$config} is no file of DOSBox settings (usage: door-call.sh [NODE] [DOSBOX-CONFIG])"
  exit 2
fi
# DOSBox runs elsewhere: the settings file is named whole.
case "$config" in
  /*) ;;
  *) config="$(pwd)/$config" ;;
esac

# The node goes into DOS command lines and folder names: only a node number is taken, spelled
# one way, as HANDOFF and SEEDCONF take TANDEM_NODE.
if [ -n "$node" ]; then
  case "$node" in
    0* | *[!0-9]*) node_ok=no ;;
    *) node_ok=yes ;;
  esac
  if [ "$node_ok" = no ] || [ "${#node}" -gt 3 ] || [ "$node" -gt 255 ]; then
    say err "the node must be a number from 1 to 255 without leading zeros"
    exit 2
  fi
  log_prefix="node $node: "
fi

# The drive goes into a DOSBox command line (MOUNT), where a quote or a space would change what
# is mounted; so only plain absolute paths are taken.
case "$drive" in
  /*) ;;
  *)
    say err "TANDEM_DRIVE must be an absolute path"
    exit 2
    ;;
esac
case "$drive" in
  *[!A-Za-z0-9/._+-]*)
    say err "TANDEM_DRIVE may hold only letters, digits and / . _ + -"
    exit 2
    ;;
esac

export TANDEM_DRIVE="$drive"

if [ -n "$node" ]; then
  ra_folder="RA$node"
  if [ ! -d "$drive/NODE$node" ]; then
    say err "no system folder $drive/NODE$node for node $node (run seedconf for the node)"
    exit 2
  fi
  export TANDEM_NODE="$node"
  export TANDEM_PCBOARD_SYS="\\NODE$node\\PCBOARD.SYS"
  remote_access="CALL \\$ra_folder\\RANODE.BAT $ra_folder $node"
  prodoor="CALL \\PRODOOR\\PDNODE.BAT C:\\NODE$node\\"
else
  ra_folder="RA"
  unset TANDEM_NODE
  remote_access="CALL \\RA\\RANODE.BAT"
  prodoor="CALL \\PRODOOR\\PDNODE.BAT"
fi
if [ ! -d "$drive/$ra_folder" ]; then
  say err "no RemoteAccess folder $drive/$ra_folder"
  exit 2
fi
request="$drive/$ra_folder/PRODOOR.REQ"
# How often HANDOFF is tried when it finds the board lock taken, and the pause in between.
handoff_tries=4
handoff_retry_pause=1

# DOSBox draws no window unless the sysop asks for one by naming SDL's video driver; it makes
# no sound for a caller on a serial line either.
: "${SDL_VIDEODRIVER:=dummy}" "${SDL_AUDIODRIVER:=dummy}"
export SDL_VIDEODRIVER SDL_AUDIODRIVER

# Whether a folder is the drive or lies in it, as the host resolves both.
on_drive() {
  folder_real="$(CDPATH='' cd -- "$1" 2>/dev/null && pwd -P)" || return 1
  drive_real="$(CDPATH='' cd -- "$drive" && pwd -P)"
  case "$folder_real/" in
    "$drive_real"/*) return 0 ;;
  esac
  return 1
}
# Where DOSBox keeps its own files: the user's home, unless that is on the drive (a board user
# whose home is the drive, as an earlier README made it) or not there.
dosbox_home="${HOME:-}"
private_home=""
if [ -z "$dosbox_home" ] || [ ! -d "$dosbox_home" ] || on_drive "$dosbox_home"; then
  private_home="$(mktemp -d "${TMPDIR:-/tmp}/tandem-dosbox.XXXXXX")"
  if on_drive "$private_home"; then
    rmdir -- "$private_home"
    private_home="$(mktemp -d /tmp/tandem-dosbox.XXXXXX)"
  fi
  dosbox_home="$private_home"
  trap 'rm -rf -- "$private_home"' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
fi

# HANDOFF in RemoteAccess's folder, where it finds EXITINFO.BBS and CONFIG.RA.
run_handoff() (
  cd -- "$drive/$ra_folder" && exec handoff
)

# One DOSBox session: the drive as C:, then the given DOS command line, then the end. A DOSBox
# that fails ends the visit with its exit code. DOSBox says a dozen lines of its own each time
# (its version, its settings file, the sound it did not find), which would bury the lines of the
# visit: they go to TANDEM_DOSBOX_LOG when it is set, and to standard error and the system log
# only when the session fails.
dos_session() {
  session_status=0
  session_output="$(
    cd -- "$dosbox_home" && HOME="$dosbox_home" dosbox -conf "$config" \
      -c "mount c \"$drive\"" -c "c:" -c "$1" -c "exit" 2>&1
  )" || session_status=$?
  if [ -n "${TANDEM_DOSBOX_LOG:-}" ] && [ -n "$session_output" ]; then
    printf '%s\n' "$session_output" >>"$TANDEM_DOSBOX_LOG" ||
      say warning "cannot add DOSBox's lines to $TANDEM_DOSBOX_LOG (TANDEM_DOSBOX_LOG)"
  fi
  if [ "$session_status" -ne 0 ]; then
    if [ -n "$session_output" ]; then
      printf '%s\n' "$session_output" | copy_to_system_log
    fi
    say err "dosbox ended with exit code $session_status ($1)"
    return "$session_status"
  fi
}

while :; do
  rm -f -- "$request"
  dos_session "$remote_access" || exit $?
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
    logged run_handoff || status=$?
    if [ "$status" -ne 33 ] || [ "$try" -ge "$handoff_tries" ]; then
      break
    fi
    say warning "the board is busy (handoff exit code 33); trying again ($((try + 1)) of $handoff_tries)"
    try=$((try + 1))
    sleep "$handoff_retry_pause"
  done
  if [ "$status" -ne 0 ]; then
    say err "handoff ended with exit code $status; ProDoor is not started"
    exit "$status"
  fi

  prodoor_status=0
  dos_session "$prodoor" || prodoor_status=$?
  # ProDoor leaves its node showing the caller who just left: the node is free again.
  if [ -n "$node" ]; then
    clear_status=0
    logged tandem nodes --clear "$node" || clear_status=$?
    if [ "$clear_status" -ne 0 ]; then
      say warning "tandem nodes --clear $node ended with exit code $clear_status; the node shows its last caller until its next ProDoor session"
    fi
  fi
  if [ "$prodoor_status" -ne 0 ]; then
    exit "$prodoor_status"
  fi
done
