/*
 * Supplies reproducible Gaussian noise: seeds from sensor seeds, uniform doubles built from pairs
 * of MT19937 outputs, and normal deviates by the polar method. Every draw consumes engine outputs
 * in a fixed order, so changing the order or number of calls shifts every later sample.
 */
#include "sim/noise_generator.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "core/exceptions.hpp"

namespace aerovant {

std::uint32_t noiseSeed(std::int64_t sensorSeed, std::int64_t offset) {
  // Unsigned arithmetic wraps modulo 2^64, which reduces correctly modulo 2^32.
  const auto sum = static_cast<std::uint64_t>(sensorSeed) + static_cast<std::uint64_t>(offset);
  return static_cast<std::uint32_t>(sum & 0xFFFFFFFFULL);
}

double uniformFromEngine(NoiseEngine& engine) {
  const double a = static_cast<double>(engine());
  const double b = static_cast<double>(engine());
  // a supplies the low 32 bits and b the high 32 bits; the 64-bit value scaled by 2^-64 can round
  // up to 1.0, hence the clamp below.
  const double u = (a + b * 4294967296.0) * 0x1p-64;
  if (u >= 1.0) {
    return std::nextafter(1.0, 0.0);
  }
  return u;
}

double NormalDistribution::operator()(NoiseEngine& engine) {
  if (hasCached_) {
    hasCached_ = false;
    return mean_ + stddev_ * cached_;
  }
  double u = 0.0;
  double v = 0.0;
  double s = 0.0;
  do {
    u = 2.0 * uniformFromEngine(engine) - 1.0;
    v = 2.0 * uniformFromEngine(engine) - 1.0;
    s = u * u + v * v;
  } while (s > 1.0 || s == 0.0);
  const double m = std::sqrt(-2.0 * std::log(s) / s);
  cached_ = u * m;
  hasCached_ = true;
  return mean_ + stddev_ * v * m;
}

Enh3NoiseGenerator::Enh3NoiseGenerator(std::uint32_t seed, const Eigen::Vector3d& stddevs)
    : engine_(seed),
      distributions_{NormalDistribution(0.0, stddevs.x()), NormalDistribution(0.0, stddevs.y()),
                     NormalDistribution(0.0, stddevs.z())} {}

Eigen::Vector3d Enh3NoiseGenerator::sample() {
  Eigen::Vector3d v;
  // Each axis caches its own second deviate, so a first call draws from the engine for z, y and x
  // in turn, and the next call draws nothing.
  v.z() = distributions_[2](engine_);
  v.y() = distributions_[1](engine_);
  v.x() = distributions_[0](engine_);
  return v;
}

void Enh3NoiseGenerator::update(std::uint8_t axis, double stddev) {
  if (axis > 2) {
    throw exceptions::LogicError("[Enh3NoiseGenerator] Attempted to update invalid index " +
                                 std::to_string(static_cast<unsigned>(axis)));
  }
  distributions_[axis].setParameters(0.0, stddev);
}

}  // namespace aerovant
