#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "simulator_test_support.hpp"
#include "sim/camera.hpp"
#include "sim/camera_pose.hpp"

namespace aerovant::sim {
namespace {

using simtest::TempRoot;

// Applies a column-major matrix to a point (w = 1) and divides by w.
std::array<float, 3> transform(const Mat4f& m, const std::array<float, 3>& p) {
  std::array<float, 4> r{};
  for (int row = 0; row < 4; ++row) {
    r[row] = m[0 * 4 + row] * p[0] + m[1 * 4 + row] * p[1] + m[2 * 4 + row] * p[2] + m[3 * 4 + row];
  }
  return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

std::array<float, 3> plus(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

void expectNear(const std::array<float, 3>& actual, const std::array<float, 3>& expected, float tolerance = 1e-5f) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

Eigen::Quaterniond about(const Eigen::Vector3d& axis, double degrees) {
  return Eigen::Quaterniond(Eigen::AngleAxisd(degrees * std::numbers::pi / 180.0, axis));
}

struct PoseCase {
  const char* name;
  Eigen::Vector3d positionNed;
  Eigen::Quaterniond orientation;
  std::array<float, 3> scenePosition;
  std::array<float, 3> forward;  // scene frame
  std::array<float, 3> up;
};

// The camera sits half a metre above the body (body −z) and looks along the body's nose; the
// scene is east-north-up.
TEST(CameraSensor, PoseFollowsTheDronesPositionAndAttitude) {
  const PoseCase cases[] = {
      {"level at the origin", Eigen::Vector3d::Zero(), Eigen::Quaterniond::Identity(), {0, 0, 0.5f}, {0, 1, 0},
       {0, 0, 1}},
      {"north 10, east 20, 5 m up", {10, 20, -5}, Eigen::Quaterniond::Identity(), {20, 10, 5.5f}, {0, 1, 0},
       {0, 0, 1}},
      {"heading east", {0, 0, -2}, about(Eigen::Vector3d::UnitZ(), 90), {0, 0, 2.5f}, {1, 0, 0}, {0, 0, 1}},
      {"heading south-west", Eigen::Vector3d::Zero(), about(Eigen::Vector3d::UnitZ(), -135), {0, 0, 0.5f},
       {-0.70710677f, -0.70710677f, 0}, {0, 0, 1}},
      {"nose up 90 degrees", Eigen::Vector3d::Zero(), about(Eigen::Vector3d::UnitY(), 90), {0, -0.5f, 0}, {0, 0, 1},
       {0, -1, 0}},
      {"upside down", {0, 0, -3}, about(Eigen::Vector3d::UnitX(), 180), {0, 0, 2.5f}, {0, 1, 0}, {0, 0, -1}},
  };
  for (const PoseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CameraPose pose = cameraPose(c.positionNed, c.orientation);
    expectNear(pose.position, c.scenePosition);
    // In view space the camera looks down −z with +y up.
    const Mat4f view = cameraViewMatrix(pose);
    expectNear(transform(view, pose.position), {0, 0, 0});
    expectNear(transform(view, plus(pose.position, c.forward)), {0, 0, -1});
    expectNear(transform(view, plus(pose.position, c.up)), {0, 1, 0});
  }
}

TEST(CameraSensor, OrientationIsTheAxisSwapTimesTheDronesAttitude) {
  const CameraPose level = cameraPose(Eigen::Vector3d::Zero(), Eigen::Quaterniond::Identity());
  EXPECT_FLOAT_EQ(level.orientation[0], 0.70710677f);
  EXPECT_FLOAT_EQ(level.orientation[1], 0.70710677f);
  EXPECT_FLOAT_EQ(level.orientation[2], 0.0f);
  EXPECT_FLOAT_EQ(level.orientation[3], 0.0f);

  // A mount turned to look right (body +y) sees east when the drone heads north.
  CameraMount right;
  right.orientation = about(Eigen::Vector3d::UnitZ(), 90);
  const CameraPose pose = cameraPose(Eigen::Vector3d::Zero(), Eigen::Quaterniond::Identity(), right);
  expectNear(transform(cameraViewMatrix(pose), plus(pose.position, {1, 0, 0})), {0, 0, -1});
}

TEST(CameraSensor, ProjectionOfTheLens) {
  const Mat4f p = cameraProjectionMatrix();
  EXPECT_NEAR(p[0], 1.2990381f, 1e-6f);        // [0][0] = 1 / (aspect tan 30°)
  EXPECT_NEAR(p[5], 1.7320508f, 1e-6f);        // [1][1] = 1 / tan 30°
  EXPECT_NEAR(p[10], -500.1f / 499.9f, 1e-6f);  // [2][2]
  EXPECT_FLOAT_EQ(p[11], -1.0f);               // [2][3]
  EXPECT_NEAR(p[14], -100.0f / 499.9f, 1e-6f);  // [3][2]
  for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(p[i], 0.0f) << i;

  // The near and far planes map to the ends of the depth range, the top of the 60° field to y = 1.
  expectNear(transform(p, {0, 0, -0.1f}), {0, 0, -1});
  expectNear(transform(p, {0, 0, -500.0f}), {0, 0, 1}, 1e-4f);
  const float t = std::tan(30.0f * std::numbers::pi_v<float> / 180.0f);
  EXPECT_NEAR(transform(p, {0, 10 * t, -10})[1], 1.0f, 1e-5f);
  EXPECT_NEAR(transform(p, {10 * t * 1.3333334f, 0, -10})[0], 1.0f, 1e-5f);
}

// Records what it is asked to draw and fills the picture with one grey level per capture.
class FakeSurface : public CameraSurface {
 public:
  struct Shot {
    Mat4f view;
    Mat4f projection;
    std::array<float, 3> eye;
    std::size_t bytes;
  };
  std::vector<Shot>* shots;
  int* overlays;
  const bool* readyNow;

  FakeSurface(std::vector<Shot>& s, int& o, const bool& r) : shots(&s), overlays(&o), readyNow(&r) {}
  bool ready() const override { return *readyNow; }
  void render(const Mat4f& view, const Mat4f& projection, const std::array<float, 3>& eye,
              std::vector<std::uint8_t>& pixels) override {
    shots->push_back({view, projection, eye, pixels.size()});
    std::fill(pixels.begin(), pixels.end(), static_cast<std::uint8_t>(shots->size()));
  }
  void drawOverlay() override { ++*overlays; }
  std::uint32_t texture() const override { return 42; }
};

class CameraSensorNode : public ::testing::Test {
 protected:
  CameraSensorNode() : context(root.path()), clock(context, &probe, TopicKey::SimTime),
                       states(context, &probe, TopicKey::DroneState),
                       frames(context, &probe, TopicKey::MonoCameraFrame) {
    frames.subscribe([this](const Message<msg::MonoCameraFrame>& m) {
      const std::lock_guard lock(mutex);
      received.push_back(m.get());
    });
  }

  std::unique_ptr<Camera> makeCamera(std::uint64_t rateHz, bool withSurface) {
    context.config.rate().battery = rateHz;
    return std::make_unique<Camera>(context,
                                    withSurface ? std::make_unique<FakeSurface>(shots, overlays, surfaceReady) : nullptr);
  }
  void tick(long long us) { clock.publish(Message<long long>(us)); }

  TempRoot root;
  Context context;
  struct Probe : Node {
    explicit Probe(Context& c) : Node(c, NodeType::Main) {}
  };
  Probe probe{context};
  Publisher<long long> clock;
  Publisher<msg::DroneState> states;
  Subscriber<msg::MonoCameraFrame> frames;
  std::mutex mutex;
  std::vector<msg::MonoCameraFrame> received;
  std::vector<FakeSurface::Shot> shots;
  int overlays = 0;
  bool surfaceReady = true;
};

TEST_F(CameraSensorNode, RequestsAPictureOncePerPeriodOfSimulatedTime) {
  struct Case {
    std::uint64_t rateHz;
    std::vector<long long> ticks;
    std::vector<bool> pendingAfter;  // taken (and cleared) after every tick
  };
  const Case cases[] = {
      {1, {0, 500000, 999999, 1000000, 1500000, 2000000}, {true, false, false, true, false, true}},
      {20, {0, 667, 49359, 50025, 99383, 100050}, {true, false, false, true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rateHz);
    auto camera = makeCamera(c.rateHz, false);
    EXPECT_EQ(camera->capturePeriodUs(), static_cast<std::int32_t>(1e6 / static_cast<double>(c.rateHz)));
    EXPECT_FALSE(camera->isCapturePending());
    for (std::size_t i = 0; i < c.ticks.size(); ++i) {
      tick(c.ticks[i]);
      EXPECT_EQ(camera->isCapturePending(), c.pendingAfter[i]) << "t = " << c.ticks[i];
      if (camera->isCapturePending()) camera->captureFrame();
    }
  }
  // Without a surface a capture only clears the request: no picture exists to publish.
  EXPECT_TRUE(received.empty());
}

TEST_F(CameraSensorNode, TwoRequestsBeforeAFrameGiveOnePictureWithTheLaterStamp) {
  auto camera = makeCamera(1, true);
  msg::DroneState state;
  state.position = {10, 20, -5};
  states.publish(Message<msg::DroneState>(state));
  tick(0);
  tick(1000000);
  ASSERT_TRUE(camera->isCapturePending());
  camera->captureFrame();
  EXPECT_FALSE(camera->isCapturePending());

  ASSERT_EQ(received.size(), 1u);
  const msg::MonoCameraFrame& frame = received.front();
  EXPECT_EQ(frame.stamp, 1000000);
  EXPECT_EQ(frame.pixels.size(), 921600u);
  EXPECT_EQ(frame.pixels.front(), 1);
  EXPECT_EQ(frame.pixels.back(), 1);
  expectNear(frame.position, {20, 10, 5.5f});
  expectNear({frame.orientation[0], frame.orientation[1], frame.orientation[2]}, {0.70710677f, 0.70710677f, 0});

  // The surface drew from the frame's pose with the camera's matrices.
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].bytes, kCameraImageBytes);
  expectNear(shots[0].eye, frame.position);
  CameraPose pose;
  pose.position = frame.position;
  pose.orientation = frame.orientation;
  EXPECT_EQ(shots[0].view, cameraViewMatrix(pose));
  EXPECT_EQ(shots[0].projection, cameraProjectionMatrix());
}

// A surface that has spent its share of the GUI thread keeps the request waiting; the picture it
// takes later is of the latest request and the latest drone state.
TEST_F(CameraSensorNode, RequestWaitsWhileTheSurfaceIsNotReady) {
  auto camera = makeCamera(20, true);
  surfaceReady = false;
  msg::DroneState state;
  state.position = {0, 0, -1};
  states.publish(Message<msg::DroneState>(state));
  tick(0);
  camera->captureFrame();
  EXPECT_TRUE(camera->isCapturePending());
  tick(50000);
  state.position = {0, 0, -3};
  states.publish(Message<msg::DroneState>(state));
  camera->captureFrame();
  EXPECT_TRUE(camera->isCapturePending());
  EXPECT_TRUE(shots.empty());
  EXPECT_TRUE(received.empty());

  surfaceReady = true;
  camera->captureFrame();
  EXPECT_FALSE(camera->isCapturePending());
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].stamp, 50000);
  EXPECT_NEAR(received[0].position[2], 3.5f, 1e-6f);
}

TEST_F(CameraSensorNode, ViewsAndOverlayComeFromTheSurface) {
  auto without = makeCamera(20, false);
  EXPECT_TRUE(without->views().empty());
  without->drawOverlay();
  EXPECT_EQ(overlays, 0);

  auto with = makeCamera(20, true);
  ASSERT_EQ(with->views().size(), 1u);
  EXPECT_EQ(with->views()[0], 42u);
  with->drawOverlay();
  EXPECT_EQ(overlays, 1);
  EXPECT_EQ(with->name(), "Camera");
}

// The clock's thread asks for pictures and writes the drone state while the GUI thread takes them:
// every picture carries a stamp of a request and the drone state of its time or later.
using ConcurrencyCameraSensor = CameraSensorNode;

TEST_F(ConcurrencyCameraSensor, RequestsOnTheClockThreadAreTakenOnTheGuiThread) {
  auto camera = makeCamera(20, true);
  std::atomic<bool> done{false};
  constexpr long long kStepUs = 667;
  constexpr int kTicks = 6000;
  std::thread simulation([&] {
    for (int i = 0; i < kTicks; ++i) {
      const long long t = i * kStepUs;
      msg::DroneState state;
      state.position = {0, 0, -static_cast<double>(t) * 1e-6};  // climbs 1 m per second
      state.stamp = t;
      states.publish(Message<msg::DroneState>(state));
      tick(t);
    }
    done.store(true);
  });
  while (!done.load()) {
    if (camera->isCapturePending()) camera->captureFrame();
  }
  simulation.join();
  if (camera->isCapturePending()) camera->captureFrame();

  const std::lock_guard lock(mutex);
  ASSERT_FALSE(received.empty());
  long long previous = -1;
  for (const auto& frame : received) {
    EXPECT_GT(frame.stamp, previous);
    EXPECT_EQ(frame.stamp % kStepUs, 0);
    // The state was written before the request of the same tick.
    EXPECT_GE(frame.position[2] + 1e-4f, 0.5f + static_cast<float>(frame.stamp) * 1e-6f);
    previous = frame.stamp;
  }
  EXPECT_EQ(received.back().stamp, (kTicks - 1) / 75 * 75 * kStepUs);
}

}  // namespace
}  // namespace aerovant::sim
