#!/usr/bin/env bash
# Makes an animated GIF of a few transitions between the sample pictures, frame
# by frame through morvel-render (the transition component's own frame
# pipeline): each style from progress 0 to 100, then the new picture held for a
# moment. docs/transitions.gif is made this way.
#
#   scripts/transitions.sh MORVEL-RENDER OUT.gif
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 MORVEL-RENDER OUT.gif" >&2; exit 2; }
render=$1
out=$2
sample="$(cd "$(dirname "$0")/.." && pwd)/sample"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Five pictures, four transitions: each new picture is the next one's old.
pictures=(sunset-sea.jpg evening-hills.jpg colour-stripes.jpg target.jpg checkers.jpg)
styles=(5 59 97 130)
frames=()
n=0
for i in "${!styles[@]}"; do
  for progress in 0 8 16 25 33 41 50 58 66 75 83 91 100; do
    frame="$work/$(printf %03d "$n").png"
    "$render" frame --style "${styles[i]}" --progress "$progress" --seed 1 --size 640x480 \
      --old "$sample/${pictures[i]}" --new "$sample/${pictures[i + 1]}" -o "$frame"
    # Every frame at the same size, whatever size the renderer gave.
    convert "$frame" -resize '400x300!' "$frame"
    n=$((n + 1))
    if [ "$progress" = 100 ]; then frames+=(-delay 90 "$frame"); else frames+=(-delay 7 "$frame"); fi
  done
done
convert -loop 0 "${frames[@]}" -layers Optimize "$out"
echo "transitions: wrote $out (${#styles[@]} styles: ${styles[*]})"
