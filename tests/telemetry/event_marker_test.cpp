/*
 * Checks formatEventLabel, which turns a SimulationCommand holding a PID or sensor command into an
 * optional event marker. The marker carries label text, fill and text colours, a time, a place and
 * a label texture. Its second argument holds a position pointer, an orientation pointer, the time
 * and a LabelMeasurer pointer; a null pointer gives the origin, no rotation or no texture.
 * CountingMeasurer records every request and hands out one texture per distinct text and size, so
 * the tests can see how often and at what size a label is rendered, and whether equal labels share
 * a texture.
 */
#include "telemetry/event_marker.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace aerovant::session {
namespace {

// Renders nothing; hands out one texture name per distinct text and size, as a cache does,
// and remembers what it was asked.
class CountingMeasurer : public LabelMeasurer {
 public:
  // The texture number is the cache size just after insertion, so numbers start at 1 and differ
  // for each distinct text and size. The other fields are 8 plus 10 per character, then 30, then
  // 10 per character: "gps OFF" first asked at 24 gives 1, 78, 30 and 70.
  gfx::TextTexture measureText(const std::string& text, unsigned pixelSize) override {
    asked.emplace_back(text, pixelSize);
    // try_emplace adds an entry only for a new key, so a repeated text and size returns the
    // texture made the first time.
    auto [it, added] = cache.try_emplace(text + "_" + std::to_string(pixelSize));
    if (added) {
      it->second = {static_cast<std::uint32_t>(cache.size()), static_cast<std::int32_t>(8 + 10 * text.size()), 30,
                    static_cast<float>(10 * text.size())};
    }
    return it->second;
  }
  std::vector<std::pair<std::string, unsigned>> asked;
  std::map<std::string, gfx::TextTexture> cache;
};

msg::SimulationCommand pid(msg::PIDCmd cmd) {
  msg::SimulationCommand c;
  c.command = std::move(cmd);
  return c;
}
msg::SimulationCommand sensor(msg::SensorCmd cmd) {
  msg::SimulationCommand c;
  c.command = std::move(cmd);
  return c;
}

TEST(EventMarkerLabel, LabelAndColoursFollowTheKindOfCommand) {
  constexpr Rgba yellow{1, 1, 0, 1}, green{0, 1, 0, 1}, red{1, 0, 0, 1}, lightBlue{0.5f, 0.8f, 1, 1}, cyan{0, 1, 1, 1};
  struct Case {
    msg::SimulationCommand command;
    std::string label;
    Rgba colour, textColour;
  };
  // Vector gains show three decimals in brackets and single values six. Loop, mode and
  // switched-sensor names are lowercase, a switch shows ON or OFF, and noise labels start with
  // IMU, GPS or Mag.
  const Case cases[] = {
      {pid(msg::PIDVectorCmd{msg::PIDLoop::Vel, msg::PIDVectorCmdType::P, {1.5, 1.5, 2.0}}),
       "PID vel p Gains: [1.500, 1.500, 2.000]", yellow, yellow},
      {pid(msg::PIDDoubleCmd{msg::PIDLoop::Att, msg::PIDDoubleCmdType::MaxIntegral, 2.0}),
       "PID att max_integral: 2.000000", yellow, yellow},
      {pid(msg::PIDModeCmd{msg::PIDLoop::Pos, msg::PIDMode::PD}), "PID pos Mode: pd", yellow, yellow},
      {sensor(msg::EnableOrDisableSensor{msg::SensorID::Gps, false}), "gps OFF", red, red},
      {sensor(msg::EnableOrDisableSensor{msg::SensorID::Barometer, true}), "barometer ON", green, green},
      {sensor(msg::IMUNoiseCmd{msg::IMUNoiseTarget::Accel, 0.05}), "IMU accel = 0.050000", lightBlue, cyan},
      {sensor(msg::GPSNoiseCmd{msg::GPSNoiseTarget::Xy, 1.5}), "GPS xy = 1.500000", lightBlue, cyan},
      {sensor(msg::MagNoiseCmd{msg::MagNoiseTarget::Noise, msg::Axis::X, 0.2}), "Mag noise x = 0.200000", lightBlue,
       cyan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh measurer per case keeps asked to one entry and the cache to this label alone.
    CountingMeasurer measurer;
    const auto marker = formatEventLabel(c.command, {nullptr, nullptr, 0.0f, &measurer});
    ASSERT_TRUE(marker.has_value());
    EXPECT_EQ(marker->label, c.label);
    EXPECT_EQ(marker->colour, c.colour);
    EXPECT_EQ(marker->textColour, c.textColour);
    // The label is rendered once, at 24 pixels, and the marker carries that texture.
    ASSERT_EQ(measurer.asked.size(), 1U);
    EXPECT_EQ(measurer.asked[0], std::make_pair(c.label, 24U));
    EXPECT_EQ(marker->labelTexture, measurer.cache.begin()->second);
  }
}

TEST(EventMarkerLabel, PlaceAndTimeComeFromTheSnapshot) {
  TelemetrySnapshot snapshot;
  snapshot.truePosition = {3, 4, 10};
  snapshot.trueOrientation = {0, 0, 0.6f, 0.8f};
  CountingMeasurer measurer;
  const auto command = sensor(msg::EnableOrDisableSensor{msg::SensorID::Imu, false});
  const auto marker =
      formatEventLabel(command, {snapshot.truePosition.data(), snapshot.trueOrientation.data(), 12.5f, &measurer});
  ASSERT_TRUE(marker.has_value());
  EXPECT_EQ(marker->time, 12.5f);
  // The plot height stays 0 however the snapshot is set.
  EXPECT_EQ(marker->plotHeight, 0.0f);
  EXPECT_EQ(marker->position, (Vec3f{3, 4, 10}));
  EXPECT_EQ(marker->orientation, (Quat4f{0, 0, 0.6f, 0.8f}));
}

TEST(EventMarkerLabel, SameLabelSharesItsTexture) {
  CountingMeasurer measurer;
  const auto command = sensor(msg::EnableOrDisableSensor{msg::SensorID::Gps, false});
  const auto first = formatEventLabel(command, {nullptr, nullptr, 1.0f, &measurer});
  const auto second = formatEventLabel(command, {nullptr, nullptr, 2.0f, &measurer});
  const auto other = formatEventLabel(sensor(msg::EnableOrDisableSensor{msg::SensorID::Gps, true}),
                                      {nullptr, nullptr, 3.0f, &measurer});
  ASSERT_TRUE(first && second && other);
  // Both OFF markers get texture 1 from the cache; the ON label is new text and gets 2.
  EXPECT_EQ(first->labelTexture.texture, second->labelTexture.texture);
  EXPECT_NE(first->labelTexture.texture, other->labelTexture.texture);
  EXPECT_NE(first->time, second->time);
}

// Without a renderer (no font, or none given) the marker is still made, with no label texture,
// at the origin and without rotation when no snapshot is given.
TEST(EventMarkerLabel, WithoutARendererTheMarkerHasNoTexture) {
  const auto marker =
      formatEventLabel(pid(msg::PIDModeCmd{msg::PIDLoop::Rate, msg::PIDMode::PID}), {nullptr, nullptr, 4.0f, nullptr});
  ASSERT_TRUE(marker.has_value());
  EXPECT_EQ(marker->label, "PID rate Mode: pid");
  EXPECT_EQ(marker->labelTexture, gfx::TextTexture{});
  EXPECT_EQ(marker->position, (Vec3f{0, 0, 0}));
  EXPECT_EQ(marker->orientation, (Quat4f{0, 0, 0, 1}));
}

}  // namespace
}  // namespace aerovant::session
