/*
 * Tests the noise building blocks. noiseSeed reduces seed plus offset modulo 2^32, and
 * uniformFromEngine builds a double in [0, 1) from two engine outputs. NormalDistribution hands
 * out the second deviate of a pair from a cache, and NoiseGenerator and Enh3NoiseGenerator wrap
 * these for scalar and per-axis draws. Exact tests compare against a reference engine or
 * distribution stepped by hand, while statistical tests check moments and tail fractions over
 * large samples with fixed seeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/exceptions.hpp"
#include "sim/noise_generator.hpp"

namespace aerovant {
namespace {

struct Moments {
  double mean;
  double stddev;
};

// Returns the sample mean and the population standard deviation, sqrt(E[x^2] - mean^2), of n
// draws.
template <typename Draw>
Moments moments(int n, Draw draw) {
  double sum = 0.0;
  double sumSq = 0.0;
  for (int i = 0; i < n; ++i) {
    const double x = draw();
    sum += x;
    sumSq += x * x;
  }
  const double mean = sum / n;
  return {mean, std::sqrt(sumSq / n - mean * mean)};
}

TEST(SensorsNoiseSeed, ReducesModulo2To32) {
  struct Case {
    std::int64_t seed;
    std::int64_t offset;
    std::uint32_t expected;
  };
  // Each expected value is (seed + offset) mod 2^32: 4294967295 + 1 wraps to 0, -1 + 3 gives 2,
  // and -4294967296 + 10 gives 10.
  const std::vector<Case> cases = {
      {42, 0, 42U},
      {42, 31, 73U},
      {4294967295LL, 1, 0U},
      {4294967295LL, 20, 19U},
      {-1, 0, 4294967295U},
      {-1, 3, 2U},
      {-4294967296LL, 10, 10U},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(noiseSeed(c.seed, c.offset), c.expected) << c.seed << " + " << c.offset;
  }
}

TEST(SensorsNoiseUniform, BuildsFromTwoOutputsFirstLow) {
  NoiseEngine engine(7);
  NoiseEngine reference(7);
  const double a = reference();
  const double b = reference();
  const double u = uniformFromEngine(engine);
  // The low output plus the high output times 2^32, divided by 2^64.
  EXPECT_DOUBLE_EQ(u, (a + b * 4294967296.0) / 18446744073709551616.0);
  // Exactly two engine outputs were consumed.
  EXPECT_EQ(engine, reference);
  EXPECT_GE(u, 0.0);
  EXPECT_LT(u, 1.0);
}

TEST(SensorsNoiseNormal, SecondDeviateComesFromCacheWithoutEngineOutput) {
  NoiseEngine engine(1234);
  NormalDistribution normal(0.0, 1.0);
  NoiseEngine before = engine;
  normal(engine);
  // The first deviate uses two uniforms (four outputs) per tried pair.
  int consumed = 0;
  // Steps a copy of the old engine one output at a time until it matches, which counts the outputs
  // the first draw used; the loop is capped at 400.
  while (before != engine && consumed < 400) {
    before();
    ++consumed;
  }
  EXPECT_EQ(before, engine);
  EXPECT_EQ(consumed % 4, 0);
  EXPECT_GE(consumed, 4);
  const NoiseEngine afterFirst = engine;
  normal(engine);
  // The cached second deviate needs no engine output.
  EXPECT_EQ(engine, afterFirst);
}

TEST(SensorsNoiseNormal, MeanAndStddevFollowParameters) {
  struct Case {
    double mean;
    double stddev;
  };
  for (const Case c : {Case{0.0, 1.0}, Case{3.0, 0.5}, Case{-2.0, 4.0}}) {
    NoiseEngine engine(99);
    NormalDistribution normal(c.mean, c.stddev);
    // With 200000 draws and stddev 4, the mean tolerance is 5 * 4 / 447.2, about 0.045.
    const int n = 200000;
    const Moments m = moments(n, [&] { return normal(engine); });
    // Five standard errors of the mean; the spread within 1 %.
    EXPECT_NEAR(m.mean, c.mean, 5.0 * c.stddev / std::sqrt(n));
    EXPECT_NEAR(m.stddev, c.stddev, 0.01 * c.stddev);
  }
}

TEST(SensorsNoiseNormal, TailsAreGaussian) {
  NoiseGenerator noise(5, 1.0);
  const int n = 200000;
  int beyondOne = 0;
  int beyondTwo = 0;
  int beyondThree = 0;
  for (int i = 0; i < n; ++i) {
    const double x = std::abs(noise.sample());
    beyondOne += x > 1.0;
    beyondTwo += x > 2.0;
    beyondThree += x > 3.0;
  }
  // These are the two-sided normal tail fractions beyond 1, 2 and 3 standard deviations.
  EXPECT_NEAR(beyondOne / double(n), 0.3173, 0.005);
  EXPECT_NEAR(beyondTwo / double(n), 0.0455, 0.002);
  EXPECT_NEAR(beyondThree / double(n), 0.0027, 0.0005);
}

TEST(SensorsNoiseNormal, CachedDeviateIsScaledByNewParameters) {
  NoiseEngine engine(3);
  NormalDistribution normal(0.0, 2.0);
  NoiseEngine shadowEngine(3);
  NormalDistribution shadow(0.0, 1.0);
  // With the same seed, the first draw must equal a standard deviate scaled by 2.
  EXPECT_DOUBLE_EQ(normal(engine), 2.0 * shadow(shadowEngine));
  normal.setParameters(0.0, 0.0);
  // This draw takes the cached deviate and scales it by zero.
  EXPECT_EQ(normal(engine), 0.0);
  normal.setParameters(1.0, 5.0);
  const double next = normal(engine);
  // Skips the shadow's cached deviate, the one the zero-stddev draw used up, so both distributions
  // now take the first deviate of the next pair.
  shadow(shadowEngine);
  EXPECT_DOUBLE_EQ(next, 1.0 + 5.0 * shadow(shadowEngine));
}

TEST(SensorsNoiseGenerator, SameSeedSameStreamOtherSeedOtherStream) {
  NoiseGenerator a(noiseSeed(42, 1), 0.3);
  NoiseGenerator b(noiseSeed(42, 1), 0.3);
  NoiseGenerator c(noiseSeed(42, 2), 0.3);
  // Offsets overlap between neighbouring seeds.
  NoiseGenerator d(noiseSeed(43, 0), 0.3);
  int differing = 0;
  for (int i = 0; i < 1000; ++i) {
    const double x = a.sample();
    EXPECT_EQ(x, b.sample());
    // noiseSeed(43, 0) equals noiseSeed(42, 1), so d must match a draw for draw.
    EXPECT_EQ(x, d.sample());
    differing += x != c.sample();
  }
  // Allows at most ten coincidentally equal draws out of 1000.
  EXPECT_GT(differing, 990);
}

TEST(SensorsNoiseGenerator, Sample3FillsZThenYThenX) {
  NoiseGenerator vector(11, 1.0);
  NoiseGenerator scalar(11, 1.0);
  for (int i = 0; i < 10; ++i) {
    const Eigen::Vector3d v = vector.sample3();
    EXPECT_EQ(v.z(), scalar.sample());
    EXPECT_EQ(v.y(), scalar.sample());
    EXPECT_EQ(v.x(), scalar.sample());
  }
}

TEST(SensorsNoiseEnh3, DrawsZThenYThenXFromOneEngine) {
  Enh3NoiseGenerator noise(21, Eigen::Vector3d(1.0, 2.0, 3.0));
  NoiseEngine engine(21);
  // Each axis keeps its own cache, so the expected draws come from three distributions sharing one
  // engine.
  NormalDistribution x(0.0, 1.0);
  NormalDistribution y(0.0, 2.0);
  NormalDistribution z(0.0, 3.0);
  for (int i = 0; i < 10; ++i) {
    const Eigen::Vector3d v = noise.sample();
    EXPECT_EQ(v.z(), z(engine));
    EXPECT_EQ(v.y(), y(engine));
    EXPECT_EQ(v.x(), x(engine));
  }
}

TEST(SensorsNoiseEnh3, PerAxisSpreadFollowsConfiguration) {
  const Eigen::Vector3d sd(0.05, 0.08, 0.12);
  Enh3NoiseGenerator noise(62, sd);
  const int n = 100000;
  Eigen::Vector3d sum = Eigen::Vector3d::Zero();
  Eigen::Vector3d sumSq = Eigen::Vector3d::Zero();
  for (int i = 0; i < n; ++i) {
    const Eigen::Vector3d v = noise.sample();
    sum += v;
    sumSq += v.cwiseProduct(v);
  }
  for (int a = 0; a < 3; ++a) {
    const double mean = sum[a] / n;
    EXPECT_NEAR(mean, 0.0, 5.0 * sd[a] / std::sqrt(n));
    // The 1.5 % tolerance is wider than the 1 % used elsewhere because this sample holds half as
    // many draws.
    EXPECT_NEAR(std::sqrt(sumSq[a] / n - mean * mean), sd[a], 0.015 * sd[a]);
  }
}

TEST(SensorsNoiseEnh3, UpdateChangesOneAxisIncludingItsCachedDeviate) {
  Enh3NoiseGenerator noise(8, Eigen::Vector3d(1.0, 1.0, 1.0));
  noise.sample();  // every axis now holds a cached deviate
  // Axis index 2 is z; its cached deviate is scaled by the new zero as well.
  noise.update(2, 0.0);
  for (int i = 0; i < 5; ++i) {
    const Eigen::Vector3d v = noise.sample();
    EXPECT_EQ(v.z(), 0.0);
    EXPECT_NE(v.x(), 0.0);
    EXPECT_NE(v.y(), 0.0);
  }
  EXPECT_EQ(noise.stddev(2), 0.0);
  EXPECT_EQ(noise.stddev(0), 1.0);
}

TEST(SensorsNoiseEnh3, UpdateRejectsAxisAboveTwo) {
  Enh3NoiseGenerator noise(8, Eigen::Vector3d(1.0, 1.0, 1.0));
  EXPECT_NO_THROW(noise.update(2, 0.5));
  for (const std::uint8_t axis : {std::uint8_t{3}, std::uint8_t{255}}) {
    try {
      // Axes above 2 throw LogicError and leave every stddev unchanged.
      noise.update(axis, 0.1);
      FAIL() << "axis " << int(axis) << " accepted";
    } catch (const exceptions::LogicError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Logic error: [Enh3NoiseGenerator] Attempted to update invalid index " + std::to_string(axis));
    }
  }
  EXPECT_EQ(noise.stddev(0), 1.0);
  EXPECT_EQ(noise.stddev(1), 1.0);
  EXPECT_EQ(noise.stddev(2), 0.5);
}

}  // namespace
}  // namespace aerovant
