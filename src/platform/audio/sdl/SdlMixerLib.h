// SDL2_mixer, opened on first use. Only songs the MPEG player does not take
// need it, and linking it would load it and its dozens of libraries (the MIDI
// synthesizer with its toolkit, the sound servers' clients) at every start of
// the program, before anything is shown.
#pragma once

#include <SDL_mixer.h>

namespace morvel::audio {

struct SdlMixerLib {
  decltype(&::Mix_Init) Init = nullptr;
  decltype(&::Mix_Quit) Quit = nullptr;
  decltype(&::Mix_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&::Mix_SetSoundFonts) SetSoundFonts = nullptr;
  decltype(&::Mix_GetSoundFonts) GetSoundFonts = nullptr;
  decltype(&::Mix_LoadMUS) LoadMUS = nullptr;
  decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
  decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
  decltype(&::Mix_PauseMusic) PauseMusic = nullptr;
  decltype(&::Mix_ResumeMusic) ResumeMusic = nullptr;
  decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
  decltype(&::Mix_PlayingMusic) PlayingMusic = nullptr;
  decltype(&::Mix_HookMusicFinished) HookMusicFinished = nullptr;
  decltype(&::Mix_MusicDuration) MusicDuration = nullptr;
  decltype(&::Mix_GetMusicPosition) GetMusicPosition = nullptr;
};

// The library's file name, for messages.
inline constexpr const char* kSdlMixerFile = "libSDL2_mixer-2.0.so.0";

// The library, or null when it cannot be opened. Any thread.
const SdlMixerLib* SdlMixer();

}  // namespace morvel::audio
