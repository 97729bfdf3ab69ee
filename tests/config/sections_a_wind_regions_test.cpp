/*
 * Checks readWindRegions and writeWindRegions against the 'wind_regions' array of a config
 * document. When the array is missing or is not an array, reading logs one section warning.
 * Otherwise it keeps at most the first 100 entries and fills each region through the value
 * readers, so each bad key gets its own warning and default. Position and size are clamped and the
 * gust direction is normalised. Writing puts every region back with lowercase names, and after the
 * first load a write-read cycle must give equal regions with no warnings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/sections/wind_regions_section.hpp"
#include "config/sections_a_support.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

// Logged once for the whole section, not once per region.
const std::string kSectionWarning =
    "[WindEnvironment] Missing or invalid 'regions' array in config, no wind regions loaded.";

TEST(WindRegionsSection, MissingOrNotAnArrayGivesNoRegionsWithOneWarning) {
  // A top-level array, an object value and null all count as not an array; an empty array, checked
  // below, is valid and logs nothing.
  for (const char* doc : {"{}", R"({"wind_regions": {"type": "constant"}})", "[1]", R"({"wind_regions": null})"}) {
    SCOPED_TRACE(doc);
    testing::SectionLog log;
    EXPECT_TRUE(readWindRegions(json::parse(doc)).empty());
    EXPECT_EQ(log.lines(), Lines{kSectionWarning});
  }
  testing::SectionLog log;
  EXPECT_TRUE(readWindRegions(json::parse(R"({"wind_regions": []})")).empty());
  EXPECT_TRUE(log.lines().empty());
}

// Entries past the hundredth are dropped silently; x of the last kept position, 99, shows they are
// the first 100 in order.
TEST(WindRegionsSection, AtMostOneHundredRegions) {
  json doc;
  doc["wind_regions"] = json::array();
  for (int i = 0; i < 150; ++i) {
    doc["wind_regions"].push_back({{"type", "gusty"}, {"shape", "sphere"}, {"position", {i, 0, 0}}, {"size", {1, 1, 1}}});
  }
  testing::SectionLog log;
  const auto regions = readWindRegions(doc);
  ASSERT_EQ(regions.size(), 100u);
  EXPECT_EQ(regions.back().position.x(), 99.0);
  EXPECT_TRUE(log.lines().empty());
}

// A non-object entry is not skipped: it is read as if every key were missing, giving WindRegion{}
// and four warnings. Without a params object no params key is read or logged.
TEST(WindRegionsSection, NonObjectElementYieldsADefaultRegion) {
  testing::SectionLog log;
  const auto regions = readWindRegions(json::parse(R"({"wind_regions": [42]})"));
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0], WindRegion{});
  EXPECT_EQ(regions[0].gusty_direction, Eigen::Vector3d(1.0, 0.5, 0.0));  // params default, not normalised
  EXPECT_EQ(log.lines(), (Lines{"Config key 'type' missing. Using default: constant",
                                "Config key 'shape' missing. Using default: box",
                                "Config key 'position' missing. Using default",
                                "Config key 'size' missing. Using default"}));
}

// Names match in any case ('Swirl', 'CYLINDER'); unknown or non-string names give Constant and
// Box. Position y -300 clamps to -200 and z 5 to 0. Size 0.01 rises to 0.1 and 2000 falls to 1000.
TEST(WindRegionsSection, TypeShapePositionAndSize) {
  struct Case {
    const char* region;
    msg::WindFieldType type;
    msg::RegionShape shape;
    Eigen::Vector3d position;
    Eigen::Vector3d size;
    Lines warnings;
  };
  const std::vector<Case> cases = {
      {R"({"type": "Swirl", "shape": "CYLINDER", "position": [10, -300, 5], "size": [0.01, 2000, 5]})",
       msg::WindFieldType::Swirl, msg::RegionShape::Cylinder, {10.0, -200.0, 0.0}, {0.1, 1000.0, 5.0}, {}},
      {R"({"type": "hurricane", "shape": "cone", "position": [1, 2, -3], "size": [1, 2, 3]})",
       msg::WindFieldType::Constant,
       msg::RegionShape::Box,
       {1.0, 2.0, -3.0},
       {1.0, 2.0, 3.0},
       {"Config key 'type' wrong type/value. Configuration error: Wind field type configuration parameter hurricane "
        "not recognized Using default: constant",
        "Config key 'shape' wrong type/value. Configuration error: Region shape configuration parameter cone not "
        "recognized Using default: box"}},
      {R"({"type": 1, "shape": "combo", "position": [1, 2, -3], "size": [1, 2, 3]})",
       msg::WindFieldType::Constant,
       msg::RegionShape::Box,
       {1.0, 2.0, -3.0},
       {1.0, 2.0, 3.0},
       {"Config key 'type' wrong type/value. [json.exception.type_error.302] type must be string, but is number "
        "Using default: constant",
        "Config key 'shape' wrong type/value. Configuration error: Region shape configuration parameter combo not "
        "recognized Using default: box"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.region);
    testing::SectionLog log;
    // Each case becomes the single element of the regions array.
    const auto regions = readWindRegions(json::parse(std::string(R"({"wind_regions": [)") + c.region + "]}"));
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].type, c.type);
    EXPECT_EQ(regions[0].shape, c.shape);
    EXPECT_EQ(regions[0].position, c.position);
    EXPECT_EQ(regions[0].size, c.size);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

// Inside params each key uses its own default (gradient_base_speed 0, gusty_direction (1, 0, 0))
// rather than the WindRegion{} values. constant_wind [-1, 5, 2000] clamps per axis to (0, 5,
// 1000). The scalar gusty_frequency -0.1 is rejected and set to 0, while swirl_strength -1000 is
// accepted as it stands.
TEST(WindRegionsSection, ParamsObjectUsesKeyDefaultsNotParamsDefaults) {
  testing::SectionLog log;
  const auto regions = readWindRegions(json::parse(
      R"({"wind_regions": [{"type": "gusty", "shape": "box", "position": [0, 0, 0], "size": [1, 1, 1],
          "params": {"constant_wind": [-1, 5, 2000], "gusty_frequency": -0.1, "swirl_strength": -1000}}]})"));
  ASSERT_EQ(regions.size(), 1u);
  const WindRegion& r = regions[0];
  EXPECT_EQ(r.constant_wind, Eigen::Vector3d(0.0, 5.0, 1000.0));
  EXPECT_EQ(r.gusty_frequency, 0.0);
  EXPECT_EQ(r.swirl_strength, -1000.0);
  EXPECT_EQ(r.gradient_base_speed, 0.0);  // key default
  EXPECT_EQ(r.turbulent_scale_y, 0.0);
  EXPECT_EQ(r.gusty_direction, Eigen::Vector3d(1.0, 0.0, 0.0));
  const Lines lines = log.lines();
  ASSERT_EQ(lines.size(), 15u);  // fourteen missing keys and the frequency out of range
  // Lines follow the reader's key order: the frequency warning comes fifth and the gusty_direction
  // one sixth.
  EXPECT_EQ(lines[0], "Config key 'gradient_base_speed' missing. Using default: 0");
  EXPECT_EQ(lines[4], "Config key 'gusty_frequency' out of range (0..1000000). Got: -0.1. Using default: 0");
  EXPECT_EQ(lines[5], "Config key 'gusty_direction' missing. Using default");
}

// Components are clamped first and the vector is then scaled to unit length; [3, 4, 0] has length
// 5 and gives (0.6, 0.8, 0). A zero vector cannot be scaled, so (1, 0, 0) is used and a warning of
// its own is logged.
TEST(WindRegionsSection, GustyDirectionIsNormalised) {
  struct Case {
    const char* direction;
    Eigen::Vector3d expected;
    bool zeroWarning;
  };
  const std::vector<Case> cases = {
      {"[3, 4, 0]", {0.6, 0.8, 0.0}, false},
      {"[0, 0, 0]", {1.0, 0.0, 0.0}, true},
      {"[-1, -2, -3]", Eigen::Vector3d(-1.0, -2.0, -3.0).normalized(), false},
      {"[0, 0.6, -0.8]", {0.0, 0.6, -0.8}, false},
      {"[-2000, 0, 0]", {-1.0, 0.0, 0.0}, false},  // each component within ±1000 first
      {"[1, 0.5, 0]", {0.8944271909999159, 0.4472135954999579, 0.0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    json region = {{"type", "gusty"}, {"shape", "box"}, {"position", {0, 0, 0}}, {"size", {1, 1, 1}}};
    region["params"] = json::object();
    region["params"]["gusty_direction"] = json::parse(c.direction);
    testing::SectionLog log;
    const auto regions = readWindRegions(json{{"wind_regions", json::array({region})}});
    ASSERT_EQ(regions.size(), 1u);
    // Compared by distance within 1e-15, since normalising rounds the components.
    EXPECT_NEAR((regions[0].gusty_direction - c.expected).norm(), 0.0, 1e-15);
    const Lines lines = log.lines();
    const bool warned = std::find(lines.begin(), lines.end(), "Gusty Direction read zeroed vector. Using default") !=
                        lines.end();
    EXPECT_EQ(warned, c.zeroWarning);
  }
}

// writeWindRegions writes lowercase names and all 17 params keys, so reading the document back
// logs nothing. Equality is checked only from the second write on, after directions such as (7, 1,
// 3) have been normalised.
TEST(WindRegionsSection, RegionsReadFromAFileSurviveRepeatedWriteAndRead) {
  std::vector<WindRegion> regions(3);
  regions[0].type = msg::WindFieldType::Turbulent;
  regions[0].shape = msg::RegionShape::Sphere;
  regions[0].position = Eigen::Vector3d(10.0, -20.0, -5.0);
  regions[0].gusty_direction = Eigen::Vector3d(0.3, 0.7, 0.2);
  regions[1].type = msg::WindFieldType::Combo;
  regions[1].gusty_direction = Eigen::Vector3d(7.0, 1.0, 3.0);
  regions[2].gusty_direction = Eigen::Vector3d(1.0, 1.0, 1.0);
  json doc;
  writeWindRegions(doc, regions);
  EXPECT_EQ(doc["wind_regions"][0]["type"], "turbulent");
  EXPECT_EQ(doc["wind_regions"][0]["shape"], "sphere");
  EXPECT_EQ(doc["wind_regions"][0]["params"].size(), 17u);
  // The first load normalises the gust directions; from then on the list is stable.
  testing::SectionLog log;
  std::vector<WindRegion> loaded = readWindRegions(json::parse(doc.dump()));
  ASSERT_EQ(loaded.size(), 3u);
  for (int cycle = 0; cycle < 4; ++cycle) {
    json again;
    writeWindRegions(again, loaded);
    const std::vector<WindRegion> next = readWindRegions(json::parse(again.dump()));
    EXPECT_EQ(next, loaded);
    loaded = next;
  }
  EXPECT_TRUE(log.lines().empty());
}

// A previous non-array value is overwritten, and an empty list is written as [] rather than the
// key being left out.
TEST(WindRegionsSection, EmptyListIsWrittenAsAnEmptyArray) {
  json doc = json::parse(R"({"wind_regions": {"old": 1}})");
  writeWindRegions(doc, {});
  EXPECT_EQ(doc["wind_regions"], json::array());
}

}  // namespace
}  // namespace aerovant
