#pragma once

// The runtime context of the whole process: the core runtime (paths, topics, pool, logging) plus the
// configuration, the catalogues of saved missions and recorded runs, and the start-up selection.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "config/metadata.hpp"
#include "config/result.hpp"
#include "config/workspace_catalogue.hpp"
#include "core/runtime_context.hpp"

namespace aerovant {

// The folder of a new run and the number it was given.
struct NewRunFolder {
  std::filesystem::path path;
  std::uint64_t number = 0;
};

class Context : public RuntimeContext {
 public:
  // Takes the canonical working root. Scans runs and missions (creating both folders when missing),
  // sets up file logging, takes the newest run folder and selects the start-up configuration.
  // Throws what the file system throws when the runs folder cannot be created or listed.
  explicit Context(std::filesystem::path root);
  ~Context() override;

  // ---- catalogue readers (no state of the Context involved) ----
  static std::vector<MissionMetadata> loadMissions(const std::filesystem::path& missionsFolder);
  static std::vector<RunMetadata> scanRuns(const std::filesystem::path& runsFolder);
  static Result<std::optional<RunSummary>> readRunSummary(const std::filesystem::path& summaryPath);

  // ---- start-up selection (the constructor calls both, once) ----
  // Loads the default file into `config` and puts its metadata first in the mission list; when it
  // cannot be read or loaded the built-in configuration takes its place and is written to that path
  // (an unreadable file is first moved aside as "<name>.broken-<date-time>"). The built-in file is only
  // ever created, never written over: when another start has written one meanwhile, that one is read
  // and used. True when the built-in configuration was used.
  bool loadDefaultConfiguration(const std::filesystem::path& defaultPath);
  // The newest dated mission that loads, else the default entry, else the built-in configuration.
  void selectConfiguration(const std::filesystem::path& defaultPath, bool builtInUsed);

  // ---- changes made while the program runs ----
  // Creates a run folder below the runs folder; refuses one that exists already. A folder made this
  // way (or by createNewRunFolder or saveUsedConfig) is the only kind a failed registration removes.
  Result<void> createRunFolder(const std::filesystem::path& folder);
  // Creates the folder of a new run started at `dateTime`, numbered one above every run of `listed`
  // (a live session passes its own copy of the run list, a headless run the Context's). A number that
  // a name in the runs folder bears already, whatever its date, is passed over for the next one:
  // another process may be starting a run on the same root at the same moment. Gives up after a
  // bounded number of folders taken in between; never writes into or removes a folder it did not
  // make. Refused, rather than wrapped to 0, when no larger number is left.
  Result<NewRunFolder> createNewRunFolder(const std::vector<RunMetadata>& listed, std::string_view dateTime);
  // Writes `config`'s document as config_used.json into the run's folder (creating the folder when it
  // does not exist), appends the run and makes it the current run. False on failure, after removing
  // the folder only when this Context created it. A folder that already holds a config_used.json is
  // never written into.
  bool saveUsedConfig(const RunMetadata& run);
  // The path of a new mission file for a user-given name: missions folder / "<name>.json". Refuses an
  // empty name, ".", "..", and names holding a path separator or a NUL.
  Result<std::filesystem::path> missionPathForName(std::string_view name) const;
  // Writes the configuration's document to metadata.path. With overwrite the path must be that of
  // mission entry `index`, which is then replaced; without it the path must be a new
  // "<name>.json" directly in the missions folder, never an existing file, and the entry is appended.
  // Returns the entry's index, or "Error writing to {path}: {reason}".
  Result<std::size_t> writeConfiguration(const MissionMetadata& metadata, std::size_t index, const Config& config,
                                         bool overwrite);
  std::vector<RunMetadata> getRuns() const { return runs; }
  MissionList getMissions() const { return missions; }
  // Gives the newest run with the same run_id the run's summary (set, replaced or cleared).
  void updateRunSummary(const RunMetadata& run);

  std::filesystem::path currentRunPath;  // newest run's folder; where the recorder writes
  Config config;
  std::vector<RunMetadata> runs;  // ascending run_number
  MissionList missions;

 protected:
  std::uint64_t poolThreadCount() const override;

 private:
  // A default file that is there but could not be used: what is wrong with it and what was done with it.
  struct UnusableDefault {
    std::string problem;
    std::string done;
    bool builtInWritten = false;
    bool readBack = false;  // another start's file, written in its place meanwhile, is used
  };
  // Says on standard error, in one line, that the default file could not be used, and what the
  // program runs on instead.
  void reportUnusableDefault(const std::filesystem::path& defaultPath);

  std::set<std::filesystem::path> createdRunFolders_;
  bool runsLockWarned_ = false;  // the log says once that new runs are numbered without the lock
  std::optional<UnusableDefault> unusableDefault_;
};

}  // namespace aerovant
