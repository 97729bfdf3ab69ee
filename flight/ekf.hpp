#pragma once

#include "config/context.hpp"
#include "flight/ekf_filter.hpp"
#include "flight/estimator.hpp"
#include "msg/params/drone_parameters.hpp"
#include "msg/params/estimator_params.hpp"

namespace aerovant::sim {

// The vehicle's error-state Kalman filter node: predicts on every IMU record and corrects on
// GPS, barometer and magnetometer records, with chi-square gates on the innovations.
class Ekf : public Estimator {
 public:
  explicit Ekf(Context& context,
               EkfFilter::PartialCorrection partialCorrection = EkfFilter::PartialCorrection::ZeroedGain);
  ~Ekf() override;

  // The filter's noise model as built from the estimator section and the drone's body height.
  static EkfFilter::Settings settingsFrom(const EstimatorParams& params, const msg::DroneParameters& drone);
  // The estimate before any record: configured position, identity attitude, initial covariance.
  static msg::StateEstimate initialEstimate(const EstimatorParams& params);

  EkfFilter::Rejections rejections() const;
  int gpsResets() const;

  // Answers the end-of-run report only when the filter re-initialised its position and
  // velocity during the run: how often, and when and by how much for the first of them.
  void summarize() override;

 protected:
  void propagate(const msg::ImuData& imu) override;
  void updateGps(const msg::GpsData& gps) override;
  void updateBarometer(const msg::BarometerData& baro) override;
  void updateMagnetometer(const msg::MagnetometerData& mag) override;

 private:
  msg::DroneParameters droneParams_;
  EstimatorParams params_;
  EkfFilter filter_;
};

}  // namespace aerovant::sim
