// Opens SDL2_mixer once and keeps it for the rest of the run.
#include "platform/audio/sdl/SdlMixerLib.h"

#include <optional>

#include "platform/sys/DynLib.h"

namespace morvel::audio {

namespace {

std::optional<SdlMixerLib> Open() {
  // Never unloaded: its finish callback may still be queued on the way out.
  static const DynLib* const lib = DynLib::LoadForGood(kSdlMixerFile);
  SdlMixerLib f;
  const bool ok = lib != nullptr && lib->Find(f.Init, "Mix_Init") && lib->Find(f.Quit, "Mix_Quit") &&
                  lib->Find(f.OpenAudioDevice, "Mix_OpenAudioDevice") && lib->Find(f.CloseAudio, "Mix_CloseAudio") &&
                  lib->Find(f.SetSoundFonts, "Mix_SetSoundFonts") && lib->Find(f.GetSoundFonts, "Mix_GetSoundFonts") &&
                  lib->Find(f.LoadMUS, "Mix_LoadMUS") && lib->Find(f.FreeMusic, "Mix_FreeMusic") &&
                  lib->Find(f.PlayMusic, "Mix_PlayMusic") && lib->Find(f.PauseMusic, "Mix_PauseMusic") &&
                  lib->Find(f.ResumeMusic, "Mix_ResumeMusic") && lib->Find(f.HaltMusic, "Mix_HaltMusic") &&
                  lib->Find(f.PlayingMusic, "Mix_PlayingMusic") &&
                  lib->Find(f.HookMusicFinished, "Mix_HookMusicFinished") &&
                  lib->Find(f.MusicDuration, "Mix_MusicDuration") &&
                  lib->Find(f.GetMusicPosition, "Mix_GetMusicPosition");
  if (!ok) return std::nullopt;
  return f;
}

}  // namespace

const SdlMixerLib* SdlMixer() {
  static const std::optional<SdlMixerLib> lib = Open();
  return lib ? &*lib : nullptr;
}

}  // namespace morvel::audio
