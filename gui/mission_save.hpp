#pragma once

// Saving the shown configuration as a mission file: the rules for the file name a user types,
// for when a loaded mission may be overwritten, and the save itself, which leaves everything as
// it was when the write fails.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "config/context.hpp"
#include "config/metadata.hpp"
#include "config/result.hpp"

namespace aerovant::gui {

// Why a typed mission file name (without ".json") cannot be used, or nothing. A file name is one
// plain component of the missions folder: not empty, without '/', '\\', NUL or "..", not
// starting with '.'.
std::optional<std::string> missionFileNameError(std::string_view fileName);

// True when the configuration came from a saved mission that may be overwritten: a loaded index
// inside the list, naming a mission file (not the built-in default).
bool canOverwriteMission(const std::optional<std::uint64_t>& loadedIndex,
                         const std::vector<MissionMetadata>& missions);

// The GUI's view of the mission catalogue that a save updates.
struct MissionSaveTarget {
  std::vector<MissionMetadata>& missions;     // the GUI's copy of the Context's list
  std::optional<std::uint64_t>& loadedIndex;  // the mission the configuration came from
};

// Saves `config` as a mission: over the loaded mission (its path and id kept) or as
// missions/<fileName>.json, never replacing an existing file. On success the configuration is
// committed under the mission's metadata, the list refreshed from the Context and the mission
// made the loaded one; the result is its index. On failure ("Error writing to {}: {}") the
// list, the loaded index and the configuration (metadata, committed state, modified flag) are
// as they were.
Result<std::size_t> saveMissionConfiguration(Context& context, Config& config, MissionSaveTarget target,
                                             const std::string& name, const std::string& description,
                                             const std::string& fileName, bool overwrite);

}  // namespace aerovant::gui
