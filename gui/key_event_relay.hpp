#pragma once

// The window's key and character events on their way to ImGui's GLFW backend. ImGui 1.86 reads
// once a frame whether each key is down, inserts the frame's typed characters before it acts on
// the frame's key presses, and acts on those presses with the modifiers as they stand at the
// frame's start. Given as they come, a quick tap was lost, and a correction typed after some
// letters was applied before them. The relay hands each frame only what ImGui reads as the person
// typed it: a key changes at most once a frame, so each tap shows as a press in one frame and a
// release in a later one; after a key press that ImGui acts on (an editing or navigation key, or
// any key with Ctrl, Alt or Super down), nothing but releases goes on in that frame, so characters
// and modifiers typed after it reach ImGui after it; and a modifier does not change in a frame
// after a key was pressed in it. An event that cannot go on waits, and so does every event behind
// it, except that behind the release of a key that is not a modifier only that key's events wait:
// letters typed quickly still reach ImGui in one frame. The release of such a key in turn waits
// only for that key's own events, never for other keys': a tap is read down in one frame alone,
// however slow the frames, and never reaches ImGui's repeat delay. Mouse buttons go through the
// relay too, so that a click after typing reaches ImGui after what was typed: a button changes at
// most once a frame, a press goes in a frame of its own after the frame that took the typed keys
// and characters, and keys and characters typed after a press or a release wait for the frame after
// it (ImGui acts on a click, and lets go of a button clicked, in the frame that reads it). ImGui
// gives the keyboard to the field tabbed to in the frame after the one that reads Tab, and that
// field takes nothing in the frame it gets the keyboard: key presses, characters and clicks given
// after Tab wait for the frame after that one. So each event reaches ImGui in a frame whose state is
// what it would be had the person paused before it; the relay tells which key presses each frame
// reads, so that the key table judges them by that frame. The pointer's motions and the wheel's
// notches go through the relay with the buttons, in the order given, and each button's change or
// notch lands where the pointer was when it was given: a frame reads one pointer place, where the
// last pointer event it takes was given, and ImGui acts on a click when the release lands on what the
// press did. So a motion after a button's change or a notch waits for the frame after it, a release
// after a motion waits for the frame after the motion (a drag is read moved with the button down),
// and a notch and a button's change are read in frames of their own. Everything that reads the
// pointer in a frame (ImGui, the scene's picking, the camera) reads that one place, never where the
// pointer has gone since the events were polled. A press ImGui cannot take waits a few frames at
// most, then is dropped.

#include <bitset>
#include <cstddef>
#include <functional>
#include <optional>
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
  using CharacterSink = std::function<void(unsigned int codepoint)>;
  // A button's press or release, with the pointer's place when it came.
  using MouseSink = std::function<void(int button, int action, double x, double y)>;
  // The buttons ImGui reads, 0 to kMouseButtons - 1; the relay drops others.
  static constexpr int kMouseButtons = 5;
  // Whether ImGui can take a press of the key in the frame about to begin; a press it cannot take
  // waits, and what follows it with it.
  using PressCheck = std::function<bool(int key)>;

  // The frames a press that ImGui cannot take waits before it is dropped.
  static constexpr int kFramesARefusedPressWaits = 4;

  struct PointerPlace {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const PointerPlace&) const = default;
  };
  // A notch of the wheel: its offsets as GLFW gives them.
  struct Notch {
    double x = 0.0;
    double y = 0.0;
  };

  KeyEventRelay(KeySink keys, CharacterSink characters, MouseSink mouse = {}, PressCheck canTakePress = {});

  void key(int key, int scancode, int action, int mods);
  void character(unsigned int codepoint);
  // A button's press or release with the pointer's place when it was given.
  void mouseButton(int button, int action, double x, double y);
  void pointerMoved(double x, double y);
  // A notch of the wheel, where the pointer's last motion put it.
  void wheel(double xOffset, double yOffset);

  // Once a frame, right before ImGui's new frame reads the keys: the events held back go on, in
  // the order given, as far as this frame can take them.
  void nextFrame();

  std::size_t heldEvents() const { return held_.size(); }

  // The keys whose presses the frame begun after the last nextFrame reads, in the order pressed.
  const std::vector<int>& framePresses() const { return framePresses_; }

  // Whether the frame begun after the last nextFrame reads the button down.
  bool frameButtonDown(int button) const {
    return button >= 0 && button < kMouseButtons && frameButtons_.test(static_cast<std::size_t>(button));
  }
  // Whether that frame takes a button's change.
  bool frameChangesButtons() const { return frameChangesButtons_; }
  // Where that frame reads the pointer: where the last pointer event handed on was given. Nothing
  // before the first.
  const std::optional<PointerPlace>& framePointer() const { return framePointer_; }
  // The notches that frame reads, in the order given: ImGui reads them as the buttons, before its new
  // frame.
  const std::vector<Notch>& frameWheel() const { return frameWheel_; }

 private:
  enum class Kind { Key, Character, Mouse, Motion, Wheel };
  struct Event {
    Kind kind = Kind::Key;
    int key = 0;
    int scancode = 0;
    int action = 0;
    int mods = 0;
    unsigned int codepoint = 0;
    // The place of a button's change or a motion; a notch's offsets.
    double x = 0.0;
    double y = 0.0;
    // Frames this press has waited for ImGui to be able to take it.
    int framesRefused = 0;
  };

  // Hands the event on, or holds it back behind the events it must follow.
  void offer(const Event& event);
  // Whether the event, offered while `waiting` is held back, must wait behind it.
  static bool waitsBehind(const Event& waiting, const Event& event);
  // Whether the events behind this one, when it is held back, must all wait for it.
  static bool holdsEveryLaterEvent(const Event& event);
  // Whether the event goes past the held events of other keys.
  static bool passesOtherKeys(const Event& event);
  static bool isPointerEvent(const Event& event) {
    return event.kind == Kind::Mouse || event.kind == Kind::Motion || event.kind == Kind::Wheel;
  }
  // Whether the event goes where the pointer is, with no place of its own.
  static bool followsThePointer(const Event& event) { return event.kind == Kind::Motion || event.kind == Kind::Wheel; }
  // Whether ImGui cannot take the key press in the coming frame.
  bool refused(const Event& event) const;
  // Whether this frame can take the event now.
  bool fitsThisFrame(const Event& event) const;
  void give(const Event& event);
  bool commandPress(const Event& event) const;

  KeySink keySink_;
  CharacterSink characterSink_;
  MouseSink mouseSink_;
  PressCheck canTakePress_;
  // Keys as ImGui will read them at the next frame, and which of them changed since the last.
  std::bitset<kKeyCount> down_;
  std::bitset<kKeyCount> changed_;
  // Whether a key was pressed since the last frame read them, and whether ImGui acts on one of them.
  bool keyPressed_ = false;
  bool commandPressed_ = false;
  // Whether a character or a key press went on since the last frame; which buttons changed since.
  bool typed_ = false;
  // Whether Tab was pressed since the last frame read the keys, and whether that frame read one.
  bool tabPressed_ = false;
  bool tabReadLastFrame_ = false;
  std::bitset<kMouseButtons> mouseChanged_;
  // The buttons and the pointer's place as handed on, and whether a motion moved it since the last
  // frame; the buttons and place the frame since then reads.
  std::bitset<kMouseButtons> buttons_;
  std::optional<PointerPlace> pointer_;
  bool moved_ = false;
  std::bitset<kMouseButtons> frameButtons_;
  bool frameChangesButtons_ = false;
  std::optional<PointerPlace> framePointer_;
  // The notches handed on since the last frame, and those the frame since then reads.
  std::vector<Notch> wheel_;
  std::vector<Notch> frameWheel_;
  std::vector<Event> held_;
  // Key presses handed on since the last frame, and those the frame since then reads.
  std::vector<int> presses_;
  std::vector<int> framePresses_;
};

}  // namespace aerovant::gui
