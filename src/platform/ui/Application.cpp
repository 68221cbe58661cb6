// The parts of the application object every backend shares: the current
// application and the chain of message filters.
#include "platform/ui/Application.h"

#include <algorithm>
#include <atomic>

namespace morvel::ui {

std::optional<Rect> MaximizedBoundsAt(const std::vector<Monitor>& monitors, int32_t x, int32_t y) {
  for (const Monitor& m : monitors) {
    if (x >= m.bounds.left && x < m.bounds.right && y >= m.bounds.top && y < m.bounds.bottom) return m.bounds;
  }
  for (const Monitor& m : monitors) {
    if (m.primary) return m.bounds;
  }
  return std::nullopt;
}

namespace {
std::atomic<Application*> gCurrent{nullptr};
}

Application::Application() { gCurrent.store(this); }

Application::~Application() {
  Application* self = this;
  gCurrent.compare_exchange_strong(self, nullptr);
}

Application* Application::Current() { return gCurrent.load(); }

int Application::AddMessageFilter(MessageFilter filter) {
  int id = nextFilterId_++;
  filters_.push_back({id, std::move(filter)});
  return id;
}

void Application::RemoveMessageFilter(int id) {
  std::erase_if(filters_, [id](const FilterEntry& e) { return e.id == id; });
}

bool Application::FilterMessage(Message& msg) {
  // A filter may add or remove filters while it runs: walk a copy of the ids.
  std::vector<int> ids;
  ids.reserve(filters_.size());
  for (const auto& e : filters_) ids.push_back(e.id);
  for (int id : ids) {
    auto it = std::find_if(filters_.begin(), filters_.end(), [id](const FilterEntry& e) { return e.id == id; });
    if (it == filters_.end() || !it->filter) continue;
    MessageFilter f = it->filter;  // keeps the handler alive if it removes itself
    bool handled = false;
    f(msg, handled);
    if (handled) return true;
  }
  return false;
}

}  // namespace morvel::ui
