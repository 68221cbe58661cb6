// The real backend of the media player: SDL2_mixer's music, on its own audio
// device, opened with the song and closed when the song ends or is closed.
#pragma once

#include <memory>

#include "platform/audio/SongOutput.h"

namespace morvel::audio {

std::unique_ptr<SongOutput> CreateSdlSongOutput();

// The General MIDI sound font SDL2_mixer is given for MIDI songs: the one that
// SDL_SOUNDFONTS or SDL2_mixer's own search finds, else the first installed of
// the usual Debian paths; empty when there is none.
std::string MidiSoundFont();

}  // namespace morvel::audio
