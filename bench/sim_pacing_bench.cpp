// Pacing fidelity of the simulation clock: a paced run of 20 simulated seconds at speed
// factors 1.0 and 2.0, with the clock alone and with the whole node set (recorder included).
// Counters: sim_over_wall, simulated time over the wall time between the first tick and
// the tick that ends the run; error_pct, its departure from the speed factor in percent;
// cpu_pct, processor time of the whole process (every thread) over that wall time, in percent
// of one core; clock_thread_cpu_pct, the same for the thread that runs the clock alone;
// stalled_pct, the share of that wall time spent in gaps of more than 5 ms between two ticks,
// which a paced clock never waits (the machine did not run it): on a loaded machine the pacing
// error comes from there.
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "config/context.hpp"
#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "msg/node_request.hpp"
#include "sim/drone_simulator.hpp"
#include "sim/environment.hpp"
#include "sim/headless_run.hpp"

#include "bench/scratch_root.hpp"

namespace {

namespace fs = std::filesystem;
using namespace aerovant;
using Clock = std::chrono::steady_clock;

constexpr long long kRunUs = 20'000'000;
constexpr auto kStallGap = std::chrono::milliseconds(5);

using bench::ScratchRoot;

double cpuSeconds(clockid_t clock) {
  timespec ts{};
  ::clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Span {
  Clock::time_point first;
  Clock::time_point last;
  long long lastUs = 0;
  double processCpuS = 0.0;  // at the first tick, then the difference at the last
  double threadCpuS = 0.0;
  Clock::time_point previousTick;
  Clock::duration stalled{};
};

// Notes the wall time of the first tick and asks for the stop once kRunUs have been simulated.
class StopAfter : public Node {
 public:
  StopAfter(Context& context, Span& span)
      : Node(context, NodeType::Main, "Pacing"),
        span_(&span),
        tick_(context, this, TopicKey::SimTime),
        request_(context, this, TopicKey::NodeRequest) {
    tick_.subscribeSync([this](const Message<long long>& m) {
      const long long t = m.get();
      const Clock::time_point now = Clock::now();
      if (t > 0 && span_->lastUs == 0 && now - span_->previousTick > kStallGap) {
        span_->stalled += now - span_->previousTick;
      }
      span_->previousTick = now;
      if (t == 0) {
        span_->first = now;
        span_->processCpuS = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        span_->threadCpuS = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
      }
      if (t >= kRunUs && span_->lastUs == 0) {
        span_->last = now;
        span_->lastUs = t;
        span_->processCpuS = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - span_->processCpuS;
        span_->threadCpuS = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - span_->threadCpuS;
        request_.publish(Message<sim::NodeRequest>(sim::NodeRequest::Stop));
      }
    });
  }
  ~StopAfter() override { tick_.unsubscribe(); }

 private:
  Span* span_;
  Subscriber<long long> tick_;
  Publisher<sim::NodeRequest> request_;
};

// Arguments: speed factor in tenths; 1 to fly the whole node set, 0 for the clock alone.
void BM_PacedRun(benchmark::State& state) {
  const float speed = static_cast<float>(state.range(0)) / 10.0F;
  const bool withNodes = state.range(1) != 0;
  double ratio = 0.0;
  double cpuPct = 0.0;
  double clockCpuPct = 0.0;
  double stalledPct = 0.0;
  for (auto _ : state) {
    ScratchRoot root;
    Context context(root.path());
    context.config.general().gui_enabled = false;
    sim::HeadlessRun record(context);
    sim::Environment environment(context, context.config);
    sim::DroneSimulator simulator(context);
    simulator.setEnvironment(&environment);
    if (!simulator.setSpeed(speed)) {
      state.SkipWithError("speed factor refused");
      return;
    }
    Span span;
    simulator.setNodeBuilder([&](Context& c, const sim::Environment* e, sim::DroneSimulator::NodeList& nodes) {
      if (withNodes) {
        sim::DroneSimulator::buildStandardNodes(c, e, nodes);
      }
      nodes.push_back(std::make_unique<StopAfter>(c, span));
    });
    simulator.run();
    const double wallS = std::chrono::duration<double>(span.last - span.first).count();
    ratio = static_cast<double>(span.lastUs) * 1e-6 / wallS;
    cpuPct = span.processCpuS / wallS * 100.0;
    clockCpuPct = span.threadCpuS / wallS * 100.0;
    stalledPct = std::chrono::duration<double>(span.stalled).count() / wallS * 100.0;
    state.SetIterationTime(wallS);
  }
  state.counters["sim_over_wall"] = ratio;
  state.counters["error_pct"] = (ratio / static_cast<double>(speed) - 1.0) * 100.0;
  state.counters["cpu_pct"] = cpuPct;
  state.counters["clock_thread_cpu_pct"] = clockCpuPct;
  state.counters["stalled_pct"] = stalledPct;
}
BENCHMARK(BM_PacedRun)
    ->ArgNames({"speed_x10", "nodes"})
    ->Args({10, 0})
    ->Args({20, 0})
    ->Args({10, 1})
    ->Args({20, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
