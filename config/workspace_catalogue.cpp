/*
 * Builds the catalogue of a working root by listing mission files and run folders, reading each
 * one's metadata and sorting the results. Run folders are recognised by a fixed name pattern, and
 * each listed run gets its summary.json parsed by readRunSummaryFile when that file exists. A file
 * that fails to read is logged and skipped, so the rest of the folder still lists. Of the listing
 * functions, only scanRunCatalogue can throw, when it creates or iterates the runs folder.
 * nextRunNumber takes the listed runs and picks the next number.
 */
#include "config/workspace_catalogue.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "config/json_file.hpp"

namespace aerovant {

namespace fs = std::filesystem;
using nlohmann::json;

bool byDateTime(const MissionMetadata& a, const MissionMetadata& b) { return a.dateTime < b.dateTime; }

// The digits after "run_" are counted first, and then the remainder must match the stamp exactly.
// Example: "run_12" followed by a stamp is rejected because it has only two digits, while
// "run_1234" followed by a stamp passes.
bool isRunFolderName(std::string_view name) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  constexpr std::string_view prefix = "run_";
  if (!name.starts_with(prefix)) return false;
  std::size_t i = prefix.size();
  while (i < name.size() && isDigit(name[i])) ++i;
  // This also rejects a name with no digits at all.
  if (i - prefix.size() < 3) return false;
  constexpr std::string_view stamp = "_####-##-##_##-##-##";  // # is a digit
  const std::string_view rest = name.substr(i);
  // An exact length check, so any text after the stamp rejects the name.
  if (rest.size() != stamp.size()) return false;
  for (std::size_t k = 0; k < stamp.size(); ++k) {
    // Each '#' position needs a digit, and every other position must equal the stamp's character,
    // so the '_' and '-' separators are checked too.
    if (stamp[k] == '#' ? !isDigit(rest[k]) : rest[k] != stamp[k]) return false;
  }
  return true;
}

std::string runFolderName(std::uint64_t number, std::string_view dateTime) {
  // The {:03} specifier pads the number to at least three digits: 7 becomes "007" and 1234 stays
  // "1234", which are the forms isRunFolderName accepts.
  return fmt::format("run_{:03}_{}", number, dateTime);
}

std::optional<std::uint64_t> runFolderNumber(std::string_view name) {
  if (!isRunFolderName(name)) return std::nullopt;
  constexpr std::size_t first = 4;  // after "run_"
  // The name has already been validated, so this finds the '_' that directly follows the digits.
  const std::size_t end = name.find('_', first);
  std::uint64_t number = 0;
  const auto [ptr, ec] = std::from_chars(name.data() + first, name.data() + end, number);
  // from_chars reports result_out_of_range for a digit run too large for 64 bits, such as a
  // 25-digit number, and that case yields nullopt.
  if (ec != std::errc() || ptr != name.data() + end) return std::nullopt;
  return number;
}

Result<std::uint64_t> nextRunNumber(const std::vector<RunMetadata>& listed) {
  // An optional keeps "no runs" apart from "a run numbered 0": a single run 0 gives 1, and an
  // empty list gives 0.
  std::optional<std::uint64_t> highest;
  for (const RunMetadata& run : listed) {
    if (!highest || run.run_number > *highest) highest = run.run_number;
  }
  if (!highest) return std::uint64_t{0};
  if (*highest == std::numeric_limits<std::uint64_t>::max()) {
    return Result<std::uint64_t>::failure(
        fmt::format("no run number is left: a listed run already has the largest one ({})", *highest));
  }
  return *highest + 1;
}

namespace {

bool isJsonFileName(const std::string& name) {
  constexpr std::string_view ext = ".json";
  // The name must be longer than ".json", so a file named exactly ".json" is not taken.
  return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

std::int64_t runtimeOf(const json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) throw std::out_of_range(fmt::format("runtime_us out of range: {}", u));
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Both bounds are exactly representable as doubles (-2^63 and 2^63), so any value that passes
    // converts without overflow. NaN fails both comparisons and throws. The cast truncates toward
    // zero.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
      throw std::out_of_range(fmt::format("runtime_us out of range: {}", d));
    }
    return static_cast<std::int64_t>(d);
  }
  throw std::invalid_argument(fmt::format("runtime_us is not a number: {}", v.type_name()));
}

bool flagOf(const json& md, const char* key) {
  const auto it = md.find(key);
  // A missing flag reads as false. A value of another type throws, and readRunSummaryFile catches
  // that.
  if (it == md.end()) return false;
  if (!it->is_boolean()) throw std::invalid_argument(fmt::format("{} is not a boolean: {}", key, it->type_name()));
  return it->get<bool>();
}

}  // namespace

Result<std::optional<RunSummary>> readRunSummaryFile(const fs::path& summaryPath) {
  using R = Result<std::optional<RunSummary>>;
  std::error_code ec;
  // An unreadable status counts as "no file" and yields an empty optional rather than an error. A
  // dangling symlink counts as present and goes on to the read.
  if (!fs::exists(fs::symlink_status(summaryPath, ec))) return std::optional<RunSummary>{};

  auto document = readJsonFile(summaryPath);
  if (!document) {
    spdlog::warn("[Context] Failed to read summary.json: {}", document.error());
    return R::failure("Failed to load file: " + document.error());
  }
  json& doc = document.value();
  if (!doc.is_object() || !doc.contains("metadata") || !doc["metadata"].is_object()) {
    return R::failure("No metadata info found within parsed file");
  }
  const json& md = doc["metadata"];
  RunSummary summary;
  try {
    summary.replay_available = flagOf(md, "replay_available");
    summary.results_available = flagOf(md, "results_available");
    // A missing end_status is read as the text "unknown". Any exception from the conversion is
    // caught below.
    summary.end_status = msg::fromString<SimulationEndStatus>(md.value("end_status", std::string("unknown")));
    if (const auto it = md.find("runtime_us"); it != md.end()) summary.runtime_us = runtimeOf(*it);
    // A null trigger leaves the default, while a value that is not a string throws in get.
    if (const auto it = md.find("milestone_trigger"); it != md.end() && !it->is_null()) {
      summary.milestone_trigger = msg::fromString<msg::FlightMilestone>(it->get<std::string>());
    }
  } catch (const std::exception& e) {
    spdlog::error("[Context] JSON error in summary.json {}: {}", summaryPath.string(), e.what());
    return R::failure(fmt::format("Error while extracting summary: {}", e.what()));
  }
  // complete is set only after every field has parsed. doc is moved last because md refers into
  // it.
  summary.complete = true;
  summary.document = std::move(doc);
  return std::optional<RunSummary>(std::move(summary));
}

std::vector<MissionMetadata> loadMissionCatalogue(const fs::path& missionsFolder) {
  std::vector<MissionMetadata> missions;
  std::error_code ec;
  // Only this one level is created. Errors go to ec and surface through the is_directory check.
  if (!fs::exists(fs::symlink_status(missionsFolder, ec))) fs::create_directory(missionsFolder, ec);
  if (!fs::is_directory(missionsFolder, ec)) {
    spdlog::info("[Context] Invalid mission folder path: {}", missionsFolder.string());
    return missions;
  }

  std::set<std::string> seenIds;
  fs::directory_iterator it(missionsFolder, ec);
  if (ec) spdlog::error("[Context] Cannot list mission folder {}: {}", missionsFolder.string(), ec.message());
  // An error from increment ends the loop quietly and keeps the missions read so far.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code typeEc;
    if (!entry.is_regular_file(typeEc)) continue;
    const std::string name = entry.path().filename().string();
    if (!isJsonFileName(name)) continue;

    auto metadata = readMissionMetadata(entry.path());
    if (!metadata) {
      spdlog::warn("[Context] Skipping mission file {}: {}", entry.path().string(), metadata.error());
      continue;
    }
    // A duplicate id is warned about but still kept in the list.
    if (!seenIds.insert(metadata.value().mission_id).second) {
      spdlog::warn("[Context] Duplicate mission_id detected: {} in file {}", metadata.value().mission_id,
                   entry.path().string());
    }
    missions.push_back(std::move(metadata).value());
  }
  std::stable_sort(missions.begin(), missions.end(), byDateTime);
  spdlog::info("[Context] Loaded {} mission configs", missions.size());
  return missions;
}

std::vector<RunMetadata> scanRunCatalogue(const fs::path& runsFolder) {
  // Unlike loadMissionCatalogue, errors here throw, and so do errors from the directory_iterator
  // below.
  if (!fs::is_directory(runsFolder)) fs::create_directory(runsFolder);  // throws when a file is in the way

  std::vector<RunMetadata> runs;
  for (const auto& entry : fs::directory_iterator(runsFolder)) {
    std::error_code typeEc;
    if (!entry.is_directory(typeEc)) continue;
    const std::string name = entry.path().filename().string();
    if (!isRunFolderName(name)) {
      spdlog::debug("[Context] Folder name '{}' does not match run pattern", name);
      continue;
    }
    const fs::path configUsed = entry.path() / "config_used.json";
    std::error_code existsEc;
    // A run folder without config_used.json is skipped without a warning.
    if (!fs::exists(configUsed, existsEc)) continue;  // a folder the run never wrote into
    auto run = readRunMetadata(configUsed);
    if (!run) {
      spdlog::warn("[Context] Skipping run folder {}: {}", name, run.error());
      continue;
    }
    auto summary = readRunSummaryFile(entry.path() / "summary.json");
    // When the summary fails to read, the run is still listed without a summary.
    if (!summary) {
      spdlog::warn("Failed to parse summary from folder {}: {}", name, summary.error());
    } else if (summary.value()) {
      run.value().summary = std::move(*summary.value());
    }
    runs.push_back(std::move(run).value());
  }
  std::stable_sort(runs.begin(), runs.end(), [](const RunMetadata& a, const RunMetadata& b) {
    if (a.run_number != b.run_number) return a.run_number < b.run_number;
    // Ties on run_number are broken by folder name, so the order does not depend on the order of
    // the directory listing.
    return a.path.filename() < b.path.filename();
  });
  return runs;
}

}  // namespace aerovant
