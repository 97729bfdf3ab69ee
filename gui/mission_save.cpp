/*
 * Checks a mission file name the user typed, decides whether the loaded mission may be
 * overwritten, and saves the configuration through the Context. The save builds the mission's
 * metadata either from the loaded entry or from a new path and id, and commits it into the
 * configuration. It then asks the Context to write the file, and restores the configuration copied
 * beforehand when the write fails. The GUI's list and loaded index change only after a successful
 * write.
 */
#include "gui/mission_save.hpp"

#include <utility>

#include <fmt/format.h>

#include "core/time_utils.hpp"

namespace aerovant::gui {

std::optional<std::string> missionFileNameError(std::string_view fileName) {
  if (fileName.empty()) return "the file name is empty";
  // The explicit length of 3 keeps the NUL in the set; a view built from the bare literal would
  // end before it.
  if (fileName.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return "the file name must not hold '/', '\\' or a NUL character";
  }
  if (fileName.find("..") != std::string_view::npos) return "the file name must not hold \"..\"";
  if (fileName.front() == '.') return "the file name must not begin with '.'";
  return std::nullopt;
}

bool canOverwriteMission(const std::optional<std::uint64_t>& loadedIndex,
                         const std::vector<MissionMetadata>& missions) {
  return loadedIndex && *loadedIndex < missions.size() && missions[*loadedIndex].overwritable;
}

Result<std::size_t> saveMissionConfiguration(Context& context, Config& config, MissionSaveTarget target,
                                             const std::string& name, const std::string& description,
                                             const std::string& fileName, bool overwrite) {
  MissionMetadata entry;
  if (overwrite) {
    if (!canOverwriteMission(target.loadedIndex, target.missions)) {
      return Result<std::size_t>::failure(
          "There is no loaded mission to overwrite; save the configuration as a new mission instead.");
    }
    entry = target.missions[*target.loadedIndex];
  } else {
    // The path is built before the name is checked so that the error names it, as in "Error
    // writing to <missions>/a/b.json: …".
    entry.path = context.missionsPath / (fileName + ".json");
    if (auto invalid = missionFileNameError(fileName)) {
      return Result<std::size_t>::failure(fmt::format("Error writing to {}: {}", entry.path.string(), *invalid));
    }
    entry.mission_id = generateUuid();
  }
  entry.mission_name = name;
  entry.description = description;
  entry.version = kConfigVersion;
  entry.dateTime = currentDateTimeString();

  // The write may fail; until it has succeeded nothing the user sees may change.
  const Config before = config;
  config.setMetadata(entry);
  config.commit();
  // Without overwrite the index is not used.
  const std::size_t index = overwrite ? static_cast<std::size_t>(*target.loadedIndex) : 0;
  auto written = context.writeConfiguration(entry, index, config, overwrite);
  if (!written) {
    config = before;
    return written;
  }
  // The list is copied from the Context only after the write, so a failure leaves the GUI's list
  // and loaded index untouched.
  target.loadedIndex = written.value();
  target.missions = context.getMissions().missions;
  return written;
}

}  // namespace aerovant::gui
