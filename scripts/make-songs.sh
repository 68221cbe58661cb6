#!/usr/bin/env bash
# Synthesises the sample songs of sample/ (scripts/songs/make_songs.cpp): a bell
# melody as MP3, soft chords as Ogg Vorbis and a little waltz as MIDI, from sine
# waves and note lists, encoded with LAME and libvorbis. Run it again only to
# change the songs; sample/morvel.002 lists them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
c++ -std=c++20 -O2 -Wall -I tests scripts/songs/make_songs.cpp tests/helpers/SoundFiles.cpp \
    $(pkg-config --cflags --libs vorbisenc vorbis ogg flac) -lmp3lame -o "$work/make_songs"
"$work/make_songs" sample
ls -l sample/morning-bells.mp3 sample/evening-pads.ogg sample/little-waltz.mid
