/*
 * Adapts whichever state topic was chosen at construction into one position, velocity and
 * orientation callback. Guidance nodes therefore handle both sources the same way.
 */
#include "flight/state_source.hpp"

#include <utility>

#include <spdlog/spdlog.h>

namespace aerovant::sim {

StateSource::StateSource(RuntimeContext& context, const Node* owner, bool useRealState)
    : owner_(owner),
      useRealState_(useRealState),
      estimate_(context, owner, TopicKey::StateEstimate),
      truth_(context, owner, TopicKey::DroneState) {}

void StateSource::subscribe(Callback callback, Announce announce) {
  // The callback is moved into exactly one of the two lambdas. The other subscriber is never
  // subscribed, although unsubscribe() still calls it.
  if (!useRealState_) {
    estimate_.subscribe(
        [callback = std::move(callback)](const Message<msg::StateEstimate>& m) {
          const auto& s = m.get();
          callback(s.position, s.velocity, s.orientation);
        },
        {}, false);
    return;
  }
  // Announce has an effect only on this path; the estimate path never warns.
  if (announce == Announce::WarnOnTrueState) {
    spdlog::warn("[{}] Using drone's true state instead of estimated state.", owner_->name());
  }
  truth_.subscribe(
      [callback = std::move(callback)](const Message<msg::DroneState>& m) {
        const auto& s = m.get();
        callback(s.position, s.velocity, s.orientation);
      },
      {}, false);
}

void StateSource::unsubscribe() {
  truth_.unsubscribe();
  estimate_.unsubscribe();
}

}  // namespace aerovant::sim
