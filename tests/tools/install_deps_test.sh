#!/usr/bin/env bash
# tools/install-deps against stand-ins for dpkg-query, apt-get, sudo and id, so that every way
# through it runs here without installing anything: what it installs, how (as root or through
# sudo), that it reads the package lists once first, and that it does nothing when all is there.
#   install_deps_test.sh SCRIPT
set -euo pipefail
script="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# The stand-ins: dpkg-query knows a package as installed unless it is in $scratch/missing and
# apt-get has not installed it since; apt-get and sudo note how they were called.
bin="$scratch/bin"
mkdir -p "$bin"
cat >"$bin/dpkg-query" <<'STUB'
#!/bin/sh
package="$3"
if grep -qx "$package" "$STUB_STATE/missing" && ! grep -qx "$package" "$STUB_STATE/got"; then
  echo "dpkg-query: no packages found matching $package" >&2
  exit 1
fi
printf 'install ok installed'
STUB
cat >"$bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STUB_STATE/calls"
if [ "$1" = install ] && [ ! -e "$STUB_STATE/broken" ]; then
  shift 2
  for package in "$@"; do echo "$package" >>"$STUB_STATE/got"; done
fi
STUB
cat >"$bin/sudo" <<'STUB'
#!/bin/sh
echo "sudo" >>"$STUB_STATE/calls"
exec "$@"
STUB
cat >"$bin/id" <<'STUB'
#!/bin/sh
echo "$STUB_UID"
STUB
chmod +x "$bin"/*
# The same without sudo: only the tools the script itself uses.
nosudo="$scratch/nosudo"
mkdir -p "$nosudo"
for tool in dpkg-query apt-get id; do ln -s "$bin/$tool" "$nosudo/$tool"; done
for tool in bash sh sed grep cat printf; do
  real="$(command -v "$tool")" && ln -s "$real" "$nosudo/$tool"
done

# case NAME UID PATH MISSING EXPECTED-EXIT EXPECTED-CALLS EXPECTED-WORDS ARGUMENTS...
run_case() {
  case_name="$1" uid="$2" path="$3" missing="$4" want_exit="$5" want_calls="$6" want_words="$7"
  shift 7
  state="$scratch/state-$case_name"
  mkdir -p "$state"
  : >"$state/calls"
  : >"$state/got"
  tr ' ' '\n' <<<"$missing" >"$state/missing"
  [ "$case_name" != broken-mirror ] || : >"$state/broken"
  status=0
  output="$(STUB_STATE="$state" STUB_UID="$uid" PATH="$path" bash "$script" "$@" 2>&1)" || status=$?
  [ "$status" -eq "$want_exit" ] || fail "exit code $status, not $want_exit: $output"
  calls="$(tr '\n' ';' <"$state/calls")"
  [ "$calls" = "$want_calls" ] || fail "calls '$calls', not '$want_calls'"
  grep -qF -- "$want_words" <<<"$output" || fail "output lacks '$want_words': $output"
}

all=/usr/bin:/bin
run_case all-there 0 "$bin:$all" "" 0 "" "nothing to install"
run_case as-root 0 "$bin:$all" "tmux dosbox" 0 \
  "apt-get update;apt-get install -y tmux dosbox;" "installing tmux dosbox"
run_case through-sudo 1000 "$bin:$all" "libcli11-dev" 0 \
  "sudo;apt-get update;sudo;apt-get install -y libcli11-dev;" "installing libcli11-dev"
run_case no-sudo 1000 "$nosudo" "mandoc" 1 "" "apt-get install mandoc"
run_case dry-run 1000 "$bin:$all" "systemd" 0 "" "would run: sudo apt-get install -y systemd" \
  --dry-run
run_case broken-mirror 0 "$bin:$all" "dosbox" 1 \
  "apt-get update;apt-get install -y dosbox;" "still not installed: dosbox"
# CI's packages are asked for only with --ci.
run_case ci-only-not-asked 0 "$bin:$all" "glusterfs-client lintian" 0 "" "nothing to install"
run_case ci-asked 0 "$bin:$all" "glusterfs-client lintian" 0 \
  "apt-get update;apt-get install -y lintian glusterfs-client;" "installed lintian glusterfs-client" \
  --ci
run_case wrong-argument 0 "$bin:$all" "" 2 "" "unknown argument --frob" --frob

[ "$failures" -eq 0 ] || exit 1
echo "install-deps: every case passed"
