#pragma once

// Helpers for the tests that run the built program on a working root of their own:
// roots made from the repository's configuration, a child process with a deadline,
// and readers for what a run leaves behind.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace aerovant::e2e {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

inline nlohmann::json readJsonFile(const fs::path& file) { return nlohmann::json::parse(readFile(file)); }

// Size of a file that may not exist yet (0 then).
inline std::uintmax_t sizeOf(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

// Polls until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds limit,
                      std::chrono::milliseconds poll = std::chrono::milliseconds(100)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(poll);
  }
  return condition();
}

inline void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

inline std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) {
      return fields;
    }
    start = comma + 1;
  }
}

// The repository's shipped configuration, headless, with a mission short enough that a
// paced run lasts a few simulated seconds: three waypoints within a metre of home.
inline nlohmann::json shortMissionConfig() {
  nlohmann::json config = nlohmann::json::parse(readFile(fs::path(AEROVANT_SOURCE_DIR) / "resources" / "config.json"));
  config["general"]["gui_enabled"] = false;
  nlohmann::json& mission = config["mission"];
  const auto waypoint = [](double x, double y, double z, double yawDeg) {
    return nlohmann::json{{"position", {x, y, z}},
                          {"yaw", yawDeg},
                          {"acceptance_radius", 0.2},
                          {"acceptance_yaw", 5.0},
                          {"hold_time", nullptr}};
  };
  mission["waypoints"] = nlohmann::json::array({waypoint(0.0, 0.0, -0.5, 0.0), waypoint(0.3, 0.3, -0.8, 20.0),
                                                waypoint(0.0, 0.0, -0.5, 0.0)});
  mission["waypoint_behaviour"]["minimum_target_time"] = 1.5;
  mission["rtl_behaviour"]["minimum_target_time"] = 1.0;
  mission["rtl_behaviour"]["hold_time"] = 0.5;
  return config;
}

// The shortest mission there is: one waypoint half a metre up, then home.
inline nlohmann::json oneWaypointConfig() {
  nlohmann::json config = shortMissionConfig();
  config["mission"]["waypoints"] = nlohmann::json::array({config["mission"]["waypoints"][0]});
  return config;
}

// A fresh working root below the temporary directory, removed with its content.
class WorkingRoot {
 public:
  explicit WorkingRoot(const nlohmann::json& config) {
    std::string pattern = (fs::temp_directory_path() / "aerovant-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = fs::canonical(pattern);
    writeFile(path_ / "resources" / "config.json", config.dump(4));
  }
  ~WorkingRoot() {
    std::error_code ignored;
    // A test may leave folders without write permission behind, or links to devices (whose
    // permissions are not ours to change).
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
      if (it->is_symlink(ignored)) continue;
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
  }
  WorkingRoot(const WorkingRoot&) = delete;
  WorkingRoot& operator=(const WorkingRoot&) = delete;

  const fs::path& path() const noexcept { return path_; }
  fs::path runs() const { return path_ / "runs"; }

  // Run folders in name order (their numbers are zero-padded).
  std::vector<fs::path> runFolders() const {
    std::vector<fs::path> folders;
    if (fs::is_directory(runs())) {
      for (const auto& entry : fs::directory_iterator(runs())) {
        if (entry.is_directory()) {
          folders.push_back(entry.path());
        }
      }
    }
    std::sort(folders.begin(), folders.end());
    return folders;
  }

  std::string runtimeLog() const {
    const fs::path log = path_ / "logs" / "runtime.log";
    return fs::exists(log) ? readFile(log) : std::string();
  }

 private:
  fs::path path_;
};

struct ProcessOutcome {
  bool endedByItself = false;  // false: killed at the deadline
  int exitCode = -1;           // 128 + signal when a signal ended it
  std::string out;
  std::string err;
  double wallSeconds = 0.0;
};

struct ProcessOptions {
  std::chrono::seconds deadline{180};
  // Largest file the program may write, in bytes (0: no limit). Writes past it fail as on
  // a full disk; the signal a write would raise is ignored, so the program sees the error.
  rlim_t fileSizeLimit = 0;
  // The folder the program starts in; the root when empty.
  fs::path workingDirectory{};
};

// The built program started on a working root, without a shell; runs alongside others
// until wait() is called.
class ProgramRun {
 public:
  ProgramRun(const fs::path& root, ProcessOptions options = {})
      : options_(options), start_(std::chrono::steady_clock::now()) {
    capture_ = root.parent_path() / (root.filename().string() + ".capture-" + std::to_string(counter()++));
    fs::create_directories(capture_);
    const std::string outPath = (capture_ / "out").string();
    const std::string errPath = (capture_ / "err").string();
    std::vector<std::string> storage{AEROVANT_EXECUTABLE, "--root", root.string()};
    std::vector<char*> argv;
    for (auto& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string workDir = options.workingDirectory.empty() ? root.string() : options.workingDirectory.string();

    // Only async-signal-safe calls between fork and exec: the test process may have threads.
    pid_ = ::fork();
    if (pid_ < 0) {
      throw std::runtime_error("cannot fork");
    }
    if (pid_ == 0) {
      const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(workDir.c_str()) != 0) {
        ::_exit(126);
      }
      ::close(out);
      ::close(err);
      // The stop signals as a terminal gives them: a test run started in the background inherits
      // SIGINT ignored, and the program rightly keeps an ignored signal ignored.
      struct sigaction standard {};
      standard.sa_handler = SIG_DFL;
      for (const int stop : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(stop, &standard, nullptr);
      if (options.fileSizeLimit != 0) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, nullptr);
        const struct rlimit limit {
          options.fileSizeLimit, options.fileSizeLimit
        };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
          ::_exit(126);
        }
      }
      ::execve(argv[0], argv.data(), environ);
      ::_exit(127);
    }
  }

  ~ProgramRun() {
    if (pid_ > 0 && !endStatus_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    fs::remove_all(capture_, ignored);
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Sends a signal to the running program.
  void signal(int number) const {
    if (pid_ <= 0 || ::kill(pid_, number) != 0) {
      throw std::runtime_error("cannot signal the program");
    }
  }

  pid_t pid() const { return pid_; }

  // Waits until the program ends or the deadline passes (then it is killed).
  ProcessOutcome wait() { return waitBy(start_ + options_.deadline); }

  // Whether the program is still running; an end seen here is kept for the wait to report.
  bool running() {
    int status = 0;
    if (!endStatus_ && ::waitpid(pid_, &status, WNOHANG) == pid_) endStatus_ = status;
    return !endStatus_;
  }

  // Waits until the program ends or the given moment, whichever comes first (then it is killed).
  ProcessOutcome waitBy(std::chrono::steady_clock::time_point deadline) {
    ProcessOutcome outcome;
    int status = endStatus_.value_or(0);
    outcome.endedByItself = endStatus_.has_value();
    while (!outcome.endedByItself) {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        outcome.endedByItself = true;
        break;
      }
      if (done < 0) {
        throw std::runtime_error("waitpid failed");
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    outcome.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = readFile(capture_ / "out");
    outcome.err = readFile(capture_ / "err");
    return outcome;
  }

 private:
  static int& counter() {
    static int value = 0;
    return value;
  }

  ProcessOptions options_;
  std::chrono::steady_clock::time_point start_;
  std::optional<int> endStatus_;
  fs::path capture_;
  pid_t pid_ = -1;
};

inline ProcessOutcome runProgramOn(const fs::path& root, ProcessOptions options = {}) {
  ProgramRun run(root, options);
  return run.wait();
}

// The seventeen recordings: header line as written, and the number of fields of a data line
// (the header of some files names fewer columns than a line holds).
struct RecordingLayout {
  const char* file;
  const char* header;
  std::size_t fields;
};

inline const std::vector<RecordingLayout>& recordingLayouts() {
  static const std::vector<RecordingLayout> layouts{
      {"state.csv", "Stamp,x,y,z,vx,vy,vz,ax,ay,az,qw,qx,qy,qz,wx,wy,wz", 17},
      {"estimate.csv", "Stamp,x,y,z,vx,vy,vz,qw,qx,qy,qz,wx,wy,wz,GX,GY,GZ,AX,AY,AZ", 20},
      {"setpoint.csv", "Stamp,x,y,z,vx,vy,vz,ax,ay,az,yaw", 11},
      {"trajectory_target.csv", "Stamp,x,y,z,yaw,target_time", 6},
      {"control.csv", "Stamp,T,tX,tY,tZ", 5},
      {"pid.csv", "Stamp,mode,errX,errY,errZ,pX,pY,pZ,iX,iY,iZ,dX,dY,dZ,outX,outY,outZ", 17},
      {"mixer.csv", "Stamp,v1,v2,v3,v4,f1,f2,f3,f4,,,,", 9},
      {"actuator.csv", "Stamp,v1,v2,v3,v4,I1,I2,I3,I4,T1,T2,T3,T4,V1,V2,V3,V4", 21},
      {"imu.csv", "Stamp,gx,gy,gz,ax,ay,az,bG_x,bG_y,bG_z,b_A_x,b_A_y,b_A_z", 13},
      {"gps.csv", "Stamp,x,y,z,vx,vy,vz", 7},
      {"magnetometer.csv", "Stamp,m_x,m_y,m_z", 4},
      {"barometer.csv", "Stamp,pressure", 2},
      {"waypoint.csv", "Stamp,mission_status,id,x,y,z,yaw,assigned_time,reached_time,elapsed_time", 19},
      {"battery.csv", "Stamp,Voltage,Current,soc,T,Power", 6},
      {"monitor.csv",
       "Stamp,batterySoc,gpsHealth,gpsLastUpdate,imuHealth,imuLastUpdate,magHealth,magLastUpdate,batteryHealth,"
       "batteryLastUpdate,actuator1Health,actuator1LastUpdate,actuator2Health,actuator2LastUpdate,actuator3Health,"
       "actuator3LastUpdate,actuator4Health,actuator4LastUpdate",
       18},
      {"flight_status.csv", "Stamp,mode,status,,,,", 3},
      {"events.csv", "Stamp, EventType, Value,,", 0},  // commands only; a headless run issues none
  };
  return layouts;
}

// Lines of one recording after its header, split into fields.
inline std::vector<std::vector<std::string>> dataRows(const fs::path& file) {
  std::vector<std::vector<std::string>> rows;
  const auto lines = splitLines(readFile(file));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    rows.push_back(splitFields(lines[i]));
  }
  return rows;
}

inline double number(const std::string& field) {
  std::size_t used = 0;
  const double value = std::stod(field, &used);
  if (used != field.size()) {
    throw std::invalid_argument("not a number: " + field);
  }
  return value;
}

}  // namespace aerovant::e2e
