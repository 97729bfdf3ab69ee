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

  // Green channel of each segment's middle pixel.
  std::vector<int> drawAndRead(const TrajectoryRecord& record) {
    OffscreenTarget target(64, 16);
    EXPECT_TRUE(target.complete());
    target.clear(0, 0, 0);
    Shader program({shaderText("simple.vert"), shaderText("simple.frag")});
    program.use();
    program.setMat4("model", glm::mat4(1.0F));
    program.setMat4("view", glm::mat4(1.0F));
    program.setMat4("projection", glm::ortho(0.0F, 64.0F, 0.0F, 16.0F, -1.0F, 1.0F));
    record.draw(program, {0.0F, 1.0F, 0.0F, 1.0F});
    glUseProgram(0);
    const auto pixels = target.pixels();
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
      {true, 5, {full, full, faded, faded}},    // an odd count waits for its partner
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
  EXPECT_EQ(record.mesh->primitive, gfx::kLines);
  EXPECT_TRUE(record.mesh->dynamic);
  EXPECT_TRUE(record.mesh->indexed);
  EXPECT_EQ(drawAndRead(record), (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace aerovant
