/*
 * Builds the marker that the plots and the scene draw for a simulation command. labelOf picks the
 * label text by visiting the command's two-level variant. eventColours picks colours by command
 * kind. formatEventLabel copies the context's time, pose and label texture into the marker,
 * leaving defaults where context pointers are null.
 */
#include "telemetry/event_marker.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace aerovant::session {
namespace {

constexpr Rgba kYellow{1.0f, 1.0f, 0.0f, 1.0f};
constexpr Rgba kGreen{0.0f, 1.0f, 0.0f, 1.0f};
constexpr Rgba kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Rgba kLightBlue{0.5f, 0.8f, 1.0f, 1.0f};
constexpr Rgba kCyan{0.0f, 1.0f, 1.0f, 1.0f};

std::string labelOf(const msg::SimulationCommand& command) {
  // The outer alternative is either a PIDCmd, labelled directly, or a sensor-command variant that
  // is visited again to reach its concrete type.
  return std::visit(
      [](const auto& group) {
        if constexpr (std::is_same_v<std::decay_t<decltype(group)>, msg::PIDCmd>) {
          return msg::toLabel(group);
        } else {
          return std::visit([](const auto& sensor) { return msg::toLabel(sensor); }, group);
        }
      },
      command.command);
}

}  // namespace

EventColours eventColours(const msg::SimulationCommand& command) {
  if (std::holds_alternative<msg::PIDCmd>(command.command)) return {kYellow, kYellow};
  const auto& sensor = std::get<msg::SensorCmd>(command.command);
  // A sensor toggle is coloured by its new state; other sensor commands fall through to the
  // light-blue pair.
  if (const auto* toggle = std::get_if<msg::EnableOrDisableSensor>(&sensor)) {
    const Rgba& c = toggle->enabled ? kGreen : kRed;
    return {c, c};
  }
  return {kLightBlue, kCyan};
}

std::optional<EventMarker> formatEventLabel(const msg::SimulationCommand& command, const EventLabelContext& context) {
  EventMarker marker;
  marker.time = context.time;
  // Exactly three floats are read, so the caller's buffer must hold at least that many;
  // orientation likewise reads four.
  if (context.position != nullptr) std::copy_n(context.position, 3, marker.position.begin());
  if (context.orientation != nullptr) std::copy_n(context.orientation, 4, marker.orientation.begin());
  marker.label = labelOf(command);
  const EventColours colours = eventColours(command);
  marker.colour = colours.colour;
  marker.textColour = colours.textColour;
  // Without a measurer the texture keeps its all-zero default.
  if (context.measurer != nullptr)
    marker.labelTexture = context.measurer->measureText(marker.label, kEventLabelPixelSize);
  // A marker is always returned; the optional is never empty here.
  return marker;
}

}  // namespace aerovant::session
