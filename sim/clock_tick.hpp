#pragma once

#include "core/publisher.hpp"
#include "core/thread_pool.hpp"

namespace aerovant::sim {

// Publishes one tick of the simulation clock. With a pool as without one the steps of the tick
// run one after the other, in slot order, each with everything it publishes in turn: a pooled
// step runs on a worker while the clock waits for it. So every step sees what the steps before
// it in the tick made, every step of the tick has ended when this returns (the clock never
// runs ahead of its steps), and a run flies the same with a pool or without, however busy the
// machine is.
inline void publishTick(const Publisher<long long>& simTime, long long simTimeUs) {
  const concurrency::TickInTurn inTurn;
  simTime.publish(Message<long long>(simTimeUs));
}

}  // namespace aerovant::sim
