#pragma once

// Turns a recorded run folder into replay data on a thread of its own, so that the window keeps
// drawing while the files are parsed. The GUI thread starts a load, polls the status each frame
// and, once it reads loaded or failed, takes the results over and resets the loader.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/config.hpp"
#include "config/metadata.hpp"
#include "config/result.hpp"
#include "core/topic_key.hpp"
#include "recording/state_reader.hpp"
#include "telemetry/replay_data.hpp"
#include "telemetry/telemetry_history.hpp"

namespace aerovant::session {

enum class ReplayLoadStatus : std::uint8_t { Idle = 0, Loading = 1, Loaded = 2, Failed = 3 };

// The difference channels of slots 0 .. n − 1, as a live push computes them: setpoint minus
// true position, estimate minus truth, IMU rate minus true rate, GPS minus true position.
void computeDerivedSeries(TelemetryHistory& history, std::uint64_t slotCount);

class ReplayLoader {
 public:
  // The shortest time the loading state lasts once the configuration was read, so that the
  // loading window does not flash.
  static constexpr int kMinLoadingMs = 500;

  ReplayLoader() = default;
  // A shorter minimum, for measuring the load itself.
  explicit ReplayLoader(std::chrono::milliseconds minLoading) : minLoading_(minLoading) {}
  // A load still running (the window closed while loading) is cancelled and waited for.
  ~ReplayLoader();
  ReplayLoader(const ReplayLoader&) = delete;
  ReplayLoader& operator=(const ReplayLoader&) = delete;

  // GUI thread. Decides the replay rate, allocates the replay data and starts the loader
  // thread. Refuses a run too long to replay, and a second load while one is running (that
  // one goes on untouched). A finished load that was not reset is joined and its results
  // dropped first.
  Result<void> loadReplay(const RunMetadata& run, std::uint64_t runIndex);

  // Any thread; loaded and failed are stored after every other write of the load.
  ReplayLoadStatus getStatus() const noexcept { return status_.load(std::memory_order_acquire); }
  // The reason of the last failure of the loader thread; read once the status is failed.
  const std::optional<std::string>& getError() const noexcept { return error_; }
  // GUI thread, after loaded or failed: joins the thread, status idle, error cleared, notices
  // dropped. Called while loading it waits for the load to end first.
  void reset();
  // GUI thread: a load still running stops within one block of the file it reads (a fraction of a
  // second whatever the run's size) and ends as failed. Nothing happens without a running load.
  void cancel() noexcept { stop_.request_stop(); }

  // What the user should know of a load that reached loaded (recordings that end before the run
  // does), one notification text each; read once the status is loaded.
  const std::vector<std::string>& getNotices() const noexcept { return notices_; }

  // The results of a load that reached loaded; each leaves the loader empty.
  std::unique_ptr<ReplayData> takeReplayData() noexcept { return std::move(replayData_); }
  std::unique_ptr<RunMetadata> takeRun() noexcept { return std::move(run_); }
  std::unique_ptr<Config> takeConfiguration() noexcept { return std::move(configuration_); }
  std::uint64_t getRunIndex() const noexcept { return runIndex_; }

 private:
  // What a resampled recording held, judged once events.csv has told which sensors were off.
  struct RecordingRead {
    TopicKey key;
    std::string_view fileName;
    std::uint64_t coveredSlots = 0;
    sim::RecordingEnd end;
  };

  void loaderThread(std::uint64_t slotCount, double durationS);
  void readRun(std::uint64_t slotCount, double durationS);
  // Fails the load for a recording without a usable line that the run must have written; names
  // in the log and in a notice the recordings that end before they should.
  bool checkSpans(const std::vector<RecordingRead>& reads, std::uint64_t slotCount);
  // False (and failed) when the load was cancelled.
  bool goOn();
  void computeDerivedSeries(std::uint64_t slotCount, double durationS);
  void fail(std::string error);
  void join();

  std::unique_ptr<ReplayData> replayData_;
  std::unique_ptr<std::thread> thread_;
  std::unique_ptr<RunMetadata> run_;
  std::unique_ptr<Config> configuration_;
  std::uint64_t runIndex_ = 0;
  std::atomic<ReplayLoadStatus> status_{ReplayLoadStatus::Idle};
  std::optional<std::string> error_;
  std::vector<std::string> notices_;
  std::chrono::milliseconds minLoading_{kMinLoadingMs};
  std::stop_source stop_;
};

}  // namespace aerovant::session
