// The telemetry window ("State Search History") while a live run or a replay goes on, at the
// program window's sizes on the common screens: its values change from frame to frame, from a
// drone at rest (zeros) to a flight's negative multi-digit numbers, and the body keeps one layout
// (two columns side by side or one below the other) and shows every line whole.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/imgui_driver.hpp"
#include "gui/label_checks.hpp"
#include "gui/program_panels_test_support.hpp"
#include "gui/scripted_session.hpp"

namespace aerovant::gui::telemetrylayouttest {
namespace {

using session::SessionRunState;
using testing::DrawnText;

constexpr const char* kHistory = "State Search History";

// 8/10 of the common screens (1366 x 768, 1440 x 900, 1536 x 864, 1600 x 900, 1920 x 1080), the
// sizes of those screens themselves, and 1920 x 1080.
const ImVec2 kSizes[] = {ImVec2(1092.0f, 614.0f), ImVec2(1152.0f, 720.0f), ImVec2(1228.0f, 691.0f),
                         ImVec2(1280.0f, 720.0f), ImVec2(1366.0f, 768.0f), ImVec2(1536.0f, 864.0f),
                         ImVec2(1920.0f, 1080.0f)};

std::string sizeName(ImVec2 screen) {
  return std::to_string(static_cast<int>(screen.x)) + " x " + std::to_string(static_cast<int>(screen.y));
}

struct Values {
  session::TelemetrySnapshot snapshot;
  session::SetpointSnapshot setpoint;
};

void setHealth(session::TelemetrySnapshot& s, msg::Health health) {
  for (msg::MonitorItem& item : s.monitorStatus.items) item.health = health;
}

// A drone at rest on the pad: every value 0 or short, every health "ok".
Values atRest() {
  Values v;
  setHealth(v.snapshot, msg::Health::Ok);
  v.snapshot.flightStatus.mode = msg::FlightMode::Loiter;
  v.snapshot.flightStatus.status = msg::SystemStatus::Active;
  return v;
}

// Climbing to the first waypoint, as the default mission flies it after a few seconds.
Values climbing() {
  Values v = atRest();
  session::TelemetrySnapshot& s = v.snapshot;
  s.flightStatus.mode = msg::FlightMode::WaypointFollow;
  s.truePosition = {0.12f, -0.05f, 3.64f};
  s.trueEuler = {21.1f, -0.3f, 0.2f};
  s.trueVelocity = {0.01f, -0.02f, 1.7f};
  s.trueAcceleration = {0.05f, 0.02f, -4.24f};
  s.estimatePosition = {-0.34f, 0.5f, 3.27f};
  s.estimateEuler = {26.1f, 0.9f, -2.1f};
  s.estimateVelocity = {0.1f, 0.05f, 1.65f};
  s.estimateGyroBias = {0.0012f, 0.0008f, 0.0003f};
  s.estimateAccelBias = {0.026f, 0.0283f, 0.019f};
  v.setpoint.position = {0.0f, 0.0f, 4.0f};
  v.setpoint.velocity = {0.0f, 0.0f, 1.0f};
  s.thrust = 17.25f;
  s.torque = {0.01f, 0.02f, 0.0f};
  s.motorSpeeds = {812.25f, 799.5f, 805.75f, 810.0f};
  s.motorCurrents = {4.12f, 4.05f, 4.08f, 4.1f};
  s.motorVoltages = {12.31f, 12.3f, 12.32f, 12.31f};
  s.motorTemperatures = {26.5f, 26.4f, 26.6f, 26.5f};
  s.battery = msg::BatteryData{12.3, 16.5, 98.76, 25.4, 203.0, 0};
  s.imu.gyro = Eigen::Vector3d(0.01, -0.02, 0.03);
  s.imu.accel = Eigen::Vector3d(0.05, 0.02, -14.05);
  s.gps.position = Eigen::Vector3d(-0.4, 0.3, -3.5);
  s.magneticField = {21.5f, 1.2f, 43.1f};
  s.pressure = 101282.5f;
  return v;
}

// Far out, tumbling and faulty: negative multi-digit numbers in every line, the longest names.
Values wide() {
  Values v;
  session::TelemetrySnapshot& s = v.snapshot;
  setHealth(s, msg::Health::Degraded);
  s.flightStatus.mode = msg::FlightMode::WaypointFollow;
  s.flightStatus.status = msg::SystemStatus::Initializing;
  s.truePosition = {-123.45f, -105.5f, -23.45f};
  s.trueEuler = {-179.9f, -89.9f, -179.9f};
  s.trueVelocity = {-12.34f, -10.25f, -15.5f};
  s.trueAcceleration = {-19.62f, -12.5f, -29.43f};
  s.estimatePosition = {-124.56f, -106.75f, -22.5f};
  s.estimateEuler = {-178.5f, -88.5f, -177.25f};
  s.estimateVelocity = {-12.5f, -10.75f, -15.25f};
  s.estimateGyroBias = {-0.0123f, -0.0456f, -0.0789f};
  s.estimateAccelBias = {-0.1234f, -0.2345f, -0.3456f};
  v.setpoint.position = {-150.25f, -125.75f, -20.5f};
  v.setpoint.velocity = {-10.5f, -10.25f, -12.75f};
  s.thrust = 58.86f;
  s.torque = {-1.25f, -0.75f, -0.05f};
  s.motorSpeeds = {1523.25f, 1498.5f, 1510.75f, 1505.0f};
  s.motorCurrents = {19.75f, 19.5f, 19.25f, 19.99f};
  s.motorVoltages = {10.85f, 10.95f, 11.05f, 10.75f};
  s.motorTemperatures = {-12.5f, 85.25f, 101.75f, 119.5f};
  s.battery = msg::BatteryData{10.9, -45.678, 12.34, -10.5, -567.8, 0};
  s.imu.gyro = Eigen::Vector3d(-12.34, -5.67, -8.9);
  s.imu.accel = Eigen::Vector3d(-19.62, -12.5, -29.43);
  s.imu.gyroBias = Eigen::Vector3d(-0.12, -0.34, -0.56);
  s.imu.accelBias = Eigen::Vector3d(-0.45, -0.67, -0.89);
  s.gps.position = Eigen::Vector3d(-105.5, -123.45, 23.45);
  s.magneticField = {-45.67f, -23.45f, -41.23f};
  s.pressure = 99523.25f;
  return v;
}

// The program's panels over a session of the test's own, running, with the telemetry window open;
// each frame takes a sample of new values into the history and shows it.
class TelemetryWindow : public editortest::ProgramPanels {
 public:
  TelemetryWindow(ImVec2 screen, bool replay) : ProgramPanels("aerovant-telemetry-layout", screen) {
    auto made = std::make_unique<testing::ScriptedSession>(workspace, host, replay, 256);
    made->setRunState(SessionRunState::Running);
    made->samplePeriod = kPeriod;
    context.session = made.get();
    session = std::move(made);
    createProgramPanels();
    context.showStateHistory = true;
  }
  ~TelemetryWindow() {
    context.session = nullptr;
    session.reset();
  }

  void frameWith(const Values& values) {
    session->getHistory().push(time_, values.snapshot, values.setpoint);
    session->currentTime = time_;
    session->endTime = time_ + kPeriod;
    time_ += kPeriod;
    frames(1);
  }

  static constexpr float kPeriod = 0.02f;
  std::unique_ptr<testing::ScriptedSession> session;

 private:
  float time_ = 0.0f;
};

std::optional<DrawnText> heading(const std::vector<DrawnText>& texts, const std::string& words) {
  for (const DrawnText& text : texts) {
    if (text.text == words) return text;
  }
  return std::nullopt;
}

// The body's layout as drawn: "two columns" where the right column's first heading stands on the
// line of the middle column's first, to its right; "one column" where it does not.
std::string layoutShown() {
  const std::vector<DrawnText> texts = testing::drawnTextsWithin(kHistory);
  const auto middle = heading(texts, "Drone State");
  if (!middle) return "no body";
  const auto right = heading(texts, "Battery");
  const bool beside = right && std::fabs(right->min.y - middle->min.y) < 1.0f && right->min.x > middle->max.x;
  return beside ? "two columns" : "one column";
}

// At every size, live and in a replay, the body keeps the layout of its first frame while the
// values go from a drone at rest to a flight's and to wide negative numbers and back, and no line
// runs past its column's edge or under its scroll bar. At the widest size, whose window has room
// for both, the columns stand side by side.
TEST(TelemetryLayout, TheBodyKeepsOneLayoutAndEveryLineWholeWhileTheValuesChange) {
  const std::vector<Values> cycle{atRest(), climbing(), wide(), climbing(), wide(), atRest()};
  for (const bool replay : {false, true}) {
    for (const ImVec2 screen : kSizes) {
      SCOPED_TRACE(sizeName(screen) + (replay ? ", replay" : ", live"));
      TelemetryWindow w(screen, replay);
      // A window's first frames lay it out.
      for (int i = 0; i < 3; ++i) w.frameWith(atRest());
      const std::string first = layoutShown();
      ASSERT_NE(first, "no body");
      std::string layouts;
      bool changed = false;
      std::vector<std::string> cut;
      for (int round = 0; round < 2; ++round) {
        for (const Values& values : cycle) {
          w.frameWith(values);
          const std::string layout = layoutShown();
          layouts += layout == "two columns" ? " 2" : " 1";
          changed = changed || layout != first;
          if (cut.empty()) cut = testing::contentPastRightEdge(kHistory);
        }
      }
      EXPECT_FALSE(changed) << "from " << first << ", the columns frame by frame:" << layouts;
      EXPECT_EQ(cut, std::vector<std::string>{}) << "the columns frame by frame:" << layouts;
      if (screen.x == 1920.0f) {
        EXPECT_EQ(first, "two columns");
      }
      RecordProperty(sizeName(screen) + (replay ? " replay" : " live"), first);
    }
  }
}

}  // namespace
}  // namespace aerovant::gui::telemetrylayouttest
