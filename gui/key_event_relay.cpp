#include "gui/key_event_relay.hpp"

#include <utility>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace aerovant::gui {

namespace {

static_assert(GLFW_KEY_LAST < static_cast<int>(KeyEventRelay::kKeyCount));
static_assert(GLFW_PRESS == KeyEventRelay::kPress && GLFW_RELEASE == KeyEventRelay::kRelease &&
              GLFW_REPEAT == KeyEventRelay::kRepeat);

// Keys GLFW does not know (-1) have no state for ImGui to read.
bool hasState(int key) { return key >= 0 && static_cast<std::size_t>(key) < KeyEventRelay::kKeyCount; }

bool isModifier(int key) {
  switch (key) {
    case GLFW_KEY_LEFT_CONTROL:
    case GLFW_KEY_RIGHT_CONTROL:
    case GLFW_KEY_LEFT_SHIFT:
    case GLFW_KEY_RIGHT_SHIFT:
    case GLFW_KEY_LEFT_ALT:
    case GLFW_KEY_RIGHT_ALT:
    case GLFW_KEY_LEFT_SUPER:
    case GLFW_KEY_RIGHT_SUPER:
      return true;
    default:
      return false;
  }
}

// The keys ImGui's backend maps for editing and keyboard navigation, which act without a modifier.
bool isEditingKey(int key) {
  switch (key) {
    case GLFW_KEY_TAB:
    case GLFW_KEY_LEFT:
    case GLFW_KEY_RIGHT:
    case GLFW_KEY_UP:
    case GLFW_KEY_DOWN:
    case GLFW_KEY_PAGE_UP:
    case GLFW_KEY_PAGE_DOWN:
    case GLFW_KEY_HOME:
    case GLFW_KEY_END:
    case GLFW_KEY_INSERT:
    case GLFW_KEY_DELETE:
    case GLFW_KEY_BACKSPACE:
    case GLFW_KEY_SPACE:
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
    case GLFW_KEY_ESCAPE:
      return true;
    default:
      return false;
  }
}

}  // namespace

KeyEventRelay::KeyEventRelay(KeySink keys, CharacterSink characters, MouseSink mouse, PressCheck canTakePress)
    : keySink_(std::move(keys)),
      characterSink_(std::move(characters)),
      mouseSink_(std::move(mouse)),
      canTakePress_(std::move(canTakePress)) {}

void KeyEventRelay::key(int key, int scancode, int action, int mods) {
  Event event;
  event.key = key;
  event.scancode = scancode;
  event.action = action;
  event.mods = mods;
  offer(event);
}

void KeyEventRelay::character(unsigned int codepoint) {
  Event event;
  event.kind = Kind::Character;
  event.codepoint = codepoint;
  offer(event);
}

void KeyEventRelay::mouseButton(int button, int action, double x, double y) {
  // ImGui reads no other button, and a button has no repeat.
  if (button < 0 || button >= kMouseButtons || action == kRepeat) return;
  Event event;
  event.kind = Kind::Mouse;
  event.key = button;
  event.action = action;
  event.x = x;
  event.y = y;
  offer(event);
}

void KeyEventRelay::pointerMoved(double x, double y) {
  Event event;
  event.kind = Kind::Motion;
  event.x = x;
  event.y = y;
  // Only the last of the motions waiting in a row matters.
  if (!held_.empty() && held_.back().kind == Kind::Motion) {
    held_.back() = event;
    return;
  }
  offer(event);
}

void KeyEventRelay::wheel(double xOffset, double yOffset) {
  Event event;
  event.kind = Kind::Wheel;
  event.x = xOffset;
  event.y = yOffset;
  offer(event);
}

bool KeyEventRelay::waitsBehind(const Event& waiting, const Event& event) {
  // The pointer's events keep their order; keys and characters pass held motions and notches, and
  // those pass held keys and characters (a button's change carries its own place).
  if (followsThePointer(event)) return isPointerEvent(waiting);
  if (followsThePointer(waiting)) return event.kind == Kind::Mouse;
  const bool sameKey = waiting.kind == Kind::Key && event.kind == Kind::Key && hasState(event.key) &&
                       waiting.key == event.key;
  return (holdsEveryLaterEvent(waiting) && !passesOtherKeys(event)) || sameKey;
}

bool KeyEventRelay::holdsEveryLaterEvent(const Event& event) {
  // A key's release changes nothing ImGui does with other keys or characters; a modifier's does.
  if (followsThePointer(event)) return false;
  if (event.kind != Kind::Key) return true;
  if (!hasState(event.key) || event.action == kRepeat) return false;
  return event.action == kPress || isModifier(event.key);
}

bool KeyEventRelay::passesOtherKeys(const Event& event) {
  // Kept down while other keys' events wait, a key would be read down over ImGui's repeat delay
  // and act again: a tap's release waits only for the key's own earlier events.
  return event.kind == Kind::Key && hasState(event.key) && event.action == kRelease && !isModifier(event.key);
}

void KeyEventRelay::offer(const Event& event) {
  for (const Event& waiting : held_) {
    if (waitsBehind(waiting, event)) {
      held_.push_back(event);
      return;
    }
  }
  if (fitsThisFrame(event)) {
    give(event);
  } else {
    held_.push_back(event);
  }
}

bool KeyEventRelay::commandPress(const Event& event) const {
  if (event.kind != Kind::Key || event.action != kPress || !hasState(event.key) || isModifier(event.key)) {
    return false;
  }
  const bool commandModifier = down_.test(GLFW_KEY_LEFT_CONTROL) || down_.test(GLFW_KEY_RIGHT_CONTROL) ||
                               down_.test(GLFW_KEY_LEFT_ALT) || down_.test(GLFW_KEY_RIGHT_ALT) ||
                               down_.test(GLFW_KEY_LEFT_SUPER) || down_.test(GLFW_KEY_RIGHT_SUPER);
  return isEditingKey(event.key) || commandModifier;
}

bool KeyEventRelay::refused(const Event& event) const {
  return event.kind == Kind::Key && event.action == kPress && hasState(event.key) && canTakePress_ &&
         !canTakePress_(event.key);
}

bool KeyEventRelay::fitsThisFrame(const Event& event) const {
  // A frame reads one place of the pointer: that of the button's change or the notches it takes.
  if (event.kind == Kind::Motion) return mouseChanged_.none() && wheel_.empty();
  if (event.kind == Kind::Wheel) return mouseChanged_.none();
  if (event.kind == Kind::Mouse) {
    if (!wheel_.empty() || mouseChanged_.test(static_cast<std::size_t>(event.key))) return false;
    // A drag is read moved with the button down before the button comes up.
    if (event.action == kRelease && moved_) return false;
    // A click moves the keyboard to what it lands on: what was typed before it goes to the field
    // that had the keyboard, in a frame before the click's.
    return event.action == kRelease || (!typed_ && !tabReadLastFrame_);
  }
  // Typed after a click's press or release, a key or a character goes where ImGui has put the
  // keyboard once it has acted on them.
  if (mouseChanged_.any() && (event.kind == Kind::Character || event.action == kPress)) return false;
  // ImGui moves the keyboard to the field tabbed to in the frame after the one that reads Tab, and
  // that field takes nothing typed in the frame it is given the keyboard.
  if (tabReadLastFrame_ &&
      (event.kind == Kind::Character || (event.action == kPress && hasState(event.key) && !isModifier(event.key)))) {
    return false;
  }
  // ImGui inserts a frame's characters before it acts on the frame's keys.
  if (event.kind == Kind::Character) return !commandPressed_;
  // A repeat changes no state.
  if (!hasState(event.key) || event.action == kRepeat) return true;
  if (refused(event)) return false;
  if (changed_.test(static_cast<std::size_t>(event.key))) return false;
  if (isModifier(event.key)) {
    // ImGui reads the modifiers once, for every key pressed in the frame.
    return !keyPressed_;
  }
  return event.action == kRelease || !commandPressed_;
}

void KeyEventRelay::give(const Event& event) {
  switch (event.kind) {
    case Kind::Character:
      typed_ = true;
      if (characterSink_) characterSink_(event.codepoint);
      return;
    case Kind::Motion:
      if (pointer_ != PointerPlace{event.x, event.y}) {
        pointer_ = PointerPlace{event.x, event.y};
        moved_ = true;
      }
      return;
    case Kind::Wheel:
      wheel_.push_back(Notch{event.x, event.y});
      return;
    case Kind::Mouse:
      mouseChanged_.set(static_cast<std::size_t>(event.key));
      buttons_.set(static_cast<std::size_t>(event.key), event.action == kPress);
      pointer_ = PointerPlace{event.x, event.y};
      if (mouseSink_) mouseSink_(event.key, event.action, event.x, event.y);
      return;
    case Kind::Key:
      break;
  }
  if (hasState(event.key) && event.action != kRepeat) {
    const auto index = static_cast<std::size_t>(event.key);
    if (commandPress(event)) commandPressed_ = true;
    if (event.action == kPress && !isModifier(event.key)) {
      keyPressed_ = true;
      typed_ = true;
    }
    if (event.action == kPress && event.key == GLFW_KEY_TAB) tabPressed_ = true;
    changed_.set(index);
    down_.set(index, event.action == kPress);
  }
  if (event.action == kPress) presses_.push_back(event.key);
  if (keySink_) keySink_(event.key, event.scancode, event.action, event.mods);
}

void KeyEventRelay::nextFrame() {
  // Held events go on in their order; one that still cannot go stops those that must follow it.
  bool everyLaterWaits = false;
  bool pointerWaits = false;
  std::bitset<kKeyCount> keysWaiting;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < held_.size(); ++i) {
    Event event = held_[i];
    bool blocked = false;
    if (followsThePointer(event)) {
      blocked = pointerWaits;
    } else if (event.kind == Kind::Mouse) {
      blocked = everyLaterWaits || pointerWaits;
    } else {
      const bool keyWaits = event.kind == Kind::Key && hasState(event.key) &&
                            keysWaiting.test(static_cast<std::size_t>(event.key));
      blocked = (everyLaterWaits && !passesOtherKeys(event)) || keyWaits;
    }
    if (!blocked && fitsThisFrame(event)) {
      give(event);
      continue;
    }
    // A press ImGui still cannot take after a few frames never will (nothing is known to keep it
    // so): dropped, it no longer holds back what was given after it.
    if (!blocked && refused(event) && ++event.framesRefused >= kFramesARefusedPressWaits) continue;
    if (holdsEveryLaterEvent(event)) everyLaterWaits = true;
    if (isPointerEvent(event)) pointerWaits = true;
    if (event.kind == Kind::Key && hasState(event.key)) keysWaiting.set(static_cast<std::size_t>(event.key));
    held_[kept++] = event;
  }
  held_.resize(kept);
  frameButtons_ = buttons_;
  frameChangesButtons_ = mouseChanged_.any();
  framePointer_ = pointer_;
  moved_ = false;
  frameWheel_.swap(wheel_);
  wheel_.clear();
  // The frame about to begin reads every change passed so far.
  changed_.reset();
  mouseChanged_.reset();
  keyPressed_ = false;
  commandPressed_ = false;
  typed_ = false;
  tabReadLastFrame_ = std::exchange(tabPressed_, false);
  // Swapped, so that neither list allocates once both have grown to a frame's presses.
  framePresses_.swap(presses_);
  presses_.clear();
}

}  // namespace aerovant::gui
