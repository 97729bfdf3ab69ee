#pragma once

#include <array>
#include <cstdint>
#include <random>

#include <Eigen/Core>

namespace aerovant {

// Engine shared by every sensor noise source: plain MT19937 seeded with one 32-bit value.
using NoiseEngine = std::mt19937;

// (sensor_seed + offset) reduced modulo 2^32; negative seeds wrap the same way.
std::uint32_t noiseSeed(std::int64_t sensorSeed, std::int64_t offset);

// Uniform double in [0, 1) from two successive 32-bit outputs (a first, b second).
double uniformFromEngine(NoiseEngine& engine);

// Gaussian deviates by Marsaglia's polar method, caching the second deviate of each pair.
// Written out here rather than taken from <random> so the streams do not depend on the
// standard library in use: the same seed must give the same samples everywhere.
class NormalDistribution {
 public:
  NormalDistribution() = default;
  NormalDistribution(double mean, double stddev) : mean_(mean), stddev_(stddev) {}

  double operator()(NoiseEngine& engine);

  // Changes the parameters only: a cached deviate survives and is scaled by the new values.
  void setParameters(double mean, double stddev) {
    mean_ = mean;
    stddev_ = stddev;
  }
  double mean() const { return mean_; }
  double stddev() const { return stddev_; }

 private:
  double mean_ = 0.0;
  double stddev_ = 1.0;
  double cached_ = 0.0;
  bool hasCached_ = false;
};

// One Gaussian source with its own engine.
class NoiseGenerator {
 public:
  NoiseGenerator(std::uint32_t seed, double stddev) : engine_(seed), distribution_(0.0, stddev) {}

  double sample() { return distribution_(engine_); }

  // Three deviates filled z first, then y, then x.
  Eigen::Vector3d sample3() {
    Eigen::Vector3d v;
    v.z() = sample();
    v.y() = sample();
    v.x() = sample();
    return v;
  }

 private:
  NoiseEngine engine_;
  NormalDistribution distribution_;
};

// Three-axis source: one distribution per axis, one engine shared by the three.
class Enh3NoiseGenerator {
 public:
  Enh3NoiseGenerator(std::uint32_t seed, const Eigen::Vector3d& stddevs);

  // Deviates drawn z, then y, then x.
  Eigen::Vector3d sample();

  // New standard deviation for one axis; throws LogicError for an axis above 2.
  void update(std::uint8_t axis, double stddev);

  double stddev(std::size_t axis) const { return distributions_.at(axis).stddev(); }

 private:
  NoiseEngine engine_;
  std::array<NormalDistribution, 3> distributions_;
};

}  // namespace aerovant
