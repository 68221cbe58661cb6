// The playlist walk and the two players. A player is never destroyed while one
// of its own notifications runs: a release asked for from inside it is handed
// to the next pass of the message loop.
#include <algorithm>
#include <exception>

#include "core/MediaLists.h"
#include "core/Package.h"
#include "core/SaverState.h"
#include "music/MPEGPlay.h"
#include "music/Music.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/sys/Files.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Random.h"
#include "platform/sys/Text.h"
#include "platform/ui/Application.h"

namespace morvel {
namespace {

constexpr uint32_t kPollMs = 800;
constexpr uint32_t kPositionTimerMs = 1000;

struct MusicState {
  TMyMusicSet set;
  int32_t musicIndex = -1;
  std::unique_ptr<TMPEGPlayer> mpeg;
  std::unique_ptr<audio::TMediaPlayer> media;
  std::unique_ptr<ui::Timer> pollTimer;
  std::function<void()> mpegPlayEnd;
  std::function<void()> mediaNotify;
  // The player whose notification runs now, if any.
  const void* notifying = nullptr;
};

void DefaultHandlers(MusicState& m) {
  m.mpegPlayEnd = [] { PlayFile(); };
  m.mediaNotify = nullptr;
}

// Never destroyed: a timer or player left at the end of the process must not
// be freed after the application it belongs to.
MusicState& M() {
  static MusicState* state = [] {
    auto* s = new MusicState;
    DefaultHandlers(*s);
    return s;
  }();
  return *state;
}

// Marks a player's notification as running while it lives.
class Notifying {
 public:
  explicit Notifying(const void* player) : previous_(M().notifying) { M().notifying = player; }
  ~Notifying() { M().notifying = previous_; }
  Notifying(const Notifying&) = delete;
  Notifying& operator=(const Notifying&) = delete;

 private:
  const void* previous_;
};

// Frees a player now, or on the loop's next pass when its own notification is
// running (the notification returns into it).
template <typename Player>
void Release(std::unique_ptr<Player>& player) {
  if (!player) return;
  ui::Application* app = ui::Application::Current();
  if (player.get() == M().notifying && app != nullptr) {
    std::shared_ptr<Player> later(std::move(player));
    app->Post([later] {});
  } else {
    player.reset();
  }
}

void PlayWithMPEGPlayer(const std::string& file) {
  MusicState& m = M();
  if (!m.mpeg) {
    // The player stays even when its library does not load: every later song
    // then fails the same way.
    m.mpeg = std::make_unique<TMPEGPlayer>();
    TMPEGPlayer& p = *m.mpeg;
    p.SetFromStream(false);
    p.SetPlayerPriority(TPlayPriority::Normal);
    p.SetUseTimer(true);
    p.SetTimerFreq(kPositionTimerMs);
    p.SetAutoPlay(false);
    p.SetOutputDevice(TOutputDevice::wavemapper);
    p.SetStartPos(0);
    p.SetEndPos(0);
    p.SetPathToDLL("");
    p.OnPlayEnd = [handler = m.mpegPlayEnd](TMPEGPlayer& sender) {
      Notifying running(&sender);
      if (handler) handler();
    };
    p.LoadDecoderLibrary();
  }
  m.mpeg->SetStreamName(file);
  m.mpeg->Open();
  m.mpeg->Play();
}

void PlayWithMediaPlayer(const std::string& file) {
  MusicState& m = M();
  if (!m.media) {
    m.media = std::make_unique<audio::TMediaPlayer>();
    m.media->OnNotify = [handler = m.mediaNotify](audio::TMediaPlayer& sender) {
      Notifying running(&sender);
      if (handler) handler();
    };
    if (!m.pollTimer) {
      if (ui::Application* app = ui::Application::Current()) {
        m.pollTimer = app->CreateTimer();
        m.pollTimer->SetInterval(kPollMs);
        m.pollTimer->SetEnabled(false);
        m.pollTimer->OnTimer = [] { MediaPlayerPoll(); };
      }
    }
  }
  m.media->Close();
  m.media->SetFileName(file);
  m.media->Open();
  m.media->Play();
  if (m.pollTimer) m.pollTimer->SetEnabled(true);
}

// The song at Current of the music set, by the player its kind goes to.
void PlayCurrent() {
  const std::string& file = M().set.Current;
  if (file.empty() || !FileExists(file)) return;
  try {
    if (AsciiUpper(ExtractFileExt(file)) == ".MP3" && !UseMediaPlayerForMp3()) {
      PlayWithMPEGPlayer(file);
    } else {
      PlayWithMediaPlayer(file);
    }
  } catch (...) {
    // The song stays silent; with no end of song to follow, the music stops.
  }
}

}  // namespace

TMyMusicSet& MyMusicSet() { return M().set; }

int32_t& MusicIndex() { return M().musicIndex; }

TMPEGPlayer* MPEGPlayer() { return M().mpeg.get(); }

audio::TMediaPlayer* MediaPlayer() { return M().media.get(); }

std::function<void()>& MPEGPlayEndHandler() { return M().mpegPlayEnd; }

std::function<void()>& MediaNotifyHandler() { return M().mediaNotify; }

void SetMusicSet(const std::vector<std::string>& list, bool random, bool loop) {
  TMyMusicSet& set = M().set;
  if (!set.Files) set.Files = std::make_unique<std::vector<std::string>>();
  *set.Files = list;
  set.Random = random;
  set.Loop = loop;
  Randomize();
  set.Current.clear();
  set.Index = -1;
  set.PlayCount = -1;
}

void NextInMusicSet() {
  TMyMusicSet& set = M().set;
  set.Current.clear();
  if (!set.Files || set.Files->empty()) return;
  const auto count = static_cast<int32_t>(set.Files->size());
  if (set.Random) {
    ++set.PlayCount;
    set.Index = set.Loop || set.PlayCount < count ? Random(count) : -1;
  } else if (set.Index == -1) {
    set.Index = 0;
  } else if (++set.Index >= count) {
    set.Index = set.Loop ? 0 : -1;
  }
  if (set.Index == -1) {
    set.Current.clear();
    set.PlayCount = -1;
  } else {
    set.Current = (*set.Files)[static_cast<size_t>(set.Index)];
  }
}

void PlayFile() {
  NextInMusicSet();
  PlayCurrent();
}

void PlayFile(const std::string& fileName) {
  TMyMusicSet& set = M().set;
  set.Current = fileName;
  if (set.Files) set.Files->clear();
  PlayCurrent();
}

void MediaPlayerPoll() {
  MusicState& m = M();
  try {
    if (!m.media) return;
    if (m.media->Mode() != audio::TMPModes::mpStopped && m.media->Position() < m.media->Length() - 1) return;
    if (m.pollTimer) m.pollTimer->SetEnabled(false);
    PlayFile();
  } catch (...) {
  }
}

void StartMusic() {
  SaverState& state = State();
  TSaverSetting& s = state.Setting;
  if (!s.PlayMusic || s.MusicList.empty()) return;
  try {
    StopMusic(true);
    std::vector<std::string>& list = s.MusicList;
    if (!state.PackagePresent) {
      // Every entry resolved, from the last to the first: a file that is found
      // takes the entry's place, one that is not leaves the list.
      for (size_t i = list.size(); i-- > 0;) {
        std::string entry = list[i];
        if (ResolveEntry(entry)) {
          list[i] = entry;
        } else {
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      SetMusicSet(list, s.RandomMusic, s.LoopMusic);
      PlayFile();
      return;
    }
    ExtractDecoderLibrary();
    MusicState& m = M();
    m.mpegPlayEnd = [] { StartMusic(); };
    m.mediaNotify = [] { StartMusic(); };
    const auto count = static_cast<int32_t>(list.size());
    if (s.RandomMusic) {
      Randomize();
      m.musicIndex = Random(count);
    } else if (++m.musicIndex >= count) {
      m.musicIndex = s.LoopMusic ? 0 : -1;
    }
    if (m.musicIndex != -1) {
      std::string entry = list[static_cast<size_t>(m.musicIndex)];
      if (ResolveEntry(entry)) PlayFile(entry);
    }
  } catch (...) {
    // The music is never the reason for the saver to fail.
  }
}

void StopMusic(bool release) {
  MusicState& m = M();
  if (m.mpeg) {
    try {
      if (m.mpeg->Mode() == 3) {
        m.mpeg->Stop();
        m.mpeg->Close();
      }
      if (release) Release(m.mpeg);
    } catch (...) {
      // The player stays as it is.
    }
  }
  if (m.media) {
    try {
      if (m.media->Mode() == audio::TMPModes::mpPlaying) {
        m.media->Stop();
        m.media->Close();
      }
      if (release) Release(m.media);
    } catch (...) {
    }
  }
  if (release && !m.media && m.pollTimer) {
    // Made again with the next media player; a timer kept past the end of the
    // run would outlive the application that made it.
    m.pollTimer.reset();
  }
  m.set.Current.clear();
}

void ResetMusic() {
  MusicState& m = M();
  m.notifying = nullptr;
  m.mpeg.reset();
  m.media.reset();
  m.pollTimer.reset();
  m.set = TMyMusicSet{};
  m.musicIndex = -1;
  DefaultHandlers(m);
}

}  // namespace morvel
