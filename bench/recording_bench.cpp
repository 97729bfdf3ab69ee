// The recorder's cost per simulated second of a full run's traffic, and the reader's
// throughput on a long recording.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/runtime_context.hpp"
#include "recording/number_text.hpp"
#include "recording/recording_format.hpp"
#include "telemetry/replay_data.hpp"
#include "recording/state_logger.hpp"
#include "recording/state_reader.hpp"

namespace {

namespace fs = std::filesystem;
using namespace aerovant;

// mkdtemp replaces the trailing XXXXXX of the pattern in place and creates the folder, so the
// string's buffer must be writable; a failure throws instead of returning a path.
fs::path makeTempFolder() {
  std::string pattern = (fs::temp_directory_path() / "aerovant-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create temporary folder");
  return pattern;
}

// Owns a fresh temporary folder for its lifetime and removes it with its contents on destruction;
// removal errors go to an ignored error_code, so the destructor does not throw.
struct TempFolder {
  fs::path path = makeTempFolder();
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Messages per simulated second with the shipped rates: dynamics and motors 500 Hz, IMU and
// attitude control 300 Hz, position control 150 Hz, trajectory 25 Hz, GPS and magnetometer
// 10 Hz, barometer, battery, monitor and flight manager 20 Hz; one estimate per sensor record;
// four PID records per pair of controller steps; the mission record rarely changes.
struct Traffic {
  // pidAttRate counts two records per 300 Hz attitude-control step (600), and pidPosVel two per
  // 150 Hz position step (300).
  int state = 500, feedback = 500, imu = 300, control = 300, mixer = 300, pidPosVel = 300, pidAttRate = 600;
  // estimate is one per sensor record: IMU 300 + GPS 10 + magnetometer 10 + barometer 20 = 340.
  int estimate = 340, setpoint = 25, target = 10, gps = 10, mag = 10, baro = 20, battery = 20, monitor = 20,
      flight = 20, mission = 20;
  // With the defaults this sums to 3295 messages per simulated second, which matches what one
  // iteration of the slice loop publishes.
  int total() const {
    return state + feedback + imu + control + mixer + pidPosVel + pidAttRate + estimate + setpoint + target + gps +
           mag + baro + battery + monitor + flight + mission;
  }
};

// Publishes the same message n times; n of zero or less publishes nothing.
template <typename T>
void publishN(const Publisher<T>& publisher, const Message<T>& message, int n) {
  for (int i = 0; i < n; ++i) publisher.publish(message);
}

void BM_RecorderPerSimulatedSecond(benchmark::State& state) {
  // Messages below warn are dropped, so info and debug lines do not add to the measured time.
  spdlog::set_level(spdlog::level::warn);
  TempFolder root;
  RuntimeContext context{root.path};
  Node source{context, NodeType::Main};
  const fs::path run = root.path / "run";
  fs::create_directories(run);
  const Traffic traffic;
  {
    sim::StateLogger logger(context, run);
    Publisher<msg::DroneState> statePub(context, &source, TopicKey::DroneState);
    Publisher<msg::ActuatorFeedback> feedbackPub(context, &source, TopicKey::ActuatorFeedback);
    Publisher<msg::ImuData> imuPub(context, &source, TopicKey::ImuData);
    Publisher<msg::ControlCommands> controlPub(context, &source, TopicKey::ControlCommands);
    Publisher<msg::ActuatorCommands> mixerPub(context, &source, TopicKey::ActuatorCommands);
    Publisher<msg::PIDLog> pidPub(context, &source, TopicKey::PIDLog);
    Publisher<msg::StateEstimate> estimatePub(context, &source, TopicKey::StateEstimate);
    Publisher<msg::Setpoint> setpointPub(context, &source, TopicKey::SetPoint);
    Publisher<msg::TrajectoryTarget> targetPub(context, &source, TopicKey::TrajectoryTarget);
    Publisher<msg::GpsData> gpsPub(context, &source, TopicKey::GpsData);
    Publisher<msg::MagnetometerData> magPub(context, &source, TopicKey::MagnetometerData);
    Publisher<msg::BarometerData> baroPub(context, &source, TopicKey::BarometerData);
    Publisher<msg::BatteryData> batteryPub(context, &source, TopicKey::BatteryStatus);
    Publisher<msg::MonitorStatus> monitorPub(context, &source, TopicKey::MonitorStatus);
    Publisher<msg::FlightStatus> flightPub(context, &source, TopicKey::FlightStatus);
    Publisher<msg::MissionProgress> missionPub(context, &source, TopicKey::MissionProgress);

    // Values with the digits of a real flight, not zeros that print as one character.
    msg::DroneState s;
    s.position = {12.3456, -7.89012, -25.4321};
    s.velocity = {1.23456, -0.456789, 0.0123456};
    s.acceleration = {0.123456, -0.0456789, 9.80123};
    s.orientation = Eigen::Quaterniond(0.987654, 0.0123456, -0.0234567, 0.154321).normalized();
    s.angularVelocity = {0.0123456, -0.0234567, 0.00345678};
    s.stamp = 123456789;
    msg::ActuatorFeedback f;
    f.speeds = {612.345, 598.765, 605.432, 601.234};
    f.currents = {4.56789, 4.12345, 4.34567, 4.23456};
    f.temperatures = {31.2345, 31.5432, 30.9876, 31.1234};
    f.voltages = {15.1234, 15.1234, 15.1234, 15.1234};
    f.stamp = 123456789;
    msg::ImuData imu;
    imu.gyro = {0.0123456, -0.0234567, 0.00345678};
    imu.accel = {0.123456, -0.234567, -9.80123};
    imu.gyroBias = {1.23456e-05, -2.34567e-05, 3.45678e-05};
    imu.accelBias = {0.00123456, -0.00234567, 0.00345678};
    imu.stamp = 123456789;
    msg::ControlCommands c{14.7123, {0.0123456, -0.0234567, 0.00345678}, 123456789};
    msg::ActuatorCommands a;
    a.motorSpeeds = f.speeds;
    a.motorThrusts = {3.67812, 3.65432, 3.69876, 3.66543};
    a.stamp = 123456789;
    msg::PIDLog p;
    p.error = p.pTerm = p.iTerm = p.dTerm = p.output = Eigen::Vector3d(0.0123456, -0.234567, 1.23456);
    p.stamp = 123456789;
    msg::StateEstimate e;
    e.position = s.position;
    e.velocity = s.velocity;
    e.orientation = s.orientation;
    e.angularVelocity = s.angularVelocity;
    e.gyroBias = imu.gyroBias;
    e.accelBias = imu.accelBias;
    e.stamp = 123456789;
    msg::Setpoint sp;
    sp.position = s.position;
    sp.velocity = s.velocity;
    sp.acceleration = s.acceleration;
    sp.yaw = 0.312345;
    sp.stamp = 123456789;
    msg::TrajectoryTarget t;
    t.position = s.position;
    t.yaw = 0.312345;
    t.target_time = 4.56789;
    t.stamp = 123456789;
    msg::GpsData g;
    g.position = s.position;
    g.stamp = 123456789;
    msg::MagnetometerData m;
    m.field = {21.2345, -3.45678, 43.2109};
    m.stamp = 123456789;
    msg::BarometerData b{101012.3, 123456789};
    msg::BatteryData bat{15.1234, 17.2345, 87.6543, 31.2345, 260.123, 123456789};
    msg::MonitorStatus mon;
    mon.batterySoc = 87.6543;
    mon.stamp = 123456789;
    msg::FlightStatus fs;
    fs.mode = msg::FlightMode::WaypointFollow;
    fs.status = msg::SystemStatus::Active;
    fs.stamp = 123456789;
    msg::MissionProgress mp;
    mp.waypoints.resize(3);
    mp.status = msg::MissionStatus::InProgress;

    const Message<msg::DroneState> sM(s);
    const Message<msg::ActuatorFeedback> fM(f);
    const Message<msg::ImuData> imuM(imu);
    const Message<msg::ControlCommands> cM(c);
    const Message<msg::ActuatorCommands> aM(a);
    const Message<msg::PIDLog> pM(p);
    const Message<msg::StateEstimate> eM(e);
    const Message<msg::Setpoint> spM(sp);
    const Message<msg::TrajectoryTarget> tM(t);
    const Message<msg::MagnetometerData> mM(m);
    const Message<msg::BarometerData> bM(b);
    const Message<msg::BatteryData> batM(bat);
    const Message<msg::MonitorStatus> monM(mon);
    const Message<msg::FlightStatus> fsM(fs);
    const Message<msg::MissionProgress> mpM(mp);
    const Message<msg::GpsData> gM(std::move(g));

    // Each iteration is one simulated second of traffic, so per-iteration time reads as recorder
    // cost per simulated second.
    for (auto _ : state) {
      // One simulated second, published as 10 slices of 100 ms so files interleave as in a run.
      for (int slice = 0; slice < 10; ++slice) {
        publishN(statePub, sM, traffic.state / 10);
        publishN(feedbackPub, fM, traffic.feedback / 10);
        publishN(imuPub, imuM, traffic.imu / 10);
        publishN(controlPub, cM, traffic.control / 10);
        publishN(mixerPub, aM, traffic.mixer / 10);
        // Both PID groups share one topic: (300 + 600) / 10 = 90 records per slice.
        publishN(pidPub, pM, (traffic.pidPosVel + traffic.pidAttRate) / 10);
        publishN(estimatePub, eM, traffic.estimate / 10);
        // 25 does not divide by 10: 2 per slice plus 1 on odd slices gives 2 × 10 + 5 = 25 per
        // second.
        publishN(setpointPub, spM, traffic.setpoint / 10 + (slice % 2));
        publishN(targetPub, tM, traffic.target / 10);
        publishN(gpsPub, gM, traffic.gps / 10);
        publishN(magPub, mM, traffic.mag / 10);
        publishN(baroPub, bM, traffic.baro / 10);
        publishN(batteryPub, batM, traffic.battery / 10);
        publishN(monitorPub, monM, traffic.monitor / 10);
        publishN(flightPub, fsM, traffic.flight / 10);
        publishN(missionPub, mpM, traffic.mission / 10);
      }
    }
    // kIsRate divides 3295 × iterations by elapsed time, giving messages per wall-clock second.
    state.counters["messages/s"] = benchmark::Counter(static_cast<double>(traffic.total()) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
  }
  std::uintmax_t bytes = 0;
  // Sums only the files directly in the run folder, then divides by iterations. For example 200
  // iterations writing 100 MB gives 0.5.
  for (const auto& entry : fs::directory_iterator(run)) bytes += entry.file_size();
  state.counters["recorded MB per sim s"] = static_cast<double>(bytes) / 1e6 / static_cast<double>(state.iterations());
}
// A fixed 200 iterations records 200 simulated seconds, so the size per second comes from the same
// amount of traffic on every run.
BENCHMARK(BM_RecorderPerSimulatedSecond)->Unit(benchmark::kMicrosecond)->Iterations(200);

// One number of a recording line as text, on values with the spread of a flight's (positions
// of tens of metres down to biases of 1e-5). The recorder's own writer against the exact
// library conversion and fmt's "{:g}", which write the same text.
void BM_NumberText(benchmark::State& state) {
  // A fixed seed gives every run the same 4096 values.
  std::mt19937_64 rng(6102);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_int_distribution<int> scale(-5, 2);
  std::vector<double> values(4096);
  // Normal noise is scaled by 10^k with k from -5 to 2. For example a draw of 0.5 with k = -5
  // gives 5e-6.
  for (double& v : values) v = noise(rng) * std::pow(10.0, scale(rng));
  char text[64];
  std::size_t i = 0;
  const auto way = state.range(0);
  for (auto _ : state) {
    // Masking with 4095 wraps the index through the 4096 values, because 4096 is a power of two.
    const double v = values[i++ & 4095];
    char* end = text;
    if (way == 0) {
      end = sim::writeNumber(text, v);
    } else if (way == 1) {
      // General format with precision 6, the conversion that "{:g}" performs.
      end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6).ptr;
    } else {
      end = fmt::format_to(text, "{:g}", v);
    }
    benchmark::DoNotOptimize(end);
    // Treats memory as read, so the characters written into text are not optimised away.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberText)->ArgName("writer_tochars_fmt")->Arg(0)->Arg(1)->Arg(2);

// A long run's recording of one topic, jittered like a real flight: state.csv at 500 lines
// per simulated second, or pid.csv at 900 (position and velocity loops at 150 Hz, attitude
// and rate loops at 300 Hz).
struct LongRecording {
  // Declared first, so the folder exists before the constructor body builds path inside it.
  TempFolder folder;
  fs::path path;
  TopicKey key;
  std::uint64_t slots = 0;
  std::uintmax_t bytes = 0;
  std::int32_t rateHz = 50;

  // Writes the header, then generated lines until at least minimumBytes are written. The loop
  // stops after the line that crosses the limit, so the file can exceed it by that line plus the
  // header.
  LongRecording(TopicKey topic, std::uintmax_t minimumBytes) : key(topic) {
    // A fixed seed makes the recording the same on every run.
    std::mt19937 rng(20261214);
    std::normal_distribution<double> noise(0.0, 1.0);
    const auto& row = sim::recordingFile(key);
    path = folder.path / std::string(row.fileName);
    std::ofstream out(path, std::ios::binary);
    out << sim::headerLine(row);
    sim::LineBuffer line;
    std::int64_t stamp = 0;
    std::uintmax_t written = 0;
    std::uint64_t n = 0;
    auto vec = [&](double scale) {
      return Eigen::Vector3d(scale * noise(rng), scale * noise(rng), scale * noise(rng));
    };
    while (written < minimumBytes) {
      line.clear();
      if (key == TopicKey::PIDLog) {
        static constexpr msg::PIDLoop kOrder[] = {msg::PIDLoop::Pos, msg::PIDLoop::Vel, msg::PIDLoop::Att,
                                                  msg::PIDLoop::Rate, msg::PIDLoop::Att, msg::PIDLoop::Rate};
        msg::PIDLog p;
        // Cycles Pos, Vel, Att, Rate, Att, Rate by n modulo 6.
        p.loop = kOrder[n % 6];
        p.stamp = stamp;
        p.error = vec(0.1);
        p.pTerm = vec(1.0);
        p.iTerm = vec(0.01);
        p.dTerm = vec(0.1);
        p.output = vec(2.0);
        sim::appendLine(line, p);
        // The stamp rises after each odd n, so records 0 and 1 share stamp 0 and records 2 and 3
        // share 3333.
        if (n % 2 == 1) stamp += 3333;
      } else {
        msg::DroneState s;
        s.stamp = stamp;
        s.position = {100 * noise(rng), 100 * noise(rng), -20 + noise(rng)};
        s.velocity = vec(1.0);
        s.acceleration = {0.1 * noise(rng), 0.1 * noise(rng), 9.81 + 0.1 * noise(rng)};
        s.orientation = Eigen::Quaterniond(1.0, 0.01 * noise(rng), 0.01 * noise(rng), 0.3 * noise(rng)).normalized();
        s.angularVelocity = vec(0.01);
        sim::appendLine(line, s);
        // 2000 µs per line gives 500 lines per simulated second, with stamps read as microseconds
        // below.
        stamp += 2000;
      }
      line.push_back('\n');
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
      written += line.size();
      ++n;
    }
    out.close();
    bytes = fs::file_size(path);
    // The last stamp in microseconds gives the recording's length in seconds.
    const double seconds = static_cast<double>(stamp) * 1e-6;
    // Replay rate as the loader chooses it: about 100000 points, at most 50 Hz.
    const double rate = std::min(100000.0 / seconds, 50.0);
    // With 25 Hz over 4000 s this gives 100001 slots. The +1 leaves at least one slot when the
    // product truncates to zero.
    slots = static_cast<std::uint64_t>(rate * seconds) + 1;
    // Truncated toward zero, so a rate of 24.6 becomes 24, while slots was computed with the
    // unrounded rate.
    rateHz = static_cast<std::int32_t>(rate);
  }
};

// Function-local statics build each file once, on first use, and both reader benchmarks share it.
// Building happens before the timed loop, so it is not measured.
const LongRecording& longRecording(TopicKey key) {
  // 128 << 20 is 134217728 bytes, 128 MiB.
  static const LongRecording state(TopicKey::DroneState, std::uintmax_t{128} << 20);
  static const LongRecording pid(TopicKey::PIDLog, std::uintmax_t{128} << 20);
  return key == TopicKey::PIDLog ? pid : state;
}

void readLongRecording(benchmark::State& state, const LongRecording& recording) {
  // One ReplayData sized to the recording's slots is reused, so every iteration reads into the
  // same buffers.
  session::ReplayData data(0, recording.slots, true, static_cast<float>(recording.rateHz));
  for (auto _ : state) {
    const auto result = sim::StateReader::readTopicFile(recording.key, recording.path.string(), recording.slots, data,
                                                        recording.rateHz, true);
    // Marks the benchmark as failed with the reader's message instead of reporting a time for a
    // failed read.
    if (!result) state.SkipWithError(result.error().c_str());
    // Touching the first position series keeps the read from being treated as unused.
    benchmark::DoNotOptimize(data.history.truePosition[0].values.data());
  }
  // Bytes per iteration times iterations makes the report show read throughput in bytes per
  // second.
  state.SetBytesProcessed(static_cast<std::int64_t>(recording.bytes) * state.iterations());
  state.counters["file MB"] = static_cast<double>(recording.bytes) / 1e6;
  state.counters["slots"] = static_cast<double>(recording.slots);
}

// As a replay loads: the default log level, no debug lines.
void BM_ReaderThroughput(benchmark::State& state) {
  spdlog::set_level(spdlog::level::warn);
  readLongRecording(state, longRecording(state.range(0) == 0 ? TopicKey::DroneState : TopicKey::PIDLog));
}
BENCHMARK(BM_ReaderThroughput)->ArgName("pid")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// With debug lines on (sent nowhere), every line is parsed in file order so that each
// rejection is reported where it happens.
void BM_ReaderThroughputDebugLines(benchmark::State& state) {
  // Keeps the current default logger so it can be put back after the run.
  const auto previous = spdlog::default_logger();
  // A null sink discards the output, so the time covers producing the debug lines without writing
  // them anywhere.
  spdlog::set_default_logger(
      std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_mt>()));
  spdlog::set_level(spdlog::level::debug);
  readLongRecording(state, longRecording(state.range(0) == 0 ? TopicKey::DroneState : TopicKey::PIDLog));
  // Restores the logger saved before the run.
  spdlog::set_default_logger(previous);
}
BENCHMARK(BM_ReaderThroughputDebugLines)->ArgName("pid")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
