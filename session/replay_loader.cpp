/*
 * Loads a recorded run for replay on a worker thread. loadReplay checks the summary, plans the
 * slot count and rate, allocates the ReplayData and starts loaderThread. readRun reads the
 * configuration and then every recording file into that data, checks each file reached far enough,
 * applies the recorded outcome, and fills the time channel and the derived error series before
 * storing Loaded. Progress is reported through the atomic status, failures through error_ via
 * fail, and short recordings through notices_. A stop_source is polled throughout, and the
 * destructor calls cancel and then join before the members go.
 */
#include "session/replay_loader.hpp"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/topic_key.hpp"
#include "recording/recording_format.hpp"
#include "recording/state_reader.hpp"
#include "session/recorded_outcome.hpp"
#include "session/recording_span.hpp"
#include "session/replay_plan.hpp"

namespace aerovant::session {

namespace {

// Element-wise a − b on each of the three axes, over the first slotCount slots.
void subtract(Vec3Rings& out, const Vec3Rings& a, const Vec3Rings& b, std::uint64_t slotCount) {
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::uint64_t i = 0; i < slotCount; ++i) out[c].slot(i) = a[c].slot(i) - b[c].slot(i);
  }
}

}  // namespace

void computeDerivedSeries(TelemetryHistory& h, std::uint64_t slotCount) {
  // Clamped so that no slot index passes the rings' capacity.
  if (slotCount > h.capacity) slotCount = h.capacity;
  // Each error is the measured or commanded value minus the truth; a setpoint 1 m above the true
  // position gives +1 on that axis.
  subtract(h.trackingError, h.setpointPosition, h.truePosition, slotCount);
  subtract(h.estimatePositionError, h.estimatePosition, h.truePosition, slotCount);
  subtract(h.eulerError, h.estimateEuler, h.trueEuler, slotCount);
  subtract(h.imuRateError, h.imuAngularRate, h.trueAngularVelocity, slotCount);
  subtract(h.gpsPositionError, h.gpsPosition, h.truePosition, slotCount);
  subtract(h.gyroBiasError, h.estimateGyroBias, h.trueGyroBias, slotCount);
  subtract(h.accelBiasError, h.estimateAccelBias, h.trueAccelBias, slotCount);
}

ReplayLoader::~ReplayLoader() {
  cancel();
  join();
}

Result<void> ReplayLoader::loadReplay(const RunMetadata& run, std::uint64_t runIndex) {
  // A running load keeps its thread and its data; starting another would replace both under it.
  if (getStatus() == ReplayLoadStatus::Loading) {
    spdlog::warn("[ReplayLoader] A replay is still loading; refusing to load {} meanwhile", run.path.string());
    return Result<void>::failure("Another replay is still loading. Please wait until it has finished.");
  }
  // Waits for the previous thread, which is done or finishing; destroying a joinable std::thread
  // in thread_.reset() would end the program.
  join();
  thread_.reset();
  notices_.clear();
  // A fresh source, so that a stop requested on the previous load does not cancel this one at
  // once.
  stop_ = std::stop_source();
  // Loading is stored before the checks below; each early return stores Failed over it.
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
    // The metadata is copied, so the thread reads its own copy rather than the caller's.
    run_ = std::make_unique<RunMetadata>(run);
    replayData_ = std::make_unique<ReplayData>(runtimeUs, n, true, rate);
    runIndex_ = runIndex;
    error_.reset();
    // Started last, once every member the thread reads has been set.
    thread_ = std::make_unique<std::thread>(&ReplayLoader::loaderThread, this, n, plan.value().durationS);
  } catch (const std::exception& e) {
    // Out of memory, or no thread to be had: nothing runs, and the next load may try again.
    spdlog::error("[ReplayLoader] Could not start loading {}: {}", run.path.string(), e.what());
    // Drops the data so a half-built load is never shown; run_ stays as it is.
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
  notices_.clear();
  status_.store(ReplayLoadStatus::Idle, std::memory_order_release);
}

void ReplayLoader::join() {
  if (thread_ && thread_->joinable()) thread_->join();
}

void ReplayLoader::fail(std::string error) {
  // The message is stored before the release store of the status, so a reader that loads Failed
  // with acquire ordering also sees it.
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

bool ReplayLoader::goOn() {
  // Polled between steps. Once a stop is requested, it records the cancellation as the failure and
  // returns false, and the callers return at once.
  if (!stop_.stop_requested()) return true;
  spdlog::info("[ReplayLoader] Loading {} was cancelled", run_->path.string());
  fail("The replay load was cancelled.");
  return false;
}

void ReplayLoader::readRun(std::uint64_t slotCount, double durationS) {
  namespace fs = std::filesystem;
  configuration_ = std::make_unique<Config>();
  const auto loaded = configuration_->loadFromFile(run_->path / "config_used.json");
  if (!loaded) {
    std::error_code ignored;
    // The error_code overload reports a failure instead of throwing.
    if (!fs::is_directory(run_->path, ignored)) {
      // Removed after the run list was shown: say so rather than blame its configuration.
      spdlog::warn("[ReplayLoader] The run folder {} no longer exists, marking as failed.", run_->path.string());
      fail(fmt::format("The run folder {} no longer exists.", run_->path.string()));
      return;
    }
    spdlog::warn("[ReplayLoader] No run configuration found, marking as failed. Error: {}", loaded.error());
    fail(fmt::format("Error while reading configuration: {}", loaded.error()));
    return;
  }
  configuration_->setMetadata(*run_);
  const auto started = std::chrono::steady_clock::now();

  ReplayData& data = *replayData_;
  data.missionProgress.waypointBehaviour = configuration_->mission().waypoint_behaviour;
  data.missionProgress.rtlBehaviour = configuration_->mission().rtl_behaviour;

  std::vector<RecordingRead> reads;
  // The files are read at the replay's own rate, fractional or not, so that slot i holds the
  // moment the time channel gives it.
  const double rateHz = data.rate;
  for (const sim::RecordingFile& row : sim::kRecordingFiles) {
    if (!goOn()) return;
    // MissionProgress and SimCmd are read as event lists; every other topic is resampled into the
    // slots.
    const bool resample = row.key != TopicKey::MissionProgress && row.key != TopicKey::SimCmd;
    const std::string path = (run_->path / row.fileName).string();
    sim::RecordingEnd end;
    const auto read =
        sim::StateReader::readTopicFile(row.key, path, slotCount, data, rateHz, resample, &end, stop_.get_token());
    if (!read) {
      // The read may have failed because of the cancel token, so a cancel is reported as a cancel
      // rather than as a file error.
      if (!goOn()) return;
      spdlog::warn("[ReplayLoader] Failed to load csv file from {}. Marking as failed.", toString(row.key));
      fail(fmt::format("Error while loading {}: {}", row.fileName, read.error()));
      return;
    }
    // Trajectory targets are read but never stored: there is nothing of theirs to hold.
    if (!resample || row.key == TopicKey::TrajectoryTarget) continue;
    // Without a line to hold the slots stay empty: the drone on the pad with no attitude.
    if (*read == 0 && !isSwitchableSensorRecording(row.key)) {
      spdlog::warn("[ReplayLoader] No usable line in {}. Marking as failed.", row.fileName);
      fail(fmt::format("Error while loading {}: No usable line", row.fileName));
      return;
    }
    reads.push_back(RecordingRead{row.key, row.fileName, *read, end});
  }
  // checkSpans sets the failure itself when it returns false.
  if (!checkSpans(reads, slotCount)) return;

  if (run_->summary) applyRecordedOutcome(data.missionProgress, *run_->summary);

  // Slot i's time comes from replayTimeAt, so the time channel matches the rate the files were
  // resampled at.
  for (std::uint64_t i = 0; i < slotCount; ++i) data.history.time.push(replayTimeAt(i, slotCount, durationS));
  computeDerivedSeries(slotCount, durationS);
  spdlog::info("[ReplayLoader] Successfully loaded replay data. Replay mode active for this session.");

  // The loading window stays up at least this long; a cancel ends the wait at once.
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  if (elapsed < minLoading_) {
    // The mutex exists only because the wait needs a lock. The predicate never holds, so the wait
    // lasts the whole remainder unless the stop token wakes it.
    std::mutex mutex;
    std::unique_lock lock(mutex);
    std::condition_variable_any().wait_for(lock, stop_.get_token(), minLoading_ - elapsed, [] { return false; });
  }
  // Checked again after the wait, so a load cancelled during it never becomes Loaded.
  if (!goOn()) return;
  status_.store(ReplayLoadStatus::Loaded, std::memory_order_release);
}

bool ReplayLoader::checkSpans(const std::vector<RecordingRead>& reads, std::uint64_t slotCount) {
  const ReplayData& data = *replayData_;
  // 0 without a summary, though loadReplay refuses a run that has none.
  const std::int64_t runtimeUs = run_->summary ? run_->summary->runtime_us : 0;
  std::vector<ShortRecording> cutShort;
  for (const RecordingRead& r : reads) {
    const ExpectedSpan span = expectedSpan(r.key, configuration_->sensorsEnabled(), data.commands, runtimeUs);
    if (r.coveredSlots == 0) {
      // Only a sensor that was off for part of the run may have no lines; other empty files
      // already failed in readRun.
      if (!span.linesRequired) continue;
      spdlog::warn("[ReplayLoader] No usable line in {}. Marking as failed.", r.fileName);
      fail(fmt::format("Error while loading {}: No usable line", r.fileName));
      return false;
    }
    // The whole run when the span reaches its end; otherwise the slots up to the span's end. For
    // example, a sensor switched off at 12 s must fill only the slots before 12 s.
    const std::uint64_t expected = span.untilUs >= runtimeUs
                                       ? slotCount
                                       : sim::StateReader::slotsUntil(data.rate, slotCount, span.untilUs);
    // A file passes only if it covers enough slots and its read did not fail; a read failure is
    // listed even when coverage was enough.
    if (r.coveredSlots >= expected && !r.end.readFailed) continue;
    // 0 when the file gave no usable stamp.
    const std::int64_t endUs = r.end.lastStampUs.value_or(0);
    if (r.coveredSlots < expected) {
      spdlog::warn("[ReplayLoader] Expected to parse {} samples, found less at {} instead. Topic: {}", expected,
                   r.coveredSlots, toString(r.key));
    }
    spdlog::warn("[ReplayLoader] {} {} {:.2f} s of the run's {:.2f} s; its last values are held from there on",
                 r.fileName, r.end.readFailed ? "cannot be read past" : "ends at", static_cast<double>(endUs) * 1e-6,
                 static_cast<double>(runtimeUs) * 1e-6);
    cutShort.push_back(ShortRecording{r.fileName, endUs, r.end.readFailed});
  }
  // One notice gathers every short recording; the load still succeeds.
  if (!cutShort.empty()) notices_.push_back(shortRecordingsNotice(cutShort, runtimeUs));
  return true;
}

// durationS goes unused; the free function does the work over the history.
void ReplayLoader::computeDerivedSeries(std::uint64_t slotCount, double /*durationS*/) {
  session::computeDerivedSeries(replayData_->history, slotCount);
}

}  // namespace aerovant::session
