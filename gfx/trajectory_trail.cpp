// The renderer's trajectories: points appended during a live run, rebuilt from a recorded run's
// history for replay, and the flown part shown while it plays.

#include <cstdint>

#include "gfx/drone_renderer.hpp"

namespace aerovant::gfx {

namespace {

// k counts from the ring's tail: with capacity 1000, tail 900 and k 150, slot 50 is read.
glm::vec3 sampleOf(const session::Vec3Rings& channels, std::uint64_t k) {
  glm::vec3 point{0.0F};
  for (int axis = 0; axis < 3; ++axis) {
    const session::FloatRing& ring = channels[static_cast<std::size_t>(axis)];
    point[axis] = ring.values[(k + ring.tail) % ring.capacity];
  }
  return point;
}

bool hasStorage(const session::Vec3Rings& channels) {
  for (const session::FloatRing& ring : channels) {
    // A zero capacity would make sampleOf divide by zero, and a shorter buffer would be indexed
    // past its end.
    if (ring.capacity == 0 || ring.values.size() < ring.capacity) return false;
  }
  return true;
}

}  // namespace

void DroneRenderer::uploadTrajectories() {
  for (TrajectoryRecord& record : trajectories_) {
    record.mesh->update(record.trail.line);
  }
}

void DroneRenderer::appendTrajectoryPoints(const glm::vec3& truePosition, const glm::vec3& estimatePosition,
                                           const glm::vec3& setpointPosition) {
  // Trajectory 0 holds the true position, 1 the estimate and 2 the setpoint.
  trajectories_[0].trail.append(truePosition);
  trajectories_[1].trail.append(estimatePosition);
  trajectories_[2].trail.append(setpointPosition);
  // The meshes are refreshed on every append, so a live run shows each point as soon as it
  // arrives.
  uploadTrajectories();
}

void DroneRenderer::setTrajectoryDrawCount(std::uint64_t count) {
  for (TrajectoryRecord& record : trajectories_) {
    record.drawCount = count;
    // From here on, draw splits each line at the count until reset clears partial.
    record.partial = true;
  }
}

void DroneRenderer::loadTrajectoriesFromHistory(const session::TelemetryHistory& history, std::uint64_t samples,
                                                double samplePeriod, double step) {
  clearTrajectories();
  // Subtracting 1e-6 keeps t below the final sample time, so k stays below samples.
  const double span = static_cast<double>(samples) * samplePeriod - 1e-6;
  // A history without storage has nothing to read, and a step that does not advance never ends.
  const bool readable =
      hasStorage(history.truePosition) && hasStorage(history.estimatePosition) && hasStorage(history.setpointPosition);
  if (span > 0.0 && step > 0.0 && readable) {
    // This equals 1 / samplePeriod, and k is t times it, truncated. Example: 100 samples at 0.01 s
    // with a step of 0.05 give t = 0, 0.05, ... up to about 0.95. That makes about twenty points
    // per trajectory, one about every fifth sample.
    const double samplesPerSecond = static_cast<double>(samples) / (samplePeriod * static_cast<double>(samples));
    for (double t = 0.0; t < span; t += step) {
      const auto k = static_cast<std::uint64_t>(samplesPerSecond * t);
      trajectories_[0].trail.append(sampleOf(history.truePosition, k));
      trajectories_[1].trail.append(sampleOf(history.estimatePosition, k));
      trajectories_[2].trail.append(sampleOf(history.setpointPosition, k));
    }
  }
  uploadTrajectories();
}

}  // namespace aerovant::gfx
