#include <cstdint>
#include <string>
#include <vector>

#include <glad/gl.h>
#include <gtest/gtest.h>

#include "core/log_capture.hpp"
#include "gfx/drone_renderer.hpp"
#include "gfx/renderer_fixture.hpp"
#include "gfx/shader_files.hpp"
#include "gfx/trajectory_record.hpp"
#include "telemetry/telemetry_history.hpp"

namespace aerovant::gfx {
namespace {

using testing::GlTest;
using testing::GuiToggles;
using testing::LogCapture;
using testing::SceneRoot;

const std::string kTrimLine =
    "trace|[DroneVisualizer] Trajectory geometry exceeded limit 2001. Trimming first 100 positions";

// Indices must name their own positions, or the mesh's line joins the wrong points.
void expectIndicesArePositions(const TrajectoryTrail& trail) {
  ASSERT_EQ(trail.line.indices.size(), trail.line.vertices.size());
  for (std::size_t i = 0; i < trail.line.indices.size(); ++i) {
    ASSERT_EQ(trail.line.indices[i], i);
  }
}

// Point i of a test run is (i, 2i, -i): the first point kept tells how many were trimmed.
glm::vec3 numbered(std::uint64_t i) {
  const auto x = static_cast<float>(i);
  return {x, 2.0F * x, -x};
}

TEST(TrajectoryTrail, AppendsKeepAtMost2000PointsTrimmingTheOldestHundred) {
  struct Case {
    std::uint64_t appends;
    std::uint64_t points;
    std::uint64_t firstKept;
    std::size_t trims;
  };
  const std::vector<Case> cases{
      {1, 1, 0, 0},
      {7, 7, 0, 0},
      {2000, 2000, 0, 0},
      {2001, 1901, 100, 1},   // the limit passed once: the oldest hundred go
      {2100, 2000, 100, 1},   // the next 99 appends only add
      {2101, 1901, 200, 2},
      {3000, 2000, 1000, 10},  // 1901 + (999 mod 100)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appends);
    LogCapture log;
    TrajectoryTrail trail;
    for (std::uint64_t i = 0; i < c.appends; ++i) {
      trail.append(numbered(i));
    }
    EXPECT_EQ(trail.pointCount, c.points);
    ASSERT_EQ(trail.line.vertices.size(), c.points);
    expectIndicesArePositions(trail);
    EXPECT_EQ(trail.line.vertices.front().position, numbered(c.firstKept));
    EXPECT_EQ(trail.line.vertices.back().position, numbered(c.appends - 1));
    EXPECT_EQ(trail.lastPoint, numbered(c.appends - 1));
    EXPECT_EQ(log.count(kTrimLine), c.trims);
    EXPECT_EQ(log.lines().size(), c.trims);
  }
}

TEST(TrajectoryTrail, ClearEmptiesThePointsAndKeepsTheirStorage) {
  TrajectoryTrail trail;
  for (std::uint64_t i = 0; i < 50; ++i) {
    trail.append(numbered(i));
  }
  const std::size_t capacity = trail.line.vertices.capacity();
  trail.clear();
  EXPECT_TRUE(trail.line.vertices.empty());
  EXPECT_TRUE(trail.line.indices.empty());
  EXPECT_EQ(trail.pointCount, 0U);
  EXPECT_EQ(trail.line.vertices.capacity(), capacity);

  // A cleared trail starts over from index 0.
  trail.append(numbered(7));
  EXPECT_EQ(trail.pointCount, 1U);
  expectIndicesArePositions(trail);
}

class RendererTrails : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    renderer = std::make_unique<DroneRenderer>(root.context(), toggles.link(), drone,
                                               loadShaderSources(root.shaders(), "DroneVisualizer"));
  }

  // The points as the GPU holds them, read back from the mesh's vertex buffer.
  static std::vector<glm::vec3> uploaded(const TrajectoryRecord& record) {
    glBindBuffer(GL_ARRAY_BUFFER, record.mesh->vbo);
    GLint bytes = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    std::vector<glm::vec3> points(static_cast<std::size_t>(bytes) / sizeof(glm::vec3));
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(points.size() * sizeof(glm::vec3)), points.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return points;
  }

  SceneRoot root;
  GuiToggles toggles;
  msg::DroneParameters drone;
  std::unique_ptr<DroneRenderer> renderer;
};

TEST_F(RendererTrails, AppendGoesToEachTrajectoryAndReachesTheGpu) {
  renderer->appendTrajectoryPoints({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
  renderer->appendTrajectoryPoints({1, 2, 4}, {4, 5, 7}, {7, 8, 10});
  renderer->appendTrajectoryPoints({1, 2, 5}, {4, 5, 8}, {7, 8, 11});
  const std::array<std::vector<glm::vec3>, 3> expected{
      std::vector<glm::vec3>{{1, 2, 3}, {1, 2, 4}, {1, 2, 5}},   // true
      std::vector<glm::vec3>{{4, 5, 6}, {4, 5, 7}, {4, 5, 8}},   // estimated
      std::vector<glm::vec3>{{7, 8, 9}, {7, 8, 10}, {7, 8, 11}}  // setpoint
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TrajectoryRecord& record = renderer->trajectories()[i];
    EXPECT_EQ(record.trail.pointCount, 3U);
    EXPECT_EQ(record.mesh->count, 3U);  // one line through the three points
    EXPECT_EQ(uploaded(record), expected[i]);
    EXPECT_FALSE(record.partial);  // a live run draws its trails whole
  }
}

TEST_F(RendererTrails, DrawCountMarksEveryTrajectoryPartial) {
  renderer->setTrajectoryDrawCount(59);
  for (const TrajectoryRecord& record : renderer->trajectories()) {
    EXPECT_TRUE(record.partial);
    EXPECT_EQ(record.drawCount, 59U);
  }
}

// A replay history of n samples whose channels hold, at sample k, k + 0.25 (true), k + 0.5
// (estimate) and k + 0.75 (setpoint) on the east axis and the axis number on the others, so that
// every point read names its sample and its channel. `extra` older samples are pushed first and
// dropped by the ring, which moves its tail.
session::TelemetryHistory numberedHistory(std::uint64_t samples, std::uint64_t extra) {
  session::TelemetryHistory history(samples, false);
  const std::array<std::pair<session::Vec3Rings*, float>, 3> channels{
      std::pair{&history.truePosition, 0.25F}, std::pair{&history.estimatePosition, 0.5F},
      std::pair{&history.setpointPosition, 0.75F}};
  for (std::uint64_t pushed = 0; pushed < samples + extra; ++pushed) {
    const float k = static_cast<float>(pushed) - static_cast<float>(extra);
    for (const auto& [rings, offset] : channels) {
      (*rings)[0].push(k + offset);
      (*rings)[1].push(1.0F);
      (*rings)[2].push(2.0F);
    }
  }
  return history;
}

TEST_F(RendererTrails, HistoryGivesOnePointPerStepFromTheSampleBelowIt) {
  constexpr double kStep = static_cast<double>(0.033333335F);
  struct Case {
    const char* name;
    std::uint64_t samples;
    std::uint64_t extra;  // samples dropped before, so the ring's tail is not 0
    double period;
    std::uint64_t points;
    std::size_t trimsPerTrail;
    float firstEast;  // sample of the first point kept
  };
  const std::vector<Case> cases{
      {"empty", 0, 0, 0.02, 0, 0, 0.0F},
      {"shorter than the first step", 1, 0, 1e-6, 0, 0, 0.0F},
      {"ten seconds", 500, 0, 0.02, 300, 0, 0.0F},
      {"ten seconds of a wrapped ring", 500, 137, 0.02, 300, 0, 0.0F},
      // 3000 points: trimmed ten times, the last 2000 kept; point 1000 is at 1000 × step.
      {"a hundred seconds", 5000, 0, 0.02, 2000, 10, 1666.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const session::TelemetryHistory history = numberedHistory(c.samples, c.extra);
    renderer->setTrajectoryDrawCount(12);
    LogCapture log;
    renderer->loadTrajectoriesFromHistory(history, c.samples, c.period, kStep);
    EXPECT_EQ(log.count(kTrimLine), 3 * c.trimsPerTrail);

    const std::array<float, 3> offsets{0.25F, 0.5F, 0.75F};
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const TrajectoryRecord& record = renderer->trajectories()[i];
      EXPECT_FALSE(record.partial);
      EXPECT_EQ(record.drawCount, 12U);
      EXPECT_EQ(record.trail.pointCount, c.points);
      EXPECT_EQ(record.mesh->count, c.points);
      if (c.points == 0) continue;
      const auto& points = record.trail.line.vertices;
      EXPECT_EQ(points.front().position, glm::vec3(c.firstEast + offsets[i], 1.0F, 2.0F));
      // Every point comes from the last sample at or before its time t = j × step (the times
      // summed), within the rounding of t / period.
      std::uint64_t mismatches = 0;
      double t = 0.0;
      for (std::uint64_t j = 0; j < c.trimsPerTrail * 100; ++j) t += kStep;
      for (const auto& point : points) {
        const double sample = static_cast<double>(point.position.x - offsets[i]);
        const double exact = t / c.period;
        mismatches += sample > exact + 1e-6 || sample <= exact - 1.0 - 1e-6 ? 1U : 0U;
        t += kStep;
      }
      EXPECT_EQ(mismatches, 0U);
    }
  }
}

}  // namespace
}  // namespace aerovant::gfx
