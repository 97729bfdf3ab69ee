/*
 * Turns each message of the seventeen recorded topics into one line of that topic's CSV file under
 * the run path. The constructor opens every file and writes its header before any subscription
 * exists, and the destructor releases every subscription before closing the files. Each file has
 * its own mutex, which guards its stream and its open and failed flags, so lines from concurrent
 * callbacks never interleave within a file. Mission progress goes through the waypoint change
 * filter before anything is written.
 */
#include "recording/state_logger.hpp"

#include <cstddef>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "config/context.hpp"

namespace aerovant::sim {

namespace {

// 64 << 10 = 65536 bytes of stream buffer per file.
constexpr std::size_t kStreamBufferBytes = std::size_t{64} << 10;

// The enum value of the key is the slot in files_, so each recorded key must be below
// kTopicKeyCount.
std::size_t fileIndex(TopicKey key) { return static_cast<std::size_t>(key); }

}  // namespace

StateLogger::StateLogger(Context& context) : StateLogger(context, context.currentRunPath) {}

StateLogger::StateLogger(RuntimeContext& context, const std::filesystem::path& runPath)
    : Node(context, NodeType::StateLogger),
      gps_(context, this, TopicKey::GpsData),
      imu_(context, this, TopicKey::ImuData),
      barometer_(context, this, TopicKey::BarometerData),
      magnetometer_(context, this, TopicKey::MagnetometerData),
      estimate_(context, this, TopicKey::StateEstimate),
      control_(context, this, TopicKey::ControlCommands),
      pid_(context, this, TopicKey::PIDLog),
      mixer_(context, this, TopicKey::ActuatorCommands),
      actuator_(context, this, TopicKey::ActuatorFeedback),
      state_(context, this, TopicKey::DroneState),
      mission_(context, this, TopicKey::MissionProgress),
      setpoint_(context, this, TopicKey::SetPoint),
      trajectoryTarget_(context, this, TopicKey::TrajectoryTarget),
      flightStatus_(context, this, TopicKey::FlightStatus),
      monitor_(context, this, TopicKey::MonitorStatus),
      battery_(context, this, TopicKey::BatteryStatus),
      events_(context, this, TopicKey::SimCmd) {
  // A destructor never runs for an object whose constructor throws, so close() flushes and closes
  // the files opened so far before the exception is rethrown.
  try {
    openFiles(runPath);
  } catch (...) {
    close();
    throw;
  }
  // Subscriptions start only once all files exist, so every callback finds its entry.
  subscribeAll();
}

StateLogger::~StateLogger() {
  // Subscriptions are released first, so at most a callback already in flight can still reach a
  // file, and it finds the file closed.
  unsubscribeAll();
  close();
}

void StateLogger::openFiles(const std::filesystem::path& runPath) {
  for (const RecordingFile& row : kRecordingFiles) {
    auto entry = std::make_unique<RecordingStream>();
    entry->path = runPath / row.fileName;
    entry->buffer = std::make_unique<char[]>(kStreamBufferBytes);
    // Taken only by a stream that is not open yet.
    entry->stream.rdbuf()->pubsetbuf(entry->buffer.get(), static_cast<std::streamsize>(kStreamBufferBytes));
    // trunc empties a file left by an earlier run at the same path.
    entry->stream.open(entry->path, std::ios::out | std::ios::trunc);
    if (!entry->stream.is_open()) {
      throw std::runtime_error("Failed to open file: " + entry->path.string());
    }
    // A header that fails to write only sets the stream's state; recordingsComplete() catches that
    // through its good() check.
    entry->stream << headerLine(row);
    files_[fileIndex(row.key)] = std::move(entry);
  }
}

void StateLogger::subscribeAll() {
  // this-> spelled out: clang takes the dependent call for one that does not use the capture.
  auto sync = [this](auto& subscriber) {
    // Each callback unwraps the message and calls the writeLine overload for that message type.
    subscriber.subscribeSync([this](const auto& message) { this->writeLine(message.get()); });
  };
  auto pooled = [this](auto& subscriber) {
    // Only these two topics use the pooled subscribe form; the per-file mutex in append()
    // serializes their lines with all others.
    subscriber.subscribe([this](const auto& message) { this->writeLine(message.get()); }, {}, false);
  };
  sync(gps_);
  sync(imu_);
  sync(barometer_);
  sync(magnetometer_);
  sync(estimate_);
  sync(control_);
  sync(pid_);
  sync(mixer_);
  sync(actuator_);
  sync(state_);
  sync(mission_);
  sync(setpoint_);
  pooled(trajectoryTarget_);
  sync(flightStatus_);
  pooled(monitor_);
  sync(battery_);
  sync(events_);
}

void StateLogger::unsubscribeAll() {
  events_.unsubscribe();
  battery_.unsubscribe();
  monitor_.unsubscribe();
  flightStatus_.unsubscribe();
  trajectoryTarget_.unsubscribe();
  setpoint_.unsubscribe();
  mission_.unsubscribe();
  state_.unsubscribe();
  actuator_.unsubscribe();
  mixer_.unsubscribe();
  pid_.unsubscribe();
  control_.unsubscribe();
  estimate_.unsubscribe();
  magnetometer_.unsubscribe();
  barometer_.unsubscribe();
  imu_.unsubscribe();
  gps_.unsubscribe();
}

// A failed write (full disk, removed folder, file size limit) is reported once per file
// instead of lost silently. The entries stay: a callback that was already running when its
// subscription was released finds its file closed instead of an entry removed under it.
void StateLogger::close() noexcept {
  for (const RecordingFile& row : kRecordingFiles) {
    RecordingStream* entry = files_[fileIndex(row.key)].get();
    if (entry == nullptr) continue;  // construction stopped before this file
    std::lock_guard lock(entry->mutex);
    if (!entry->open) continue;
    entry->open = false;
    // The flush comes first, so errors in buffered data show up in good() before close() can reset
    // the state.
    entry->stream.flush();
    entry->failed = entry->failed || !entry->stream.good();
    entry->stream.close();
    // close() sets failbit when closing fails, which marks the file failed even if every earlier
    // write succeeded.
    entry->failed = entry->failed || entry->stream.fail();
    if (entry->failed) {
      spdlog::error("[{}] Failed to write recording file: {}", name(), entry->path.string());
    }
  }
}

bool StateLogger::recordingsComplete() const noexcept {
  for (const auto& entry : files_) {
    if (entry == nullptr) continue;
    std::lock_guard lock(entry->mutex);
    // An open stream that is not good has lost a write that append() did not flag, such as the
    // header.
    if (entry->failed || (entry->open && !entry->stream.good())) return false;
  }
  return true;
}

std::vector<std::filesystem::path> StateLogger::incompleteRecordings() const {
  std::vector<std::filesystem::path> files;
  for (const RecordingFile& row : kRecordingFiles) {
    RecordingStream* entry = files_[fileIndex(row.key)].get();
    if (entry == nullptr) continue;
    std::lock_guard lock(entry->mutex);
    if (entry->failed || (entry->open && !entry->stream.good())) files.push_back(entry->path);
  }
  return files;
}

// Straight to the stream's buffer: one call per line, without the stream's sentry.
void StateLogger::append(TopicKey key, LineBuffer& line) {
  // The line end is added before the lock is taken, so the lock covers only the single sputn call.
  line.push_back('\n');
  RecordingStream& entry = *files_[fileIndex(key)];
  const auto size = static_cast<std::streamsize>(line.size());
  std::lock_guard lock(entry.mutex);
  // Lines that arrive after close() or after a failure are dropped without any report.
  if (!entry.open || entry.failed) return;
  // A short count from sputn counts as a failure even when part of the line reached the buffer.
  if (entry.stream.rdbuf()->sputn(line.data(), size) != size) {
    // Nothing more goes to this file, so it never has a gap in the middle of its lines.
    entry.failed = true;
    // The badbit makes the file fail the good() checks in close() and in recordingsComplete().
    entry.stream.setstate(std::ios::badbit);
  }
}

template <typename T>
void StateLogger::write(TopicKey key, const T& record) {
  // Each line is formatted into its own local buffer, outside any lock.
  LineBuffer line;
  appendLine(line, record);
  append(key, line);
}

void StateLogger::writeLine(const msg::GpsData& r) { write(TopicKey::GpsData, r); }
void StateLogger::writeLine(const msg::ImuData& r) { write(TopicKey::ImuData, r); }
void StateLogger::writeLine(const msg::BarometerData& r) { write(TopicKey::BarometerData, r); }
void StateLogger::writeLine(const msg::MagnetometerData& r) { write(TopicKey::MagnetometerData, r); }
void StateLogger::writeLine(const msg::StateEstimate& r) { write(TopicKey::StateEstimate, r); }
void StateLogger::writeLine(const msg::ControlCommands& r) { write(TopicKey::ControlCommands, r); }
void StateLogger::writeLine(const msg::PIDLog& r) { write(TopicKey::PIDLog, r); }
void StateLogger::writeLine(const msg::ActuatorCommands& r) { write(TopicKey::ActuatorCommands, r); }
void StateLogger::writeLine(const msg::ActuatorFeedback& r) { write(TopicKey::ActuatorFeedback, r); }
void StateLogger::writeLine(const msg::DroneState& r) { write(TopicKey::DroneState, r); }
void StateLogger::writeLine(const msg::Setpoint& r) { write(TopicKey::SetPoint, r); }
void StateLogger::writeLine(const msg::TrajectoryTarget& r) { write(TopicKey::TrajectoryTarget, r); }
void StateLogger::writeLine(const msg::FlightStatus& r) { write(TopicKey::FlightStatus, r); }
void StateLogger::writeLine(const msg::MonitorStatus& r) { write(TopicKey::MonitorStatus, r); }
void StateLogger::writeLine(const msg::BatteryData& r) { write(TopicKey::BatteryStatus, r); }
void StateLogger::writeLine(const msg::SimulationCommand& r) { write(TopicKey::SimCmd, r); }

void StateLogger::writeLine(const msg::MissionProgress& progress) {
  // The filter returns null when neither the active record nor the mission status changed, so a
  // run of identical progress messages writes a single line.
  const msg::WaypointProgress* active = waypointFilter_.admit(progress);
  if (active == nullptr) return;
  LineBuffer line;
  appendLine(line, progress, *active);
  append(TopicKey::MissionProgress, line);
}

}  // namespace aerovant::sim
