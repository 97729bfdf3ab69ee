#pragma once

#include <mutex>

#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/runtime_context.hpp"
#include "core/subscriber.hpp"
#include "msg/barometer_data.hpp"
#include "msg/gps_data.hpp"
#include "msg/imu_data.hpp"
#include "msg/magnetometer_data.hpp"
#include "msg/state_estimate.hpp"

namespace aerovant {

// Base of the state estimators: hands every sensor record to the concrete estimator and
// publishes the estimate after each, whether the operation changed it or not.
//
// The four operations run with estimateMutex_ held (the base takes it around each call), and
// the estimate is copied for publishing under the same mutex, so with a pool an operation on
// one worker never mixes into the copy another worker publishes.
class Estimator : public Node {
 public:
  Estimator(RuntimeContext& context, NodeType type);
  ~Estimator() override;

  // A consistent copy of the current estimate.
  msg::StateEstimate currentEstimate() const;

 protected:
  // Called with estimateMutex_ held.
  virtual void propagate(const msg::ImuData& imu) = 0;
  virtual void updateGps(const msg::GpsData& gps) = 0;
  virtual void updateBarometer(const msg::BarometerData& baro) = 0;
  virtual void updateMagnetometer(const msg::MagnetometerData& mag) = 0;

  // Publishes a copy of the estimate taken under the mutex.
  void publishEstimate();

  // Subscribes GpsData, ImuData, BarometerData and MagnetometerData in this order; the derived
  // constructor calls it last, once the estimate and the filter are set up.
  void startInputs();

  // Unsubscribes the four sensor topics; the derived destructor calls it first so that no
  // callback reaches a half-destroyed estimator.
  void stopInputs();

  mutable std::mutex estimateMutex_;
  msg::StateEstimate estimate;

 private:
  template <typename Record, typename Operation>
  void subscribeTo(Subscriber<Record>& subscriber, Operation operation);

  Subscriber<msg::GpsData> gpsSubscriber_;
  Subscriber<msg::ImuData> imuSubscriber_;
  Subscriber<msg::BarometerData> barometerSubscriber_;
  Subscriber<msg::MagnetometerData> magnetometerSubscriber_;
  Publisher<msg::StateEstimate> publisher_;
};

}  // namespace aerovant
