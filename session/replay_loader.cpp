#include "session/replay_loader.hpp"

#include <chrono>
#include <exception>
#include <new>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/topic_key.hpp"
#include "recording/recording_format.hpp"
#include "recording/state_reader.hpp"
#include "session/replay_plan.hpp"

namespace aerovant::session {

namespace {

void subtract(Vec3Rings& out, const Vec3Rings& a, const Vec3Rings& b, std::uint64_t slotCount) {
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::uint64_t i = 0; i < slotCount; ++i) out[c].slot(i) = a[c].slot(i) - b[c].slot(i);
  }
}

}  // namespace

void computeDerivedSeries(TelemetryHistory& h, std::uint64_t slotCount) {
  if (slotCount > h.capacity) slotCount = h.capacity;
  subtract(h.trackingError, h.setpointPosition, h.truePosition, slotCount);
  subtract(h.estimatePositionError, h.estimatePosition, h.truePosition, slotCount);
  subtract(h.eulerError, h.estimateEuler, h.trueEuler, slotCount);
  subtract(h.imuRateError, h.imuAngularRate, h.trueAngularVelocity, slotCount);
  subtract(h.gpsPositionError, h.gpsPosition, h.truePosition, slotCount);
  subtract(h.gyroBiasError, h.estimateGyroBias, h.trueGyroBias, slotCount);
  subtract(h.accelBiasError, h.estimateAccelBias, h.trueAccelBias, slotCount);
}

ReplayLoader::~ReplayLoader() { join(); }

Result<void> ReplayLoader::loadReplay(const RunMetadata& run, std::uint64_t runIndex) {
  // A running load keeps its thread and its data; starting another would replace both under it.
  if (getStatus() == ReplayLoadStatus::Loading) {
    spdlog::warn("[ReplayLoader] A replay is still loading; refusing to load {} meanwhile", run.path.string());
    return Result<void>::failure("Another replay is still loading. Please wait until it has finished.");
  }
  join();
  thread_.reset();
  status_.store(ReplayLoadStatus::Loading, std::memory_order_release);

  if (!run.summary) {
    status_.store(ReplayLoadStatus::Failed, std::memory_order_release);
    return Result<void>::failure("Results summary could not be found.");
  }
  const std::int64_t runtimeUs = run.summary->runtime_us;
  const auto plan = planReplay(runtimeUs);
  if (!plan) {
    status_.store(ReplayLoadStatus::Failed, std::memory_order_release);
    return Result<void>::failure(plan.error());
  }
  const std::uint64_t n = plan.value().slotCount;
  const float rate = plan.value().rateHz;
  spdlog::debug("[ReplayLoader] Initializing replay data struct with {} datapoints, at replay rate of {}", n, rate);

  try {
    run_ = std::make_unique<RunMetadata>(run);
    replayData_ = std::make_unique<ReplayData>(runtimeUs, n, true, rate);
    runIndex_ = runIndex;
    error_.reset();
    thread_ = std::make_unique<std::thread>(&ReplayLoader::loaderThread, this, n, plan.value().durationS);
  } catch (const std::exception& e) {
    // Out of memory, or no thread to be had: nothing runs, and the next load may try again.
    spdlog::error("[ReplayLoader] Could not start loading {}: {}", run.path.string(), e.what());
    replayData_.reset();
    status_.store(ReplayLoadStatus::Failed, std::memory_order_release);
    return Result<void>::failure(fmt::format("Could not start loading the replay: {}", e.what()));
  }
  return {};
}

void ReplayLoader::reset() {
  join();
  thread_.reset();
  error_.reset();
  status_.store(ReplayLoadStatus::Idle, std::memory_order_release);
}

void ReplayLoader::join() {
  if (thread_ && thread_->joinable()) thread_->join();
}

void ReplayLoader::fail(std::string error) {
  error_ = std::move(error);
  status_.store(ReplayLoadStatus::Failed, std::memory_order_release);
}

void ReplayLoader::loaderThread(std::uint64_t slotCount, double durationS) {
  // Nothing may leave a thread: an escaping exception would end the whole program.
  try {
    readRun(slotCount, durationS);
  } catch (const std::exception& e) {
    spdlog::error("[ReplayLoader] Loading the replay failed: {}", e.what());
    fail(fmt::format("Error while loading the replay: {}", e.what()));
  } catch (...) {
    spdlog::error("[ReplayLoader] Loading the replay failed with an unknown exception");
    fail("Error while loading the replay: unknown exception");
  }
}

void ReplayLoader::readRun(std::uint64_t slotCount, double durationS) {
  configuration_ = std::make_unique<Config>();
  const auto loaded = configuration_->loadFromFile(run_->path / "config_used.json");
  if (!loaded) {
    spdlog::warn("[ReplayLoader] No run configuration found, marking as failed. Error: {}", loaded.error());
    fail(fmt::format("Error while reading configuration: {}", loaded.error()));
    return;
  }
  configuration_->setMetadata(*run_);
  const auto started = std::chrono::steady_clock::now();

  ReplayData& data = *replayData_;
  data.missionProgress.waypointBehaviour = configuration_->mission().waypoint_behaviour;
  data.missionProgress.rtlBehaviour = configuration_->mission().rtl_behaviour;
  if (run_->summary && run_->summary->milestone_trigger) {
    EventRule rule;
    rule.trigger = *run_->summary->milestone_trigger;
    rule.priority = 0;
    rule.terminate_simulation = true;
    rule.locked = false;
    data.missionProgress.terminatingRule = rule;
  }

  // The files are read at the replay's own rate, fractional or not, so that slot i holds the
  // moment the time channel gives it.
  const double rateHz = data.rate;
  for (const sim::RecordingFile& row : sim::kRecordingFiles) {
    const bool resample = row.key != TopicKey::MissionProgress && row.key != TopicKey::SimCmd;
    const std::string path = (run_->path / row.fileName).string();
    const auto read = sim::StateReader::readTopicFile(row.key, path, slotCount, data, rateHz, resample);
    if (!read) {
      spdlog::warn("[ReplayLoader] Failed to load csv file from {}. Marking as failed.", toString(row.key));
      fail(fmt::format("Error while loading {}: {}", row.fileName, read.error()));
      return;
    }
    if (resample && *read != slotCount) {
      spdlog::warn("[ReplayLoader] Expected to parse {} samples, found less at {} instead. Topic: {}", slotCount,
                   *read, toString(row.key));
    }
  }

  for (std::uint64_t i = 0; i < slotCount; ++i) data.history.time.push(replayTimeAt(i, slotCount, durationS));
  computeDerivedSeries(slotCount, durationS);
  spdlog::info("[ReplayLoader] Successfully loaded replay data. Replay mode active for this session.");

  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  if (elapsed < minLoading_) std::this_thread::sleep_for(minLoading_ - elapsed);
  status_.store(ReplayLoadStatus::Loaded, std::memory_order_release);
}

void ReplayLoader::computeDerivedSeries(std::uint64_t slotCount, double /*durationS*/) {
  session::computeDerivedSeries(replayData_->history, slotCount);
}

}  // namespace aerovant::session
