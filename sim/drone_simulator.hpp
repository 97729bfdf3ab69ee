#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/sim_report.hpp"
#include "core/subscriber.hpp"
#include "msg/enums.hpp"
#include "msg/node_request.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

class Environment;

enum class SimulationState : std::uint8_t { NotStarted = 0, Paused = 1, Running = 2, Stopped = 3 };

enum class SimulatorCommand : std::uint8_t { None = 0, Pause = 1, Resume = 2, Stop = 3 };

// The simulation clock and the owner of one run: builds the node set, publishes
// SimTime at a common step paced against the wall clock, takes pause, resume and
// stop between ticks, then collects the end-of-run reports and deletes its nodes.
// pause, resume, stop and setSpeed may be called from any thread while run loops.
class DroneSimulator : private Node {
 public:
  using NodeList = std::vector<std::unique_ptr<Node>>;
  // Builds the run's nodes, appending each one right after its construction so
  // that the nodes built before a failing constructor are still deleted.
  using NodeBuilder = std::function<void(Context&, const Environment*, NodeList&)>;

  explicit DroneSimulator(Context& context);
  ~DroneSimulator() override;

  // Null is allowed: the dynamics then flies without wind.
  void setEnvironment(const Environment* environment) noexcept { environment_ = environment; }
  // Replaces the standard node set (tests drive the clock with their own nodes).
  void setNodeBuilder(NodeBuilder builder) { nodeBuilder_ = std::move(builder); }

  // The whole run on the calling thread; returns when the run has ended.
  void run();

  void pause();
  void resume();
  // reason 0: the user's stop (user_terminated); 1: the application closing (aborted_externally).
  void stop(int reason);
  // Accepts 0.1..2.0 (with a small tolerance); otherwise keeps the factor and returns false.
  bool setSpeed(float speed) noexcept;
  float getSpeed() const noexcept { return speed_.load(); }

  SimulationState getState() const noexcept { return state_.load(); }
  // Complete once getState() reads Stopped.
  msg::SimulationEndStatus getEndStatus() const noexcept { return endStatus_.load(); }
  std::int64_t getFinalSimTime() const noexcept { return finalSimTimeUs_.load(); }
  const nlohmann::json& getReport() const noexcept { return report_; }
  // True when the recorder of the run could not write all its files in full (each one is
  // named at error level). Final once run() has returned: the files close after Stopped.
  bool recordingFailed() const noexcept { return recordingFailed_.load(); }
  // Those files. Read it only once run() has returned.
  const std::vector<std::filesystem::path>& incompleteRecordings() const noexcept { return incompleteRecordings_; }
  // True when the vehicle's true state stopped being finite during the run (the dynamics then
  // stopped it): the run has no valid results.
  bool plantDiverged() const noexcept { return plantDiverged_.load(); }
  // The common step of the last run (0 before one has started).
  std::int32_t getTimeStepUs() const noexcept { return stepUs_.load(); }

  using Node::name;

  // The seventeen simulation nodes in their fixed order.
  static void buildStandardNodes(Context& context, const Environment* environment, NodeList& nodes);

 private:
  void onNodeRequest(const Message<NodeRequest>& message);
  std::int32_t computeTimeStep() const;
  void pacedLoop(std::int32_t stepUs);
  bool checkExternalCommand(bool& pauseTaken);
  bool checkNodeRequest();
  bool waitWhilePaused();
  void postProcessing();
  void onSimulationStop();
  void deleteNodes() noexcept;
  void notePlantDivergence() noexcept;
  // Writes a command unless a stop is already waiting, so a stop is never overwritten.
  void postCommand(SimulatorCommand command);

  Context* context_;
  NodeList nodes_;
  const Environment* environment_{nullptr};
  std::atomic<SimulationState> state_{SimulationState::NotStarted};
  std::atomic<std::int64_t> finalSimTimeUs_{0};
  std::atomic<SimulatorCommand> command_{SimulatorCommand::None};
  std::atomic<std::uint8_t> pendingRequest_{0};
  std::atomic<msg::SimulationEndStatus> endStatus_{msg::SimulationEndStatus::Unknown};
  nlohmann::json report_;
  std::atomic<float> speed_{1.0F};
  std::atomic<std::int32_t> stepUs_{0};
  std::atomic<bool> recordingFailed_{false};
  std::vector<std::filesystem::path> incompleteRecordings_;
  std::atomic<bool> plantDiverged_{false};
  NodeBuilder nodeBuilder_;

  Subscriber<NodeRequest> nodeRequestSubscriber_;
  Subscriber<SimReportCmd> reportCollector_;
  Publisher<SimReportCmd> requestPublisher_;
  Publisher<long long> simTimePublisher_;

  std::mutex pauseMutex_;
  std::condition_variable pauseCondition_;
};

}  // namespace aerovant::sim
