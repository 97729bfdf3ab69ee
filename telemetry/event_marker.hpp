#pragma once

// A simulation command as the scene and the plots mark it: where and when the drone was when
// the command was sent, its one-line label with the label's texture, and its colours.

#include <array>
#include <optional>
#include <string>

#include "msg/simulation_command.hpp"
#include "telemetry/label_measurer.hpp"
#include "telemetry/telemetry_snapshot.hpp"

namespace aerovant::session {

using Rgba = std::array<float, 4>;

struct EventMarker {
  float time = 0.0f;        // s of simulated time
  float plotHeight = 0.0f;  // 0: the plots place the label near the top
  Vec3f position{};         // true position, east-north-up, m
  Quat4f orientation = kIdentityQuat;
  std::string label;
  gfx::TextTexture labelTexture;  // owned by the measurer's cache
  Rgba colour{};                  // line and point in the plots
  Rgba textColour{};              // label in the scene
};

// Where and when the command was sent, and what renders its label. Null pointers read as the
// origin, no rotation and no texture.
struct EventLabelContext {
  const float* position = nullptr;     // three floats, the snapshot's true position
  const float* orientation = nullptr;  // four floats, x, y, z, w
  float time = 0.0f;                   // s
  LabelMeasurer* measurer = nullptr;
};

inline constexpr unsigned kEventLabelPixelSize = 24;

struct EventColours {
  Rgba colour{};
  Rgba textColour{};
};
// PID changes yellow; a sensor switched on green, off red; noise changes light blue with a cyan label.
EventColours eventColours(const msg::SimulationCommand& command);

// The marker of a command: its label text, colours and label texture at the context's place and time.
std::optional<EventMarker> formatEventLabel(const msg::SimulationCommand& command, const EventLabelContext& context);

}  // namespace aerovant::session
