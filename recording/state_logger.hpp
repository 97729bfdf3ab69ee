#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "core/node.hpp"
#include "core/subscriber.hpp"
#include "recording/recording_format.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

// Records every message of the seventeen recorded topics as one line of that topic's
// CSV file in the run folder. Files are opened before any subscription exists and
// closed only after every subscription is released, so no message meets a closed file.
class StateLogger : public Node {
 public:
  // Records into the context's current run folder.
  explicit StateLogger(Context& context);
  // Throws std::runtime_error "Failed to open file: <path>" when a file cannot be created.
  StateLogger(RuntimeContext& context, const std::filesystem::path& runPath);
  ~StateLogger() override;

  // Flushes and closes every file, reporting each one that could not be written in full
  // at error level; lines that arrive afterwards are dropped. The destructor does it too.
  void close() noexcept;
  // False once any file has failed to take a line, to be flushed or to be closed: its
  // recording is cut short. Final after close().
  bool recordingsComplete() const noexcept;
  // The files that recordingsComplete() finds cut short, in table order.
  std::vector<std::filesystem::path> incompleteRecordings() const;

  void writeLine(const msg::GpsData& record);
  void writeLine(const msg::ImuData& record);
  void writeLine(const msg::BarometerData& record);
  void writeLine(const msg::MagnetometerData& record);
  void writeLine(const msg::StateEstimate& record);
  void writeLine(const msg::ControlCommands& record);
  void writeLine(const msg::PIDLog& record);
  void writeLine(const msg::ActuatorCommands& record);
  void writeLine(const msg::ActuatorFeedback& record);
  void writeLine(const msg::DroneState& record);
  void writeLine(const msg::MissionProgress& record);
  void writeLine(const msg::Setpoint& record);
  void writeLine(const msg::TrajectoryTarget& record);
  void writeLine(const msg::FlightStatus& record);
  void writeLine(const msg::MonitorStatus& record);
  void writeLine(const msg::BatteryData& record);
  void writeLine(const msg::SimulationCommand& record);

 private:
  struct RecordingStream {
    std::filesystem::path path;
    std::unique_ptr<char[]> buffer;  // the stream's; larger than its default to write in fewer calls
    std::ofstream stream;
    std::mutex mutex;
    bool open = true;     // guarded by mutex; a write that arrives after closing is dropped
    bool failed = false;  // guarded by mutex; nothing more is written once a write failed
  };

  void openFiles(const std::filesystem::path& runPath);
  void subscribeAll();
  void unsubscribeAll();
  // Takes the line end onto the line, so that the line reaches the stream in one write.
  void append(TopicKey key, LineBuffer& line);
  template <typename T>
  void write(TopicKey key, const T& record);

  Subscriber<msg::GpsData> gps_;
  Subscriber<msg::ImuData> imu_;
  Subscriber<msg::BarometerData> barometer_;
  Subscriber<msg::MagnetometerData> magnetometer_;
  Subscriber<msg::StateEstimate> estimate_;
  Subscriber<msg::ControlCommands> control_;
  Subscriber<msg::PIDLog> pid_;
  Subscriber<msg::ActuatorCommands> mixer_;
  Subscriber<msg::ActuatorFeedback> actuator_;
  Subscriber<msg::DroneState> state_;
  Subscriber<msg::MissionProgress> mission_;
  Subscriber<msg::Setpoint> setpoint_;
  Subscriber<msg::TrajectoryTarget> trajectoryTarget_;
  Subscriber<msg::FlightStatus> flightStatus_;
  Subscriber<msg::MonitorStatus> monitor_;
  Subscriber<msg::BatteryData> battery_;
  Subscriber<msg::SimulationCommand> events_;

  // Indexed by the topic key: a line finds its file without hashing. Filled by the
  // constructor, only read afterwards; topics that are not recorded stay empty.
  std::array<std::unique_ptr<RecordingStream>, kTopicKeyCount> files_;
  WaypointChangeFilter waypointFilter_;
};

}  // namespace aerovant::sim
