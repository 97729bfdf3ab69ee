// Cost of publishing against a direct std::function call in the same binary (synchronous
// to 1 and 16 subscribers, pooled throughput with 1, 2 and 4 workers), and of trace lines
// while trace is off.
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "core/logging.hpp"
#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/runtime_context.hpp"
#include "core/subscriber.hpp"

namespace {

using aerovant::Message;
using aerovant::NodeType;
using aerovant::Publisher;
using aerovant::RuntimeContext;
using aerovant::Subscriber;
using aerovant::TopicKey;

// Sixteen doubles, 128 bytes, so a message carries more than the single long long of the other
// benchmarks.
struct Record {
  double values[16]{};
};

struct Fixture {
  // The body runs after context and node are built, so the warn level quiets the measured
  // publishing, not their construction.
  Fixture() { spdlog::set_level(spdlog::level::warn); }
  RuntimeContext context{"/nonexistent-aerovant-root"};
  aerovant::Node node{context, NodeType::Main};
};

// Baseline: the same callback shape called directly, with no publisher in between; DoNotOptimize
// on the captured sink keeps the addition from being dropped.
void BM_DirectStdFunctionCall(benchmark::State& state) {
  long long sink = 0;
  std::function<void(const Message<long long>&)> callback = [&sink](const Message<long long>& m) {
    sink += m.payload;
  };
  const Message<long long> message(1);
  for (auto _ : state) {
    callback(message);
    benchmark::DoNotOptimize(sink);
  }
}
BENCHMARK(BM_DirectStdFunctionCall);

void BM_PublishSync(benchmark::State& state) {
  Fixture fixture;
  Publisher<long long> publisher(fixture.context, &fixture.node, TopicKey::SimTime);
  // Held by pointer, so growing the vector never moves a subscriber that is already subscribed.
  std::vector<std::unique_ptr<Subscriber<long long>>> subscribers;
  long long sink = 0;
  for (int i = 0; i < state.range(0); ++i) {
    subscribers.push_back(std::make_unique<Subscriber<long long>>(fixture.context, &fixture.node, TopicKey::SimTime));
    subscribers.back()->subscribeSync([&sink](const Message<long long>& m) { sink += m.payload; });
  }
  const Message<long long> message(1);
  for (auto _ : state) {
    publisher.publish(message);
    benchmark::DoNotOptimize(sink);
  }
  // Items count deliveries: with 16 subscribers and 1000 iterations that is 16000 items.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PublishSync)->Arg(1)->Arg(16);

void BM_MakeAndPublishRecordSync(benchmark::State& state) {
  Fixture fixture;
  Publisher<Record> publisher(fixture.context, &fixture.node, TopicKey::DroneState);
  Subscriber<Record> subscriber(fixture.context, &fixture.node, TopicKey::DroneState);
  double sink = 0;
  subscriber.subscribeSync([&sink](const Message<Record>& m) { sink += m.get().values[0]; });
  Record record;
  for (auto _ : state) {
    // The message is built inside the loop, so the time includes making a Message from the
    // 128-byte record on each publish.
    publisher.publish(Message<Record>(record));
    benchmark::DoNotOptimize(sink);
  }
}
BENCHMARK(BM_MakeAndPublishRecordSync);

void BM_PooledPublishThroughput(benchmark::State& state) {
  Fixture fixture;
  fixture.context.InitializeThreadPool(static_cast<std::uint64_t>(state.range(0)), 8192, "bench_pool");
  Publisher<long long> publisher(fixture.context, &fixture.node, TopicKey::SimTime);
  Subscriber<long long> subscriber(fixture.context, &fixture.node, TopicKey::SimTime);
  std::atomic<long long> delivered{0};
  // Asynchronous subscription, so delivery runs on pool workers and the counter must be atomic.
  subscriber.subscribe([&delivered](const Message<long long>&) { delivered.fetch_add(1, std::memory_order_relaxed); });
  long long published = 0;
  for (auto _ : state) {
    publisher.publish(Message<long long>(published));
    ++published;
  }
  // This wait comes after the timed loop, so it is not measured; it lets every pooled delivery
  // finish before the pool shuts down and before the captured counter goes out of scope.
  while (delivered.load() < published) {
    std::this_thread::yield();
  }
  fixture.context.shutdownThreadPool();
  state.SetItemsProcessed(published);
}
// Real time is needed because the work runs on worker threads that the main thread's CPU time
// would not include.
BENCHMARK(BM_PooledPublishThroughput)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();

// spdlog's own trace call while trace is off: what an unguarded trace line costs.
void BM_TraceLineWhileTraceIsOff(benchmark::State& state) {
  // Set here because this benchmark builds no Fixture.
  spdlog::set_level(spdlog::level::warn);
  const std::string owner = "Controller";
  const std::string topic = "SetPoint";
  std::uint64_t id = 0;
  for (auto _ : state) {
    spdlog::trace("[{}] [Publisher {}] Publishing message id {}", owner, topic, id++);
  }
}
BENCHMARK(BM_TraceLineWhileTraceIsOff);

// The same line behind the level check that the message path uses.
void BM_GuardedTraceLineWhileTraceIsOff(benchmark::State& state) {
  spdlog::set_level(spdlog::level::warn);
  const std::string owner = "Controller";
  const std::string topic = "SetPoint";
  std::uint64_t id = 0;
  for (auto _ : state) {
    if (aerovant::logging::traceEnabled()) {
      spdlog::trace("[{}] [Publisher {}] Publishing message id {}", owner, topic, id);
    }
    // Keeps the increment, which is otherwise unused when the branch is skipped, so both trace
    // loops do the same counting work.
    benchmark::DoNotOptimize(++id);
  }
}
BENCHMARK(BM_GuardedTraceLineWhileTraceIsOff);

}  // namespace
