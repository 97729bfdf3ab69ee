#include "config/context.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "config/json_file.hpp"
#include "core/time_utils.hpp"

namespace aerovant {

namespace fs = std::filesystem;

namespace {

bool samePath(const fs::path& a, const fs::path& b) { return a.lexically_normal() == b.lexically_normal(); }

// A mission name is one plain file-name part.
std::optional<std::string> invalidMissionName(std::string_view name) {
  if (name.empty()) return "the mission name is empty";
  if (name == "." || name == "..") return fmt::format("'{}' is not a mission name", name);
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return "the mission name must not hold a path separator";
  }
  return std::nullopt;
}

}  // namespace

Context::Context(fs::path root) : RuntimeContext(std::move(root)) {
  runs = scanRuns(runsPath);
  missions.missions = loadMissions(missionsPath);
  missions.currentIndex.reset();
  spdlog::info("[Context] Initializing aerovant software.");
  setupLogging();
  if (!runs.empty()) currentRunPath = runs.back().path;
  const fs::path defaultPath = rootPath / "resources" / "config.json";
  const bool builtInUsed = loadDefaultConfiguration(defaultPath);
  selectConfiguration(defaultPath, builtInUsed);
  reportUnusableDefault(defaultPath);
  spdlog::info("[Context] Working path: {}", rootPath.string());
}

Context::~Context() = default;

std::uint64_t Context::poolThreadCount() const { return config.general().central_thread_number; }

std::vector<MissionMetadata> Context::loadMissions(const fs::path& missionsFolder) {
  return loadMissionCatalogue(missionsFolder);
}

std::vector<RunMetadata> Context::scanRuns(const fs::path& runsFolder) { return scanRunCatalogue(runsFolder); }

Result<std::optional<RunSummary>> Context::readRunSummary(const fs::path& summaryPath) {
  return readRunSummaryFile(summaryPath);
}

namespace {

// What is wrong with a default file that could not be used, for the person starting the program: a
// name that leads to no regular file is told by what it leads to, a file by why it was refused.
std::string describeUnusable(const fs::path& path, const std::string& error) {
  std::error_code ec;
  const fs::file_status own = fs::symlink_status(path, ec);
  const bool link = fs::is_symlink(own);
  const fs::file_status target = link ? fs::status(path, ec) : own;
  if (link && ec && ec != std::errc::no_such_file_or_directory) {
    return fmt::format("it is a link that cannot be followed ({})", ec.message());
  }
  const char* what = nullptr;
  switch (target.type()) {
    case fs::file_type::regular:
      // A regular file gives "Invalid file stream" only when it cannot be opened.
      return error == "Invalid file stream" ? std::string("it cannot be opened for reading") : error;
    case fs::file_type::not_found:
      what = "nothing";
      break;
    case fs::file_type::directory:
      what = "a folder";
      break;
    case fs::file_type::fifo:
      what = "a FIFO";
      break;
    case fs::file_type::block:
    case fs::file_type::character:
      what = "a device";
      break;
    case fs::file_type::socket:
      what = "a socket";
      break;
    default:
      what = "something other than a file";
      break;
  }
  return link ? fmt::format("it is a link to {}, not to a file", what) : fmt::format("it is {}, not a file", what);
}

}  // namespace

bool Context::loadDefaultConfiguration(const fs::path& defaultPath) {
  spdlog::info("[Context] Loading default configuration in {}", defaultPath.string());
  // What the name held when it was read: only that file, if it fails, is told about and moved aside.
  struct stat seen {};
  const bool present = ::lstat(defaultPath.c_str(), &seen) == 0;
  std::string error;
  auto metadata = readMissionMetadata(defaultPath);
  if (!metadata) {
    spdlog::error("Failed to read default mission metadata in {}: {}", defaultPath.string(), metadata.error());
    error = metadata.error();
  } else if (auto loaded = config.loadFromFile(defaultPath); !loaded) {
    spdlog::error("Failed to load default configuration in {}: {}", defaultPath.string(), loaded.error());
    error = loaded.error();
  } else {
    missions.missions.insert(missions.missions.begin(), metadata.value());
    return false;
  }

  // A missing file is a first start; anything else there is told to the person (after the selection,
  // which decides what the program runs on).
  std::error_code ec;
  if (present) {
    unusableDefault_ = UnusableDefault{describeUnusable(defaultPath, error), "it is left as it is", false};
  }

  // The file is about to be replaced by the built-in configuration: move what the user had aside. Not
  // a file that another start has put there since this one read the name.
  struct stat now {};
  if (present && fs::is_regular_file(defaultPath, ec) && ::lstat(defaultPath.c_str(), &now) == 0 &&
      now.st_dev == seen.st_dev && now.st_ino == seen.st_ino) {
    fs::path kept = defaultPath;
    kept += ".broken-" + currentDateTimeString();
    if (!fs::exists(kept, ec)) {
      fs::rename(defaultPath, kept, ec);
      if (ec) {
        spdlog::warn("[Context] Could not keep the unreadable default configuration aside: {}", ec.message());
        unusableDefault_->done = fmt::format("it could not be kept aside ({}) and is left as it is", ec.message());
      } else {
        spdlog::warn("[Context] Kept the unreadable default configuration as {}", kept.string());
        unusableDefault_->done = fmt::format("it is kept as {}", kept.string());
      }
    }
  }

  // Written only where no file is: another start on this root may have written its own built-in
  // configuration since this one found none, and every start then takes the first one written, with
  // its mission id.
  const MissionMetadata builtIn = makeDefaultMissionMetadata(defaultPath);
  Config builtInConfig(builtIn);
  if (auto written = writeNewJsonFile(defaultPath, builtInConfig.document); !written) {
    if (fs::symlink_status(defaultPath, ec).type() != fs::file_type::not_found) {
      if (auto other = readMissionMetadata(defaultPath); other && config.loadFromFile(defaultPath)) {
        missions.missions.insert(missions.missions.begin(), other.value());
        if (unusableDefault_) unusableDefault_->readBack = true;
        return false;
      }
    }
    spdlog::error("[Context] Failed to write new configuration to file {} (overwrite = false), with error: {}",
                  defaultPath.string(), written.error());
    spdlog::warn(
        "[Context] Could not save backup hardcoded configuration to disk. Program proceeds since it's loaded in "
        "memory");
  } else if (unusableDefault_) {
    unusableDefault_->builtInWritten = true;
  }
  missions.missions.insert(missions.missions.begin(), builtIn);
  config = std::move(builtInConfig);
  return true;
}

void Context::reportUnusableDefault(const fs::path& defaultPath) {
  if (!unusableDefault_) return;
  const UnusableDefault& unusable = *unusableDefault_;
  std::string used;
  const std::size_t index = missions.currentIndex.value_or(0);
  if (unusable.readBack) {
    used = "the configuration another start wrote in its place meanwhile is used";
  } else if (index != 0 && index < missions.missions.size()) {
    const MissionMetadata& chosen = missions.missions[index];
    used = fmt::format("the program runs on the saved mission '{}' ({}){}", chosen.mission_name,
                       chosen.path.string(),
                       unusable.builtInWritten ? ", and the built-in configuration is written in its place" : "");
  } else {
    used = unusable.builtInWritten ? "the built-in configuration is written in its place and used"
                                   : "the built-in configuration is used, without being saved";
  }
  // The runtime log keeps it; the person starting the program is told on standard error, in one line.
  const std::string text =
      fmt::format("{} cannot be used: {}; {}; {}.", defaultPath.string(), unusable.problem, unusable.done, used);
  spdlog::error("[Context] {}", text);
  std::cerr << text << std::endl;
}

void Context::selectConfiguration(const fs::path& defaultPath, bool builtInUsed) {
  for (std::size_t i = missions.missions.size(); i-- > 0;) {
    const MissionMetadata& entry = missions.missions[i];
    if (entry.dateTime.empty()) continue;
    if (config.loadFromFile(entry.path)) {
      missions.currentIndex = i;
      config.setMetadata(entry);
      spdlog::info("[Context] Loading configuration saved on {}: name: {}, id: {}, description: {}", entry.dateTime,
                   entry.mission_name, entry.mission_id, entry.description);
      return;
    }
    spdlog::error("[Context] Failed to load initial configuration file (name = {}). Moving over to next in line",
                  entry.mission_name);
  }

  spdlog::debug("[Context] Not successful in loading any dated configuration. Going back to default.");
  if (missions.missions.empty()) {
    // Only reachable when loadDefaultConfiguration was not called first.
    missions.missions.push_back(makeDefaultMissionMetadata(defaultPath));
    builtInUsed = true;
  }
  if (config.loadFromFile(missions.missions[0].path)) {
    config.setMetadata(missions.missions[0]);
    missions.currentIndex = 0;
    return;
  }
  spdlog::error("[Context] Failed to load default configuration file (name = {}). Failsafe loading hardcoded mission",
                missions.missions[0].mission_name);
  if (!builtInUsed) missions.missions[0] = makeDefaultMissionMetadata(defaultPath);
  config = Config(missions.missions[0]);
  config.setMetadata(missions.missions[0]);
  missions.currentIndex = 0;
}

namespace {

// Folders taken by other starts in between before a new run gives up.
constexpr int kRunFolderAttempts = 64;

// The run numbers that names in the runs folder bear, whatever their dates.
std::set<std::uint64_t> numbersInUse(const fs::path& runsFolder) {
  std::set<std::uint64_t> numbers;
  std::error_code ec;
  for (fs::directory_iterator it(runsFolder, ec), end; !ec && it != end; it.increment(ec)) {
    if (const auto number = runFolderNumber(it->path().filename().string())) numbers.insert(*number);
  }
  return numbers;
}

// Starts on one root take their numbers one at a time: starts a second apart name their folders
// differently, so mkdir alone cannot keep two of them from one number. The lock is a file's inside
// the runs folder, opened for writing: file systems that lock over the network (NFS) give an
// exclusive lock only on such a descriptor. The file takes its creator's permissions, so another user
// sharing the root may only read it: a descriptor opened for reading locks it on a local disk. Where
// it cannot be taken, the log says so once and the folder's name still keeps apart the starts of one
// second.
class RunsFolderLock {
 public:
  explicit RunsFolderLock(const fs::path& folder) : file_(folder / kRunNumberLockFile) {
    descriptor_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor_ < 0 && errno == EACCES) descriptor_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) {
      failure_ = errno;
      return;
    }
    while (::flock(descriptor_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      failure_ = errno;
      break;
    }
  }
  ~RunsFolderLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  RunsFolderLock(const RunsFolderLock&) = delete;
  RunsFolderLock& operator=(const RunsFolderLock&) = delete;

  // Why the lock is not held, or empty when it is.
  std::string failure() const {
    return failure_ == 0 ? std::string() : fmt::format("Cannot lock {}: {}", file_.string(), std::strerror(failure_));
  }

 private:
  fs::path file_;
  int descriptor_ = -1;
  int failure_ = 0;
};

}  // namespace

Result<NewRunFolder> Context::createNewRunFolder(const std::vector<RunMetadata>& listed, std::string_view dateTime) {
  using R = Result<NewRunFolder>;
  const auto first = nextRunNumber(listed);
  if (!first) return R::failure(fmt::format("Cannot number a new run in {}: {}", runsPath.string(), first.error()));

  const RunsFolderLock numbering(runsPath);
  if (const std::string failure = numbering.failure(); !failure.empty() && !runsLockWarned_) {
    runsLockWarned_ = true;
    spdlog::warn("[Context] {}; new runs are numbered without it, so starts at the same moment on this root may "
                 "take one number", failure);
  }
  std::uint64_t number = first.value();
  std::set<std::uint64_t> taken = numbersInUse(runsPath);
  for (int collisions = 0; collisions < kRunFolderAttempts;) {
    if (taken.count(number) == 0) {
      const fs::path folder = runsPath / runFolderName(number, dateTime);
      // mkdir refuses any existing name atomically, whatever is there.
      if (::mkdir(folder.c_str(), 0777) == 0) {
        createdRunFolders_.insert(folder.lexically_normal());
        return NewRunFolder{folder, number};
      }
      if (const int err = errno; err != EEXIST) {
        return R::failure(fmt::format("Cannot create run folder {}: {}", folder.string(), std::strerror(err)));
      }
      // Another start took this name since the folder was listed: look again.
      ++collisions;
      taken = numbersInUse(runsPath);
      taken.insert(number);
    }
    if (number == std::numeric_limits<std::uint64_t>::max()) {
      return R::failure(fmt::format("Cannot number a new run in {}: every number from {} up is taken",
                                    runsPath.string(), first.value()));
    }
    ++number;
  }
  return R::failure(fmt::format("Cannot create a run folder in {}: {} numbers were taken by other starts meanwhile",
                                runsPath.string(), kRunFolderAttempts));
}

Result<void> Context::createRunFolder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::create_directory(folder, ec)) {
    const std::string reason = ec ? ec.message() : "the folder exists already";
    return Result<void>::failure(fmt::format("Cannot create run folder {}: {}", folder.string(), reason));
  }
  createdRunFolders_.insert(folder.lexically_normal());
  return {};
}

bool Context::saveUsedConfig(const RunMetadata& run) {
  const fs::path folder = run.path.lexically_normal();
  const fs::path file = folder / "config_used.json";
  auto fail = [&](const std::string& reason) {
    spdlog::error("[Context] Failed to save configuration to {}. Error: {}", file.string(), reason);
    return false;
  };

  std::error_code ec;
  if (!fs::exists(fs::symlink_status(folder, ec))) {
    if (auto created = createRunFolder(folder); !created) return fail(created.error());
  }
  const bool ours = createdRunFolders_.count(folder) != 0;

  // Never rewrite the configuration another run recorded.
  auto written = writeNewJsonFile(file, config.document);
  if (!written) {
    if (ours) {
      fs::remove_all(folder, ec);
      createdRunFolders_.erase(folder);
    }
    return fail(written.error());
  }
  runs.push_back(run);
  currentRunPath = run.path;
  return true;
}

Result<fs::path> Context::missionPathForName(std::string_view name) const {
  if (auto invalid = invalidMissionName(name)) return Result<fs::path>::failure(*invalid);
  return missionsPath / (std::string(name) + ".json");
}

Result<std::size_t> Context::writeConfiguration(const MissionMetadata& metadata, std::size_t index,
                                                const Config& cfg, bool overwrite) {
  const fs::path& path = metadata.path;
  auto fail = [&](const std::string& reason) {
    spdlog::error("[Context] Failed to write new configuration to file {} (overwrite = {}), with error: {}",
                  path.string(), overwrite, reason);
    return Result<std::size_t>::failure(fmt::format("Error writing to {}: {}", path.string(), reason));
  };

  if (overwrite) {
    // Only a file the catalogue lists may be replaced, and only through its own entry.
    if (index >= missions.missions.size()) return fail(fmt::format("no mission entry {}", index));
    if (!samePath(missions.missions[index].path, path)) {
      return fail(fmt::format("mission entry {} belongs to {}", index, missions.missions[index].path.string()));
    }
    if (auto written = writeJsonFile(path, cfg.document); !written) return fail(written.error());
    missions.missions[index] = metadata;
    return index;
  }

  const std::string fileName = path.filename().string();
  constexpr std::string_view ext = ".json";
  if (!samePath(path.parent_path(), missionsPath) || fileName.size() < ext.size() ||
      fileName.compare(fileName.size() - ext.size(), ext.size(), ext) != 0) {
    return fail("a new mission must be a .json file directly in the missions folder");
  }
  if (auto invalid = invalidMissionName(std::string_view(fileName).substr(0, fileName.size() - ext.size()))) {
    return fail(*invalid);
  }
  if (auto written = writeNewJsonFile(path, cfg.document); !written) return fail(written.error());
  MissionMetadata entry = metadata;
  entry.overwritable = true;  // it is a mission file now
  missions.missions.push_back(std::move(entry));
  return missions.missions.size() - 1;
}

void Context::updateRunSummary(const RunMetadata& run) {
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    if (it->run_id == run.run_id) {
      it->summary = run.summary;
      return;
    }
  }
}

}  // namespace aerovant
