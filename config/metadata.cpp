/*
 * Turns a configuration document's "metadata" object into mission or run records, and puts records
 * back into a document. The two read functions load the file with readJsonFile, then hand the
 * parsed document to the matching parse function. Parsing fills each field from the object and
 * uses a default for any absent key. When the identifier is empty, parsing generates one, stores
 * it in the caller's document and rewrites the file through writeJsonFile; a failed rewrite is
 * only logged. Exceptions thrown while parsing are caught by the read functions and returned as
 * failure texts. The write functions only set keys.
 */
#include "config/metadata.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "config/json_file.hpp"
#include "core/time_utils.hpp"

namespace aerovant {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// "run_number": a number or a boolean, as an unsigned 64-bit value. Negative, fractional-overflow and
// non-finite numbers are refused rather than wrapped or converted with undefined behaviour.
std::uint64_t runNumberOf(const json& md) {
  // An absent key gives run number 0.
  const auto it = md.find("run_number");
  if (it == md.end()) return 0;
  const json& v = *it;
  // A boolean counts as 1 or 0, so true reads as run 1.
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n < 0) throw std::out_of_range(fmt::format("run_number is negative: {}", n));
    return static_cast<std::uint64_t>(n);
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // The negated comparisons also refuse NaN, because every comparison with NaN is false.
    // 18446744073709551616.0 is 2^64, the first value past the unsigned 64-bit range, so a value
    // that rounds to 2^64 is refused. 3.7 passes and truncates to 3.
    if (!(d >= 0.0) || !(d < 18446744073709551616.0)) {
      throw std::out_of_range(fmt::format("run_number out of range: {}", d));
    }
    return static_cast<std::uint64_t>(d);
  }
  return v.get<std::uint64_t>();  // raises the library's type error
}

}  // namespace

MissionMetadata parseMissionMetadata(json& document, const fs::path& path) {
  MissionMetadata m;
  // md.value throws type_error when "metadata" is not an object, or when a present key holds
  // another type; readMissionMetadata turns that into its failure text.
  if (document.is_object() && document.contains("metadata")) {
    json& md = document["metadata"];
    // The fallback name is the file name without its extension, e.g. "survey.json" gives "survey".
    m.mission_name = md.value("mission_name", path.stem().string());
    m.mission_id = md.value("mission_id", std::string());
    m.version = md.value("version", std::string("unknown"));
    m.description = md.value("description", std::string());
    m.dateTime = md.value("dateTime", std::string());
    if (m.mission_id.empty()) {
      spdlog::warn("[Config] Mission config {} is missing 'id'. Generating new one, writing back.", path.string());
      m.mission_id = generateUuid();
      // The change goes through the reference into the caller's document, so the document keeps
      // the new id even when the rewrite below fails.
      md["mission_id"] = m.mission_id;
      // On failure the record still carries the freshly generated id, so the next load generates a
      // different one.
      if (auto written = writeJsonFile(path, document); !written) {
        spdlog::error("[Config] Failed to update mission config {} with new id: {}", path.string(), written.error());
      }
    }
  } else {
    // Nothing is written back on this branch, so each load of such a file yields a new mission_id.
    spdlog::warn("[Config] No mission metadata found. Loading default with generated id");
    m.mission_name = path.stem().string();
    m.version = "unknown";
    m.mission_id = generateUuid();
  }
  m.path = path;
  // Set on both branches, unlike makeDefaultMissionMetadata, which clears it.
  m.overwritable = true;
  return m;
}

RunMetadata parseRunMetadata(json& document, const fs::path& configUsedPath) {
  RunMetadata r;
  if (document.is_object() && document.contains("metadata")) {
    json& md = document["metadata"];
    // The fallback is the stem of the used-config path, e.g. "config_used" for config_used.json.
    r.mission_name = md.value("mission_name", configUsedPath.stem().string());
    r.mission_id = md.value("mission_id", std::string());
    r.run_id = md.value("run_id", std::string());
    r.version = md.value("version", std::string("unknown"));
    r.dateTime = md.value("dateTime", std::string());
    // May throw out_of_range or type_error; readRunMetadata catches both.
    r.run_number = runNumberOf(md);
    r.modified_from_mission = md.value("modified_from_mission", false);
    if (r.run_id.empty()) {
      spdlog::warn("[Config] Used run config from file {} is missing 'id'. Generating new one, writing back.",
                   configUsedPath.string());
      r.run_id = generateUuid();
      md["run_id"] = r.run_id;
      if (auto written = writeJsonFile(configUsedPath, document); !written) {
        spdlog::error("[Config] Failed to update used run config {} with new id: {}", configUsedPath.string(),
                      written.error());
      }
    }
  } else {
    spdlog::warn("[Config] No mission metadata found. Loading default with generated id");
    // Unlike the mission parse, the name is fixed text rather than the file stem; mission_id and
    // dateTime stay empty.
    r.mission_name = "unknown_mission";
    r.version = "unknown";
    r.run_id = generateUuid();
  }
  // The record points at the run folder, e.g. runs/r1/config_used.json gives runs/r1.
  r.path = configUsedPath.parent_path();
  return r;
}

Result<MissionMetadata> readMissionMetadata(const fs::path& path) {
  auto document = readJsonFile(path);
  // The reader's error text is passed on unchanged.
  if (!document) return Result<MissionMetadata>::failure(document.error());
  try {
    return parseMissionMetadata(document.value(), path);
  } catch (const std::exception& e) {
    return Result<MissionMetadata>::failure(fmt::format("Error while extracting metadata: {}", e.what()));
  }
}

Result<RunMetadata> readRunMetadata(const fs::path& configUsedPath) {
  auto document = readJsonFile(configUsedPath);
  if (!document) return Result<RunMetadata>::failure(document.error());
  try {
    return parseRunMetadata(document.value(), configUsedPath);
  } catch (const std::exception& e) {
    return Result<RunMetadata>::failure(fmt::format("Error while extracting used run metadata: {}", e.what()));
  }
}

namespace {
// Replaces a non-object document wholesale (an array, for instance, is discarded), then does the
// same for a non-object "metadata" member. Other members of an existing metadata object are kept.
json& metadataObject(json& document) {
  if (!document.is_object()) document = json::object();
  json& md = document["metadata"];
  if (!md.is_object()) md = json::object();
  return md;
}
}  // namespace

void writeMissionMetadata(json& document, const MissionMetadata& m) {
  json& md = metadataObject(document);
  md["mission_name"] = m.mission_name;
  md["mission_id"] = m.mission_id;
  md["version"] = m.version;
  md["description"] = m.description;
  md["dateTime"] = m.dateTime;
}

void writeRunMetadata(json& document, const RunMetadata& r) {
  json& md = metadataObject(document);
  md["mission_name"] = r.mission_name;
  md["mission_id"] = r.mission_id;
  md["modified_from_mission"] = r.modified_from_mission;
  md["version"] = r.version;
  md["dateTime"] = r.dateTime;
  // Stored as an unsigned number, which runNumberOf reads back through its is_number_unsigned
  // branch.
  md["run_number"] = r.run_number;
  md["run_id"] = r.run_id;
}

MissionMetadata makeDefaultMissionMetadata(const fs::path& path) {
  MissionMetadata m;
  m.path = path;
  m.mission_name = "Internal Backup Default";
  // Uses kConfigVersion, whereas a parsed file that lacks "version" gets "unknown".
  m.version = kConfigVersion;
  // A fresh UUID each call, so two calls give records that compare unequal.
  m.mission_id = generateUuid();
  m.description = "Default backup configuration, presenting an example selection of parameters";
  m.overwritable = false;
  return m;
}

}  // namespace aerovant
