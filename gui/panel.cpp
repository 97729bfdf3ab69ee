/*
 * Maps each panel id to its display name and runs a panel's per-frame render step. render does
 * nothing while the panel is hidden, calls the stored draw callback when one is set, and otherwise
 * falls back to the virtual draw. Both constructors take the name from toString, so a value
 * outside the named ids throws before the panel exists.
 */
#include "gui/panel.hpp"

#include <fmt/format.h>

#include "core/exceptions.hpp"

namespace aerovant::gui {

std::string_view toString(PanelId id) {
  switch (id) {
    case PanelId::MainMenu:
      return "Main Menu";
    case PanelId::Utility:
      return "Utility";
    case PanelId::DroneEditor:
      return "Drone Editor";
    case PanelId::MouseEvents:
      return "Mouse Events";
    case PanelId::PlotsResults:
      return "Plots & Results";
    case PanelId::SimPanels:
      return "Sim Panels";
    case PanelId::Dynamic:
      return "Dynamic";
  }
  throw exceptions::InitializationException(
      fmt::format("Unimplemented panel id conversion to string (Panel ID: {})", static_cast<unsigned>(id)));
}

Panel::Panel(PanelId id_, GUIContext* context_) : id(id_), name(toString(id_)), context(context_) {}

Panel::Panel(PanelId id_, GUIContext* context_, DrawCallback drawCallback_)
    : id(id_), name(toString(id_)), drawCallback(std::move(drawCallback_)), context(context_) {}

void Panel::render() {
  if (!visible) {
    return;
  }
  if (drawCallback) {
    drawCallback();
  } else {
    draw();
  }
}

}  // namespace aerovant::gui
