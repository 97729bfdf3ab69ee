#include "gui/panel_manager.hpp"

namespace aerovant::gui {

PanelManager::~PanelManager() {
  // Panels may ask the manager for each other while they go; empty the map one entry at a time.
  while (!panels.empty()) {
    auto node = panels.extract(panels.begin());
    node.mapped().reset();
  }
}

Panel* PanelManager::addPanel(PanelId id, Panel::DrawCallback drawCallback) {
  auto panel = std::make_unique<Panel>(id, context, std::move(drawCallback));
  Panel* added = panel.get();
  store(std::move(panel));
  return added;
}

void PanelManager::removePanel(PanelId id) {
  const auto it = panels.find(id);
  if (it == panels.end()) {
    return;
  }
  std::unique_ptr<Panel> removed = std::move(it->second);
  panels.erase(it);
  retire(std::move(removed));
}

Panel* PanelManager::getPanel(PanelId id) const {
  const auto it = panels.find(id);
  return it == panels.end() ? nullptr : it->second.get();
}

Panel* PanelManager::showPanel(PanelId id) {
  Panel* panel = getPanel(id);
  if (panel != nullptr) {
    panel->visible = true;
  }
  return panel;
}

Panel* PanelManager::hidePanel(PanelId id) {
  Panel* panel = getPanel(id);
  if (panel != nullptr) {
    panel->visible = false;
  }
  return panel;
}

Panel* PanelManager::togglePanel(PanelId id) {
  Panel* panel = getPanel(id);
  if (panel != nullptr) {
    panel->visible = !panel->visible;
  }
  return panel;
}

void PanelManager::drawAll() {
  // The panels of this pass, taken before any of them draws: the map may change under the loop.
  // The list keeps its storage from frame to frame, so that a frame allocates nothing here.
  std::vector<std::pair<PanelId, Panel*>>& pass = drawPass;
  pass.clear();
  for (const auto& [id, panel] : panels) {
    pass.emplace_back(id, panel.get());
  }
  struct PassScope {
    PanelManager& manager;
    explicit PassScope(PanelManager& m) : manager(m) { manager.drawing = true; }
    ~PassScope() {
      manager.drawing = false;
      manager.retired.clear();
    }
  } scope(*this);
  for (const auto& [id, panel] : pass) {
    // Skip a panel that was removed or replaced by an earlier one in this pass.
    if (getPanel(id) == panel) {
      panel->render();
    }
  }
}

void PanelManager::store(std::unique_ptr<Panel> panel) {
  std::unique_ptr<Panel>& slot = panels[panel->id];
  std::unique_ptr<Panel> previous = std::move(slot);
  slot = std::move(panel);
  retire(std::move(previous));
}

void PanelManager::retire(std::unique_ptr<Panel> panel) {
  if (panel != nullptr && drawing) {
    retired.push_back(std::move(panel));
  }
}

}  // namespace aerovant::gui
