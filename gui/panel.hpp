#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace aerovant::gui {

struct GUIContext;

// Identity of a panel; the text is the panel's name.
enum class PanelId : std::uint8_t {
  MainMenu = 0,
  Utility = 1,
  DroneEditor = 2,
  MouseEvents = 3,
  PlotsResults = 4,
  SimPanels = 5,
  Dynamic = 6,
};

// "Main Menu", "Utility", ...; any other value raises exceptions::InitializationException
// "Unimplemented panel id conversion to string (Panel ID: <n>)".
std::string_view toString(PanelId id);

// Base of the GUI panels: draws its windows once per frame while visible, through the draw callback
// when one was given and through draw() otherwise. Never owns the GUI context.
class Panel {
 public:
  using DrawCallback = std::function<void()>;

  Panel(PanelId id, GUIContext* context);
  Panel(PanelId id, GUIContext* context, DrawCallback drawCallback);
  virtual ~Panel() = default;

  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  void render();
  virtual void draw() {}

  const PanelId id;
  const std::string name;
  DrawCallback drawCallback;
  GUIContext* context;
  bool visible = true;
};

}  // namespace aerovant::gui
