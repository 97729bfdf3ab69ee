#pragma once

#include <nlohmann/json.hpp>

#include "msg/params/estimator_params.hpp"

namespace aerovant {

// Height every initial estimate and initial state is pinned to: -0.03 m as a float, widened.
inline constexpr double kGroundOffsetZ = static_cast<double>(-0.03f);

// "estimator" section with its own sensors object. Absent: the section defaults, silently.
// initial_position_estimate z is always kGroundOffsetZ when the section is present;
// initial_uncertainty indices 6..11 are degrees in the file, radians in memory (never warns).
EstimatorParams readEstimator(const nlohmann::json& document);
void writeEstimator(nlohmann::json& document, const EstimatorParams& estimator);

}  // namespace aerovant
