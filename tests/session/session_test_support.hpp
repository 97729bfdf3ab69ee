#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/context.hpp"
#include "core/log_capture.hpp"
#include "core/temp_root.hpp"
#include "session/session_host.hpp"
#include "session/visualizer_session.hpp"
#include "sim/camera.hpp"
#include "telemetry/label_measurer.hpp"

namespace aerovant::sessiontest {

// A picture of one grey level per capture; counts its overlays.
class FakeSurface : public sim::CameraSurface {
 public:
  explicit FakeSurface(int& captures) : captures_(&captures) {}
  void render(const sim::Mat4f&, const sim::Mat4f&, const std::array<float, 3>&,
              std::vector<std::uint8_t>& pixels) override {
    ++*captures_;
    std::fill(pixels.begin(), pixels.end(), static_cast<std::uint8_t>(*captures_));
  }
  void drawOverlay() override { ++overlays; }
  std::uint32_t texture() const override { return 7; }
  int overlays = 0;

 private:
  int* captures_;
};

class FakeMeasurer : public session::LabelMeasurer {
 public:
  gfx::TextTexture measureText(const std::string& text, unsigned pixelSize) override {
    measured.push_back(text);
    return {11, static_cast<std::int32_t>(text.size() * pixelSize / 2), static_cast<std::int32_t>(pixelSize),
            static_cast<float>(text.size())};
  }
  std::vector<std::string> measured;
};

// The window as a session sees it: the editor panels it holds by id, the notifications shown,
// the run list, and camera surfaces when asked to have a window.
class FakeHost : public session::SessionHost {
 public:
  static constexpr session::HostPanelId kEditorId = 2;

  session::HostPanelId addEditorPanel(session::VisualizerSession& session) override {
    panels[kEditorId] = &session;
    ++panelsAdded;
    return kEditorId;
  }
  void removePanel(session::HostPanelId id) override { panels.erase(id); }
  const std::vector<RunMetadata>& runs() const override { return runList; }
  void pushNotification(const std::string& text) override { notifications.push_back(text); }
  session::LabelMeasurer* labelMeasurer() override { return measurer; }
  std::unique_ptr<sim::CameraSurface> makeCameraSurface() override {
    if (!withWindow) return nullptr;
    return std::make_unique<FakeSurface>(captures);
  }
  float frameSeconds() const override { return frameDelta; }

  std::map<session::HostPanelId, session::VisualizerSession*> panels;
  int panelsAdded = 0;
  std::vector<std::string> notifications;
  std::vector<RunMetadata> runList;
  session::LabelMeasurer* measurer = nullptr;
  bool withWindow = false;
  int captures = 0;
  float frameDelta = 0.0f;  // s
};

// A fresh working root and the Context on it.
struct Workspace {
  testing::TempRoot root{"aerovant-session"};
  Context context{root.path()};
};

// Polls until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

}  // namespace aerovant::sessiontest
