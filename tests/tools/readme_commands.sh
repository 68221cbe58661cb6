#!/usr/bin/env bash
# The README's commands against the tree and the built tools: every script it
# runs exists and is executable, every program under build/release/ is one the
# build makes, every option it passes is one that program's --help lists, every
# sample file it names exists, and every other command is installed (the
# packages of scripts/deps.sh).
#   readme_commands.sh SOURCE-DIR BUILD-DIR
set -uo pipefail
src=$1
build=$2
failures=0
fail() { echo "README: $*" >&2; failures=$((failures + 1)); }

# The indented command lines, continuation lines joined.
commands=$(awk '/^    [^ ]/ {
  line = substr($0, 5)
  while (line ~ /\\$/) { sub(/\\$/, "", line); getline next_line; sub(/^ +/, "", next_line); line = line next_line }
  print line
}' "$src/README.md")
[ -n "$commands" ] || fail "no commands found"

while IFS= read -r line; do
  read -r -a words <<<"$line"
  [ "${words[0]}" = sudo ] && words=("${words[@]:1}")
  program=${words[0]}
  case "$program" in
    \[*\] | *=*) continue ;;  # a settings file, not a command
    scripts/*)
      [ -x "$src/$program" ] || fail "$program is not an executable script" ;;
    build/release/*)
      built="$build/${program#build/release/}"
      if [ ! -x "$built" ]; then
        fail "$program is not built (looked for $built)"
        continue
      fi
      help=$("$built" --help 2>&1)
      for word in "${words[@]:1}"; do
        case "$word" in
          --*) grep -q -- "${word%%=*}" <<<"$help" || fail "$program has no option $word" ;;
        esac
      done ;;
    *)
      command -v "$program" >/dev/null || fail "$program is not installed" ;;
  esac
  for word in "${words[@]}"; do
    case "$word" in
      sample/* | docs/*.md) [ -e "$src/$word" ] || fail "$word does not exist" ;;
    esac
  done
done <<<"$commands"

[ "$failures" -eq 0 ] && echo "README: $(wc -l <<<"$commands") command lines checked"
exit $((failures > 0))
