#pragma once

#include <cstdint>
#include <functional>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "core/node.hpp"
#include "core/runtime_context.hpp"
#include "core/subscriber.hpp"
#include "msg/drone_state.hpp"
#include "msg/state_estimate.hpp"

namespace aerovant::sim {

// The vehicle state a guidance node flies on: the estimate, or the true state of the dynamics
// when use_real_state asks for it. Both handles exist; only the chosen one is ever subscribed.
class StateSource {
 public:
  using Callback = std::function<void(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity,
                                      const Eigen::Quaterniond& orientation)>;
  // Whether choosing the true state is announced with a warning under the owner's name.
  enum class Announce : std::uint8_t { Silent, WarnOnTrueState };

  StateSource(RuntimeContext& context, const Node* owner, bool useRealState);

  // Pooled like the node's other subscriptions (synchronous flag false), no filter.
  void subscribe(Callback callback, Announce announce);
  // True state first, then the estimate: the reverse of their declaration.
  void unsubscribe();

  bool usesTrueState() const { return useRealState_; }

 private:
  const Node* owner_;
  const bool useRealState_;
  Subscriber<msg::StateEstimate> estimate_;
  Subscriber<msg::DroneState> truth_;
};

}  // namespace aerovant::sim
