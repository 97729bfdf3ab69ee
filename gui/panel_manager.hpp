#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gui/panel.hpp"

namespace aerovant::gui {

struct GUIContext;

// Owns every panel, one per id, and draws the visible ones once per frame. A panel's draw may add,
// replace or remove panels (itself included): panels added while drawing are first drawn in the next
// frame, removed ones are not drawn again, and a removed panel lives until the drawing pass ends.
class PanelManager {
 public:
  PanelManager() = default;
  ~PanelManager();

  PanelManager(const PanelManager&) = delete;
  PanelManager& operator=(const PanelManager&) = delete;

  void setGUIContext(GUIContext* guiContext) { context = guiContext; }
  GUIContext* getGUIContext() const { return context; }

  // Builds a panel of class P from the GUI context and the arguments and stores it under its id,
  // replacing (and then destroying) a panel stored there before.
  template <typename P, typename... Args>
  P* createPanel(Args&&... args) {
    auto panel = std::make_unique<P>(context, std::forward<Args>(args)...);
    P* created = panel.get();
    store(std::move(panel));
    return created;
  }
  // A plain panel drawn by the callback.
  Panel* addPanel(PanelId id, Panel::DrawCallback drawCallback);
  void removePanel(PanelId id);
  Panel* getPanel(PanelId id) const;
  Panel* showPanel(PanelId id);
  Panel* hidePanel(PanelId id);
  Panel* togglePanel(PanelId id);
  void drawAll();

 private:
  void store(std::unique_ptr<Panel> panel);
  // Destroys the panel now, or at the end of the drawing pass when one is running.
  void retire(std::unique_ptr<Panel> panel);

  std::unordered_map<PanelId, std::unique_ptr<Panel>> panels;
  GUIContext* context = nullptr;
  bool drawing = false;
  std::vector<std::unique_ptr<Panel>> retired;
  // The panels of the running (or last) drawing pass.
  std::vector<std::pair<PanelId, Panel*>> drawPass;
};

}  // namespace aerovant::gui
