#pragma once

// The window's key events on their way to ImGui's GLFW backend. ImGui 1.86 reads once a frame
// whether a key is down, so a key pressed and released before a frame read it never showed as
// pressed: a quick tap was lost. The relay lets each key change its state once a frame; an event
// that would change it a second time waits for the next frame, with the key's later events, so
// that each tap reaches ImGui as a press in one frame and a release in the next. Other keys go on
// meanwhile, and typed characters never wait (ImGui keeps every character typed in a frame).

#include <bitset>
#include <cstddef>
#include <functional>
#include <vector>

namespace aerovant::gui {

class KeyEventRelay {
 public:
  // GLFW's actions, as its key callback gives them.
  static constexpr int kRelease = 0;
  static constexpr int kPress = 1;
  static constexpr int kRepeat = 2;
  static constexpr std::size_t kKeyCount = 512;

  using KeySink = std::function<void(int key, int scancode, int action, int mods)>;

  explicit KeyEventRelay(KeySink sink);

  void key(int key, int scancode, int action, int mods);

  // Once a frame, right before ImGui's new frame reads the keys: the events held back go on, each
  // key's up to the first that would change it a second time since the last frame read them.
  void nextFrame();

  std::size_t heldEvents() const { return held_.size(); }

 private:
  struct Event {
    int key = 0;
    int scancode = 0;
    int action = 0;
    int mods = 0;
  };

  // Hands the event on unless it would change its key a second time; true when it went on.
  bool pass(const Event& event);

  KeySink sink_;
  // Keys whose state changed since ImGui last read the keys, and keys with events held back.
  std::bitset<kKeyCount> changed_;
  std::bitset<kKeyCount> waiting_;
  std::vector<Event> held_;
};

}  // namespace aerovant::gui
