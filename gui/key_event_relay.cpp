#include "gui/key_event_relay.hpp"

#include <utility>

namespace aerovant::gui {

namespace {

// Keys GLFW does not know (-1) have no state for ImGui to read: they never wait.
bool hasState(int key) { return key >= 0 && static_cast<std::size_t>(key) < KeyEventRelay::kKeyCount; }

}  // namespace

KeyEventRelay::KeyEventRelay(KeySink sink) : sink_(std::move(sink)) {}

void KeyEventRelay::key(int key, int scancode, int action, int mods) {
  const Event event{key, scancode, action, mods};
  // Behind a held event of its key, an event waits too: each key's events keep their order.
  if (hasState(key) && waiting_.test(static_cast<std::size_t>(key))) {
    held_.push_back(event);
  } else if (!pass(event)) {
    held_.push_back(event);
    waiting_.set(static_cast<std::size_t>(key));
  }
}

bool KeyEventRelay::pass(const Event& event) {
  // A repeat changes no state.
  if (hasState(event.key) && event.action != kRepeat) {
    const auto index = static_cast<std::size_t>(event.key);
    if (changed_.test(index)) return false;
    changed_.set(index);
  }
  if (sink_) sink_(event.key, event.scancode, event.action, event.mods);
  return true;
}

void KeyEventRelay::nextFrame() {
  waiting_.reset();
  std::size_t kept = 0;
  for (const Event& event : held_) {
    const auto index = static_cast<std::size_t>(event.key);
    if (!waiting_.test(index) && pass(event)) continue;
    waiting_.set(index);
    held_[kept++] = event;
  }
  held_.resize(kept);
  // The frame about to begin reads every change passed so far.
  changed_.reset();
}

}  // namespace aerovant::gui
