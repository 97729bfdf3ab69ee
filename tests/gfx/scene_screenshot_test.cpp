// The scene as a person sees it: the drone on its pad at the default configuration's start, the grid
// and the default mission's waypoints, and the drone hovering against the horizon. The pictures are
// kept in build/screenshots for people to look at; the checks make sure the drone is drawn where the
// camera looks.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "config/config.hpp"
#include "gfx/drone_renderer.hpp"
#include "gfx/renderer_fixture.hpp"
#include "gfx/shader_files.hpp"
#include "gfx/text_measurer.hpp"
#include "msg/frames.hpp"
#include "sim/wind_field.hpp"

namespace aerovant::gfx {
namespace {

using testing::GuiToggles;
using testing::OffscreenTarget;
using testing::SceneRoot;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

std::filesystem::path screenshotFolder() {
  return std::filesystem::path(AEROVANT_WORKING_ROOT).parent_path() / "screenshots";
}

void savePng(const std::vector<std::uint8_t>& rgba, int width, int height, const std::string& name) {
  std::filesystem::create_directories(screenshotFolder());
  // The flag is global to stb: set only for this write, so other writers in the process are unaffected.
  stbi_flip_vertically_on_write(1);
  const auto path = screenshotFolder() / name;
  EXPECT_NE(stbi_write_png(path.string().c_str(), width, height, 4, rgba.data(), width * 4), 0) << path;
  stbi_flip_vertically_on_write(0);
}

class SceneScreenshot : public testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    ASSERT_TRUE(config.loadFromFile(std::filesystem::path(AEROVANT_SOURCE_DIR) / "resources" / "config.json"));
    mission = config.getMission();
    drone = config.getDrone();
    const msg::DroneState start = config.getInitialState();
    const Eigen::Vector3f position = nedToEnuFloat(start.position);
    onPad.truePosition = {position.x(), position.y(), position.z()};
    onPad.estimatePosition = onPad.truePosition;
    onPad.ellipsoid.axes = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    onPad.ellipsoid.radii = {0.05F, 0.05F, 0.08F};
    away = onPad;
    away.truePosition = {900.0F, 900.0F, 0.08F};
    away.estimatePosition = away.truePosition;
  }

  // One frame as the window draws it: cleared to the window's colour, then the scene.
  std::vector<std::uint8_t> frame(DroneRenderer& renderer, const glm::vec3& eye, const glm::vec3& target,
                                  const session::TelemetrySnapshot& snapshot,
                                  const std::vector<session::EventMarker>& events, int width, int height,
                                  bool preview = true) {
    OffscreenTarget image(width, height);
    EXPECT_TRUE(image.complete());
    glEnable(GL_MULTISAMPLE);
    testing::clearLikeTheWindow(image);
    renderer.render(preview, testing::lookAt(eye, target),
                    testing::sceneProjection(static_cast<float>(width) / static_cast<float>(height)), eye, snapshot,
                    events, SceneMission{&mission}, config.general().use_real_state, nullptr);
    return image.pixels();
  }

  Config config;
  MissionParams mission;
  msg::DroneParameters drone;
  session::TelemetrySnapshot onPad;
  session::TelemetrySnapshot away;
  GuiToggles toggles;
};

TEST_F(SceneScreenshot, DroneOnItsPadWithTheGridAndTheMissionsWaypoints) {
  SceneRoot root;
  DroneRenderer renderer(root.context(), toggles.link(), drone, loadShaderSources(root.shaders(), "DroneVisualizer"));
  TextMeasurer measurer;
  ASSERT_TRUE(measurer.loadFont("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 24));
  session::EventMarker marker;
  marker.position = {1.5F, -0.5F, 0.0F};
  marker.label = "GPS OFF";
  marker.labelTexture = measurer.measureText(marker.label, 24);
  marker.textColour = {1.0F, 0.0F, 0.0F, 1.0F};
  const std::vector<session::EventMarker> events{marker};
  const glm::vec3 target{onPad.truePosition[0], onPad.truePosition[1], onPad.truePosition[2]};

  // From 13 m up and away the drone sits in the middle with the three waypoints above it.
  const glm::vec3 eye = target + glm::vec3(5.7F, 4.8F, 10.65F);
  const auto scene = frame(renderer, eye, target, onPad, events, kWidth, kHeight);
  const auto empty = frame(renderer, eye, target, away, events, kWidth, kHeight);
  savePng(scene, kWidth, kHeight, "scene_overview.png");
  EXPECT_GT(testing::differingAroundCentre(scene, empty, kWidth, kHeight, 8), 40);

  // The scene camera's own starting place: 2 m behind, 2 m left and 2 m above the drone.
  const glm::vec3 closeEye = target + glm::vec3(-2.0F, -2.0F, 2.0F);
  const auto close = frame(renderer, closeEye, target, onPad, events, kWidth, kHeight);
  const auto closeEmpty = frame(renderer, closeEye, target, away, events, kWidth, kHeight);
  savePng(close, kWidth, kHeight, "scene_close.png");
  EXPECT_GT(testing::differingAroundCentre(close, closeEmpty, kWidth, kHeight, 30), 600);

  // Hovering 1.5 m up at a hover's thrust, pitching forward a little: thrust cones under the
  // propellers, the torque arcs, and the estimate's ghost 10 cm off with its ellipsoid.
  session::TelemetrySnapshot hovering = onPad;
  hovering.truePosition[2] = 1.5F;
  hovering.trueOrientation = {0.0F, 0.0436F, 0.0F, 0.99905F};
  hovering.estimatePosition = {0.1F, 0.05F, 1.55F};
  hovering.estimateOrientation = hovering.trueOrientation;
  hovering.ellipsoid.radii = {0.15F, 0.2F, 0.3F};
  hovering.motorThrusts = {3.4F, 3.9F, 3.9F, 3.4F};
  hovering.motorSpeeds = {300.0F, 320.0F, 320.0F, 300.0F};
  hovering.torque = {0.02F, -0.03F, 0.01F};
  session::TelemetrySnapshot hoveringAway = away;
  hoveringAway.estimatePosition = hovering.estimatePosition;
  const glm::vec3 hoverTarget = target + glm::vec3(0.0F, 0.0F, 1.42F);
  const glm::vec3 hoverEye = hoverTarget + glm::vec3(-1.1F, -0.9F, 0.6F);
  const auto hover = frame(renderer, hoverEye, hoverTarget, hovering, events, kWidth, kHeight, false);
  const auto hoverEmpty = frame(renderer, hoverEye, hoverTarget, hoveringAway, events, kWidth, kHeight, false);
  savePng(hover, kWidth, kHeight, "scene_hover.png");
  EXPECT_GT(testing::differingAroundCentre(hover, hoverEmpty, kWidth, kHeight, 60), 3000);
}

// Pixels of two pictures that differ clearly in any channel.
int differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int count = 0;
  for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(a[i + c] - b[i + c]) > 24) {
        ++count;
        break;
      }
    }
  }
  return count;
}

// The drone on its way from the first waypoint to the second, with the trails it left (true path,
// estimate, setpoint) and the wind streaks of a swirl around the mission.
TEST_F(SceneScreenshot, DroneFlyingWithItsTrailsAndTheWindStreaks) {
  SceneRoot root;
  DroneRenderer renderer(root.context(), toggles.link(), drone, loadShaderSources(root.shaders(), "DroneVisualizer"));

  // Straight up to 4 m, a second's hold, then a climbing curve towards (5, 5, 10); a point every
  // 1/30 s, the estimate wandering a few centimetres, the setpoint a little ahead.
  auto path = [](float t) {
    if (t < 2.0F) return glm::vec3(0.0F, 0.0F, 0.08F + 3.92F * (3.0F * t * t / 4.0F - t * t * t / 4.0F));
    if (t < 3.0F) return glm::vec3(0.0F, 0.0F, 4.0F);
    const float u = std::min((t - 3.0F) / 4.0F, 1.0F);
    const float s = u * u * (3.0F - 2.0F * u);
    return glm::vec3(5.0F * s - 1.2F * std::sin(3.14159F * s), 5.0F * s + 1.2F * std::sin(3.14159F * s),
                     4.0F + 6.0F * s);
  };
  constexpr float kStep = 0.033333335F;
  const int points = 175;  // 5.8 s of flight
  for (int i = 0; i < points; ++i) {
    const float t = static_cast<float>(i) * kStep;
    const glm::vec3 wobble{0.06F * std::sin(7.0F * t), 0.05F * std::cos(5.0F * t), 0.03F * std::sin(3.0F * t)};
    renderer.appendTrajectoryPoints(path(t), path(t) + wobble, path(t + 0.25F));
  }
  session::TelemetrySnapshot flying = onPad;
  const glm::vec3 now = path(static_cast<float>(points - 1) * kStep);
  flying.truePosition = {now.x, now.y, now.z};
  flying.estimatePosition = flying.truePosition;
  flying.trueOrientation = {0.03F, -0.03F, 0.38F, 0.924F};
  flying.estimateOrientation = flying.trueOrientation;
  flying.motorThrusts = {3.6F, 3.9F, 3.7F, 3.5F};
  flying.motorSpeeds = {310.0F, 325.0F, 315.0F, 305.0F};

  // A swirl round the mission's column of air with a light breeze from the west.
  std::vector<WindRegion> regions(1);
  regions[0].type = msg::WindFieldType::Combo;
  regions[0].size = {120, 120, 60};
  regions[0].swirl_strength = 12.0;
  regions[0].swirl_decay = 0.15;
  regions[0].combo_swirl_factor = 1.0;
  regions[0].combo_turbulence_factor = 0.3;
  regions[0].constant_wind = {0.0, 1.0, 0.0};
  const sim::WindField wind(regions);
  const glm::vec3 target{3.2F, 3.4F, 7.6F};
  const glm::vec3 eye{0.6F, -1.6F, 12.0F};
  // The particles start as one and part at their first respawn, at most 3.75 s later; three more
  // seconds give each its streak.
  for (int step = 0; step < 200; ++step) {
    renderer.updateWindParticles(wind, eye, static_cast<float>(step) * kStep, kStep);
  }

  const auto scene = frame(renderer, eye, target, flying, {}, kWidth, kHeight, false);
  savePng(scene, kWidth, kHeight, "scene_trails_wind.png");
  toggles.showWind = false;
  const auto withoutWind = frame(renderer, eye, target, flying, {}, kWidth, kHeight, false);
  renderer.clearTrajectories();
  const auto bare = frame(renderer, eye, target, flying, {}, kWidth, kHeight, false);
  // The streaks: the particles' places are random, so how much of the picture they cover varies
  // between runs (from about a hundred pixels to thousands); without them nothing differs.
  EXPECT_GT(differing(scene, withoutWind), 50);
  EXPECT_GT(differing(withoutWind, bare), 600);    // the trails
}

}  // namespace
}  // namespace aerovant::gfx
