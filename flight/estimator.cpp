/*
 * Base of the estimator nodes. It subscribes to the GPS, IMU, barometer and magnetometer topics
 * and runs the derived class's handler on the shared estimate under estimateMutex_. After each
 * record it publishes a copy of the estimate. Derived classes call startInputs once their own
 * state is ready, and stopInputs before their members are destroyed.
 */
#include "flight/estimator.hpp"

#include <type_traits>

#include <spdlog/spdlog.h>

#include "core/message.hpp"
#include "core/topic_key.hpp"

namespace aerovant {

template <typename Record, typename Operation>
void Estimator::subscribeTo(Subscriber<Record>& subscriber, Operation operation) {
  subscriber.subscribe([this, operation](const Message<Record>& message) {
    if constexpr (std::is_same_v<Record, msg::ImuData>) {
      spdlog::trace("[{}] On IMU Propagation, on lock acquisition.", name());
    }
    {
      std::lock_guard lock(estimateMutex_);
      (this->*operation)(message.get());
    }
    publishEstimate();
  });
}

// The subscribers are built but not yet subscribed, since the callbacks call virtual handlers.
Estimator::Estimator(RuntimeContext& context, NodeType type)
    : Node(context, type),
      gpsSubscriber_(context, this, TopicKey::GpsData),
      imuSubscriber_(context, this, TopicKey::ImuData),
      barometerSubscriber_(context, this, TopicKey::BarometerData),
      magnetometerSubscriber_(context, this, TopicKey::MagnetometerData),
      publisher_(context, this, TopicKey::StateEstimate) {}

void Estimator::startInputs() {
  subscribeTo(gpsSubscriber_, &Estimator::updateGps);
  subscribeTo(imuSubscriber_, &Estimator::propagate);
  subscribeTo(barometerSubscriber_, &Estimator::updateBarometer);
  subscribeTo(magnetometerSubscriber_, &Estimator::updateMagnetometer);
}

Estimator::~Estimator() { stopInputs(); }

void Estimator::stopInputs() {
  // Unsubscribes in the reverse order of startInputs.
  magnetometerSubscriber_.unsubscribe();
  barometerSubscriber_.unsubscribe();
  imuSubscriber_.unsubscribe();
  gpsSubscriber_.unsubscribe();
}

msg::StateEstimate Estimator::currentEstimate() const {
  std::lock_guard lock(estimateMutex_);
  return estimate;
}

// Publishes a copy taken under the lock.
void Estimator::publishEstimate() { publisher_.publish(Message<msg::StateEstimate>(currentEstimate())); }

}  // namespace aerovant
