#pragma once

// The catalogue of a working root: the saved missions in "missions" and the recorded runs in "runs",
// each run with its summary.json when there is one.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/metadata.hpp"
#include "config/result.hpp"

namespace aerovant {

// The Context's mission list: entry 0 the default configuration (after start-up), then the saved
// missions in ascending dateTime; currentIndex names the mission whose configuration is loaded.
struct MissionList {
  std::vector<MissionMetadata> missions;
  std::optional<std::size_t> currentIndex;

  bool operator==(const MissionList&) const = default;
};

// Mission order: byte-wise comparison of dateTime (an empty one first).
bool byDateTime(const MissionMetadata& a, const MissionMetadata& b);

// Whether a whole folder name is "run_" + number + "_" + "YYYY-mm-dd_HH-MM-SS" (ASCII digits). The
// number takes three digits or more, so runs from 1000 on stay listed (the live session pads to at
// least three digits).
bool isRunFolderName(std::string_view name);

// The folder name of run `number` started at `dateTime`: "run_" + the number with at least three
// digits, zero-padded, + "_" + dateTime.
std::string runFolderName(std::uint64_t number, std::string_view dateTime);

// The file in the runs folder that new runs lock while they take their numbers; never a run.
inline constexpr const char* kRunNumberLockFile = ".run-number.lock";

// The number in a run folder's name, when the name matches the pattern and the number fits.
std::optional<std::uint64_t> runFolderNumber(std::string_view name);

// The number of a new run: one above every listed run (0 for none). Refused, rather than wrapped to
// 0, when a listed run holds the largest number there is.
Result<std::uint64_t> nextRunNumber(const std::vector<RunMetadata>& listed);

// Lists the missions folder (created when missing, that level only): every regular file named
// "<something>.json" whose metadata reads, sorted by dateTime. Never throws.
std::vector<MissionMetadata> loadMissionCatalogue(const std::filesystem::path& missionsFolder);

// Lists the runs folder (created when missing; a failure to create it throws the file-system error):
// every folder whose name matches the pattern and whose config_used.json reads, with its summary,
// ascending by run_number.
std::vector<RunMetadata> scanRunCatalogue(const std::filesystem::path& runsFolder);

// Reads a summary.json: no file gives an empty optional; a broken file an error text
// ("Failed to load file: {}", "No metadata info found within parsed file", "Error while extracting summary: {}").
Result<std::optional<RunSummary>> readRunSummaryFile(const std::filesystem::path& summaryPath);

}  // namespace aerovant
