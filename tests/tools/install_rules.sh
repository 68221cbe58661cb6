#!/usr/bin/env bash
# cmake --install of a built tree into a temporary prefix: the run-time with the
# decoder library beside it, the tools, and XScreenSaver's description of the
# run-time; the installed installer runs.
#
# Usage: install_rules.sh BUILD_DIR
set -euo pipefail

build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$prefix/install.log")"

for program in bin/morvel bin/morvel-pack bin/morvel-install; do
  [ -x "$prefix/$program" ] || fail "$program is not installed as a program"
done
[ -f "$prefix/bin/libmpegdll.so" ] || fail "the decoder library is not beside the run-time"

xml=$prefix/share/xscreensaver/config/morvel.xml
[ -f "$xml" ] || fail "no description for XScreenSaver's settings window"
for part in '<screensaver name="morvel" _label="Morvel">' '<command arg="--root"/>' 'arg="--interval %"' \
            'arg="--effect-speed %"'; do
  grep -qF -- "$part" "$xml" || fail "the description lacks $part"
done
if grep -q '@[A-Z_]*@' "$xml"; then fail "the description has unfilled fields: $(grep '@[A-Z_]*@' "$xml")"; fi

"$prefix/bin/morvel-install" --help | grep -q -- '--uninstall' || fail "the installed morvel-install does not run"
echo "install rules: $(cd "$prefix" && find . -type f | wc -l) files in place"
