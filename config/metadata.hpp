#pragma once

// What a configuration document is: a saved mission (or the default configuration), or the
// configuration a recorded run used. Read from the document's "metadata" object, with the repair of
// a missing identifier, and written back into a document.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "config/result.hpp"
#include "msg/enums.hpp"

namespace aerovant {

// A run's parsed summary.json.
struct RunSummary {
  bool complete = false;  // true for every summary read from a file
  bool replay_available = false;
  bool results_available = false;
  SimulationEndStatus end_status = SimulationEndStatus::Unknown;
  std::optional<msg::FlightMilestone> milestone_trigger;  // the milestone that ended the run
  std::int64_t runtime_us = 0;                            // simulated duration
  nlohmann::json document;                                // the whole file, node reports included

  bool operator==(const RunSummary&) const = default;
};

struct MissionMetadata {
  std::filesystem::path path;  // the configuration file; not stored in the document
  std::string mission_name;
  std::string version;
  std::string mission_id;   // random UUID text
  std::string description;
  std::string dateTime;     // local "%Y-%m-%d_%H-%M-%S" of the last save; empty when never saved
  bool overwritable = false;  // read from a mission file; clear for the built-in default

  bool operator==(const MissionMetadata&) const = default;
};

struct RunMetadata {
  std::filesystem::path path;  // the run folder (holds config_used.json); not stored in the document
  std::string mission_name;
  std::string mission_id;
  bool modified_from_mission = false;  // the run's configuration had uncommitted changes
  std::string version;
  std::string dateTime;  // local start time "%Y-%m-%d_%H-%M-%S"
  std::uint64_t run_number = 0;
  std::string run_id;
  std::optional<RunSummary> summary;  // not stored in config_used.json

  bool operator==(const RunMetadata&) const = default;
};

inline constexpr const char* kConfigVersion = "0.2.2";

// Reads the file and parses its metadata. Errors: the reader's text, or
// "Error while extracting metadata: {}" / "Error while extracting used run metadata: {}".
Result<MissionMetadata> readMissionMetadata(const std::filesystem::path& path);
Result<RunMetadata> readRunMetadata(const std::filesystem::path& configUsedPath);

// Parse a document's metadata. A missing identifier is generated, put into the document and the
// document written back to the path. Throw on members of the wrong type.
MissionMetadata parseMissionMetadata(nlohmann::json& document, const std::filesystem::path& path);
RunMetadata parseRunMetadata(nlohmann::json& document, const std::filesystem::path& configUsedPath);

// Put the record's keys into the document's "metadata" object (made an object when it is not one);
// other members of that object stay.
void writeMissionMetadata(nlohmann::json& document, const MissionMetadata& metadata);
void writeRunMetadata(nlohmann::json& document, const RunMetadata& metadata);

// Metadata of the built-in configuration, for the default file's path; a new mission_id each call.
MissionMetadata makeDefaultMissionMetadata(const std::filesystem::path& path);

}  // namespace aerovant
