// Songs on the application's clock, without sound.
#include "platform/audio/headless/HeadlessSongOutput.h"

#include <algorithm>

#include "platform/sys/Files.h"
#include "platform/ui/Application.h"

namespace morvel::audio {
namespace {

// A play is a timer set to the time the song has left, while the position is worked out from clock
// ticks. Play arms the timer; when it fires, Ended posts a notice that reaches OnFinished unless
// another play, a stop or a close comes first. All outputs share the journal and the configured
// length, which an output takes over when it opens.
int32_t g_songLength = 3000;
std::vector<std::string> g_journal;

ui::Application& App() {
  ui::Application* app = ui::Application::Current();
  if (app == nullptr) throw MediaError("no application to time the song");
  return *app;
}

}  // namespace

void SetHeadlessSongLength(int32_t ms) { g_songLength = ms; }
int32_t HeadlessSongLength() { return g_songLength; }
const std::vector<std::string>& HeadlessJournal() { return g_journal; }
void ClearHeadlessJournal() { g_journal.clear(); }

HeadlessSongOutput::HeadlessSongOutput() : alive_(std::make_shared<bool>(true)) {}

HeadlessSongOutput::~HeadlessSongOutput() { Close(); }

void HeadlessSongOutput::Open(const std::string& path) {
  Close();
  if (!FileExists(path) || !ReadWholeFile(path)) throw MediaError("cannot open " + path);
  path_ = path;
  length_ = g_songLength;
  position_ = 0;
  g_journal.push_back("open " + path);
}

void HeadlessSongOutput::Play() {
  if (!IsOpen()) throw MediaError("no song is open");
  if (playing_) return;
  ui::Application& app = App();
  if (position_ >= length_) position_ = 0;
  startTick_ = app.GetClock().TickCount();
  playing_ = true;
  ++play_;
  endTimer_ = app.CreateTimer();
  // Stopped at 1200 of 3000 ms, a song gets 1800 ms here; the floor of 1 keeps a negative
  // remainder from turning into a huge unsigned interval.
  endTimer_->SetInterval(static_cast<uint32_t>(std::max(1, length_ - position_)));
  endTimer_->OnTimer = [this] { Ended(); };
  endTimer_->SetEnabled(true);
  g_journal.push_back("play " + path_);
}

void HeadlessSongOutput::Ended() {
  // Disabled but not destroyed: this runs inside the timer's own handler.
  endTimer_->SetEnabled(false);
  playing_ = false;
  position_ = length_;
  g_journal.push_back("end " + path_);
  // The end is told on the next pass of the loop, as the real backend tells it.
  App().Post([this, alive = std::weak_ptr<bool>(alive_), play = play_] {
    // The alive test must come first, as play_ belongs to an output that may be gone.
    if (alive.expired() || play != play_) return;
    std::function<void()> finished = OnFinished;
    if (finished) finished();
  });
}

void HeadlessSongOutput::Stop() {
  if (!playing_) return;
  // Read while playing_ is still true; afterwards Position() would return the play's starting
  // point.
  position_ = Position();
  playing_ = false;
  ++play_;
  endTimer_.reset();
  g_journal.push_back("stop " + path_);
}

void HeadlessSongOutput::Close() {
  if (!IsOpen()) return;
  Stop();
  // Stop() does nothing once a song has ended, so this drops an end notice still queued.
  ++play_;
  endTimer_.reset();
  g_journal.push_back("close " + path_);
  path_.clear();
  position_ = 0;
  length_ = 0;
}

int32_t HeadlessSongOutput::Position() const {
  if (!playing_) return position_;
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32.
  const uint32_t elapsed = ui::Application::Current()->GetClock().TickCount() - startTick_;
  return static_cast<int32_t>(std::min<int64_t>(position_ + static_cast<int64_t>(elapsed), length_));
}

}  // namespace morvel::audio
