#!/usr/bin/env bash
# Checks that every source file includes only what its layer may see, and prints
# one line per breach: FILE:LINE: HEADER: the rule it breaks. Exits 1 if there is
# any. Takes no arguments; checks the tree it lives in (scripts/test.sh runs it).
#
# The rules:
#  - Only src/platform/ includes headers from outside the project: the operating
#    system's, third-party libraries' and the compiler's (<immintrin.h> and the
#    other intrinsic headers). Every file may include the C++ standard library
#    (<vector>, <cstdint>, ...; not the C forms such as <stdint.h>).
#  - A layer includes its own headers and those of the layers below it that its
#    library links (src/CMakeLists.txt); music and transition sit side by side:
#      platform     (nothing)
#      core         platform
#      transition   core platform
#      music        core platform
#      windows      music transition core platform
#      startup      windows music transition core platform
#  - mpegdll/ (the decoder library) includes only its own files and outside
#    headers. The player loads it at run time: of its files, src/ includes only
#    its C interface (mpegdll/include/), and only from music/.
#  - tools/, tests/ and bench/ may include anything.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A may=(
  [platform]=""
  [core]="platform"
  [transition]="core platform"
  [music]="core platform"
  [windows]="music transition core platform"
  [startup]="windows music transition core platform"
)

# The C++ standard library headers, up to C++23.
std_headers=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal
  cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected
  filesystem flat_map flat_set format forward_list fstream functional future generator initializer_list iomanip
  ios iosfwd iostream istream iterator latch limits list locale map mdspan memory memory_resource mutex new
  numbers numeric optional ostream print queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span spanstream sstream stack stacktrace stdexcept stdfloat stop_token streambuf
  string string_view syncstream system_error text_encoding thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version "
std_headers=" ${std_headers//$'\n'/ } "

# Every path by which a file of mpegdll/ can be named: each tail of its path.
# Those of its C interface are the paths below mpegdll/include/, the folder its
# interface target puts on the include path.
declare -A mpegdll_names=() mpegdll_interface=()
if [ -d mpegdll ]; then
  while IFS= read -r -d '' f; do
    case $f in mpegdll/include/*) mpegdll_interface[${f#mpegdll/include/}]=1 ;; esac
    f=${f#mpegdll/}
    while :; do
      mpegdll_names[$f]=1
      [ "${f#*/}" = "$f" ] && break
      f=${f#*/}
    done
  done < <(find mpegdll -type f -print0)
fi

# The helpers below answer in REPLY rather than on standard output: the check
# runs them for every include, and a subshell each time would make it slow.

# Layer of a path below src/, or "" when its first folder is not a layer.
layer_of() {
  local first=${1%%/*}
  REPLY=""
  if [ "$first" != "$1" ] && [ -n "${may[$first]+set}" ]; then REPLY=$first; fi
}

# A relative path with its "." and ".." steps resolved.
normalize() {
  local part out=() IFS=/
  for part in $1; do
    case $part in
      "" | .) ;;
      ..) if [ ${#out[@]} -gt 0 ] && [ "${out[-1]}" != .. ]; then unset 'out[-1]'; else out+=(..); fi ;;
      *) out+=("$part") ;;
    esac
  done
  REPLY="${out[*]}"
}

# Where an include points: "src:LAYER", "mpegdll-interface" (mpegdll/include/),
# "mpegdll" (any other file of the decoder library), "other:PATH" (a project file
# outside src/ and mpegdll/), "std" or "outside".
# Arguments: the including file, the delimiter (< or "), the included path.
classify() {
  local file=$1 delim=$2 path=$3
  if [ "$delim" = '"' ] && [ -f "${file%/*}/$path" ]; then
    normalize "${file%/*}/$path"
    case $REPLY in
      src/*) layer_of "${REPLY#src/}"; REPLY="src:$REPLY" ;;
      mpegdll/include/*) REPLY=mpegdll-interface ;;
      mpegdll/*) REPLY=mpegdll ;;
      *) REPLY="other:$REPLY" ;;
    esac
    return
  fi
  layer_of "$path"
  if [ -n "$REPLY" ]; then REPLY="src:$REPLY"; return; fi
  if [ -n "${mpegdll_interface[$path]+set}" ]; then REPLY=mpegdll-interface; return; fi
  if [ "${path%%/*}" = mpegdll ] || [ -n "${mpegdll_names[$path]+set}" ]; then REPLY=mpegdll; return; fi
  case $std_headers in *" $path "*) REPLY=std; return ;; esac
  REPLY=outside
}

files=()
for top in src mpegdll; do
  [ -d "$top" ] || continue
  while IFS= read -r -d '' f; do files+=("$f"); done < <(
    find "$top" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \
      -o -name '*.inc' -o -name '*.inl' -o -name '*.ipp' \) -print0 | sort -z)
done

breaches=0
report() {
  echo "$file:$line: $shown: $1" >&2
  breaches=$((breaches + 1))
}

while IFS=$'\t' read -r file line delim path; do
  if [ "$delim" = '<' ]; then shown="<$path>"; else shown="\"$path\""; fi
  classify "$file" "$delim" "$path"
  where=$REPLY
  case $file in
    src/*)
      layer_of "${file#src/}"
      layer=$REPLY
      if [ -z "$layer" ]; then
        report "this file is in no layer; put it in one of the layer folders"
        continue
      fi
      case $where in
        std) ;;
        mpegdll) report "$layer includes a file of the decoder library; src/ may include only its C interface, from music/ (the player loads the library at run time)" ;;
        mpegdll-interface)
          [ "$layer" = music ] ||
            report "$layer includes the decoder library's C interface; only music/ (the player) may" ;;
        outside)
          if [ "$layer" != platform ]; then
            hint=""
            case $path in
              assert.h | ctype.h | errno.h | float.h | inttypes.h | limits.h | math.h | signal.h | stdarg.h | \
              stddef.h | stdint.h | stdio.h | stdlib.h | string.h | time.h | wchar.h)
                hint=" (the C++ form <c${path%.h}> is allowed everywhere)" ;;
            esac
            report "$layer includes a header from outside the project (operating system, third-party library or compiler); only src/platform/ may$hint"
          fi
          ;;
        src:)
          report "$layer includes a file of src/ that is in no layer" ;;
        src:*)
          target=${where#src:}
          if [ "$target" != "$layer" ] && [[ " ${may[$layer]} " != *" $target "* ]]; then
            report "$layer includes $target; $layer may include only: ${may[$layer]:-its own headers}"
          fi
          ;;
        other:*) report "$layer includes ${where#other:}, which is outside src/" ;;
      esac
      ;;
    mpegdll/*)
      case $where in
        src:*) report "the decoder library includes the ${where#src:} layer; it may include only its own files and outside headers" ;;
        other:*) report "the decoder library includes ${where#other:}; it may include only its own files and outside headers" ;;
      esac
      ;;
  esac
done < <(
  [ ${#files[@]} -eq 0 ] || awk '
    match($0, /^[ \t]*#[ \t]*include[ \t]*[<"][^>"]+[>"]/) {
      s = substr($0, RSTART, RLENGTH)
      sub(/^[ \t]*#[ \t]*include[ \t]*/, "", s)
      printf "%s\t%d\t%s\t%s\n", FILENAME, FNR, substr(s, 1, 1), substr(s, 2, length(s) - 2)
    }' "${files[@]}")

if [ "$breaches" -gt 0 ]; then
  echo "layer check: $breaches breach(es) of the include rules (see the top of $0)" >&2
  exit 1
fi
echo "layer check: ${#files[@]} files, every include within its layer's rules"
