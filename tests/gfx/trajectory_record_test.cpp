#include "gfx/trajectory_record.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "gfx/gl_test_context.hpp"
#include "gfx/shader.hpp"

namespace aerovant {
namespace {

using testing::GlTest;
using testing::OffscreenTarget;

std::string shaderText(const char* file) {
  std::ifstream in(std::filesystem::path(AEROVANT_WORKING_ROOT) / "assets" / "shaders" / "base" / file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Four vertical segments (eight points) side by side, drawn with the scene's one-colour program into a
// 64 x 16 image; each segment's brightness tells whether it was drawn in full colour or faded.
class TrajectoryDraw : public GlTest {
 protected:
  static constexpr int kSegments = 4;

  void fill(TrajectoryRecord& record) {
    for (int i = 0; i < 2 * kSegments; ++i) {
      const float x = 8.0F * static_cast<float>(i / 2) + 4.5F;
      const float y = i % 2 == 0 ? 2.0F : 14.0F;
      record.trail.line.vertices.push_back({{x, y, 0.0F}});
      record.trail.line.indices.push_back(static_cast<std::uint32_t>(i));
      record.trail.lastPoint = {x, y, 0.0F};
      ++record.trail.pointCount;
    }
    record.mesh->update(record.trail.line);
  }

  // The record drawn in green over black into a width x height image, one unit a pixel; RGBA
  // rows bottom first.
  static std::vector<std::uint8_t> drawGreen(const TrajectoryRecord& record, int width, int height) {
    OffscreenTarget target(width, height);
    EXPECT_TRUE(target.complete());
    target.clear(0, 0, 0);
    Shader program({shaderText("simple.vert"), shaderText("simple.frag")});
    program.use();
    program.setMat4("model", glm::mat4(1.0F));
    program.setMat4("view", glm::mat4(1.0F));
    program.setMat4("projection", glm::ortho(0.0F, static_cast<float>(width), 0.0F, static_cast<float>(height),
                                             -1.0F, 1.0F));
    record.draw(program, {0.0F, 1.0F, 0.0F, 1.0F});
    glUseProgram(0);
    return target.pixels();
  }

  // Green channel of each segment's middle pixel.
  std::vector<int> drawAndRead(const TrajectoryRecord& record) {
    const auto pixels = drawGreen(record, 64, 16);
    std::vector<int> green;
    for (int s = 0; s < kSegments; ++s) {
      const int x = 8 * s + 4;
      green.push_back(pixels[static_cast<std::size_t>((8 * 64 + x) * 4 + 1)]);
    }
    return green;
  }
};

TEST_F(TrajectoryDraw, FlownPartInFullColourTheRestFaded) {
  constexpr int full = 255;
  constexpr int faded = 51;  // alpha 0.2 over black
  struct Case {
    bool partial;
    std::uint64_t drawCount;
    std::vector<int> green;
  };
  const std::vector<Case> cases{
      {false, 0, {full, full, full, full}},     // a live trail: whole
      {true, 0, {faded, faded, faded, faded}},  // replay at its start: all still to come
      {true, 4, {full, full, faded, faded}},    // two segments flown
      {true, 5, {full, full, faded, faded}},    // the fifth point only joins the next segment
      {true, 8, {full, full, full, full}},      // at the point count
      {true, 1000, {full, full, full, full}},   // beyond it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "partial " << c.partial << " drawCount " << c.drawCount);
    TrajectoryRecord record;
    fill(record);
    record.partial = c.partial;
    record.drawCount = c.drawCount;
    const std::vector<int> green = drawAndRead(record);
    ASSERT_EQ(green.size(), c.green.size());
    for (std::size_t s = 0; s < green.size(); ++s) {
      EXPECT_NEAR(green[s], c.green[s], 2) << "segment " << s;
    }
  }
}

// A trail is one line through all its points: a staircase of seven points appended one by one
// shows all six of its steps, whole or (in replay) flown and faded.
TEST_F(TrajectoryDraw, TrailIsOneLineThroughEveryPoint) {
  constexpr int kSize = 64;
  const std::vector<glm::vec3> points{{4.5F, 4.5F, 0.0F},  {59.5F, 4.5F, 0.0F},  {59.5F, 20.5F, 0.0F},
                                      {4.5F, 20.5F, 0.0F}, {4.5F, 36.5F, 0.0F},  {59.5F, 36.5F, 0.0F},
                                      {59.5F, 52.5F, 0.0F}};
  struct Case {
    bool partial;
    std::uint64_t drawCount;
  };
  for (const Case& c : {Case{false, 0}, Case{true, 3}, Case{true, 4}}) {
    SCOPED_TRACE(::testing::Message() << "partial " << c.partial << " drawCount " << c.drawCount);
    TrajectoryRecord record;
    for (const glm::vec3& p : points) record.trail.append(p);
    record.mesh->update(record.trail.line);
    record.partial = c.partial;
    record.drawCount = c.drawCount;
    const auto pixels = drawGreen(record, kSize, kSize);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const glm::vec3 middle = 0.5F * (points[i] + points[i + 1]);
      const auto x = static_cast<int>(middle.x);
      const auto y = static_cast<int>(middle.y);
      const int green = pixels[static_cast<std::size_t>((y * kSize + x) * 4 + 1)];
      // Flown segments in full colour, the others faded (alpha 0.2 over black), none left out.
      const bool flown = !c.partial || i + 1 < c.drawCount;
      EXPECT_NEAR(green, flown ? 255 : 51, 2) << "segment " << i << " (" << x << ", " << y << ")";
    }
  }
}

TEST_F(TrajectoryDraw, ResetEmptiesTheTrailAndKeepsTheDrawCount) {
  TrajectoryRecord record;
  fill(record);
  record.partial = true;
  record.drawCount = 6;

  record.reset();
  EXPECT_EQ(record.trail.pointCount, 0U);
  EXPECT_EQ(record.trail.lastPoint, glm::vec3(0.0F));
  EXPECT_TRUE(record.trail.line.vertices.empty());
  EXPECT_EQ(record.trail.line.vertices.capacity(), 0U);
  EXPECT_EQ(record.trail.line.indices.capacity(), 0U);
  EXPECT_FALSE(record.partial);
  EXPECT_EQ(record.drawCount, 6U);
  ASSERT_NE(record.mesh, nullptr);
  EXPECT_EQ(record.mesh->count, 0U);
  EXPECT_EQ(record.mesh->primitive, gfx::kLineStrip);
  EXPECT_TRUE(record.mesh->dynamic);
  EXPECT_TRUE(record.mesh->indexed);
  EXPECT_EQ(drawAndRead(record), (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace aerovant
