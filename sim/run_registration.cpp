#include "sim/run_registration.hpp"

#include <filesystem>

#include <fmt/format.h>

#include "config/context.hpp"
#include "core/time_utils.hpp"

namespace aerovant::sim {

namespace {

std::string runFolderName(std::uint64_t number, const std::string& dateTime) {
  return fmt::format("run_{:03}_{}", number, dateTime);
}

}  // namespace

RunRegistration registerNewRun(Context& context, const std::vector<RunMetadata>& listed,
                               const std::string& dateTime) {
  Config& config = context.config;
  // Read before anything is created: it refuses a configuration that came from no mission.
  const MissionMetadata mission = config.getMissionMetadata();

  RunRegistration registration;
  std::uint64_t number = listed.empty() ? 0 : listed.back().run_number + 1;
  std::filesystem::path folder = context.runsPath / runFolderName(number, dateTime);
  // A folder of that name that the catalogue did not list belongs to someone else: never reuse it.
  while (std::filesystem::exists(folder)) {
    ++number;
    folder = context.runsPath / runFolderName(number, dateTime);
  }
  if (const auto created = context.createRunFolder(folder); !created) {
    registration.failure = RunRegistration::Failure::Folder;
    registration.error = created.error();
    return registration;
  }

  RunMetadata& run = registration.run;
  run.path = folder;
  run.mission_name = mission.mission_name;
  run.mission_id = mission.mission_id;
  run.modified_from_mission = config.modified;
  run.version = kConfigVersion;
  run.dateTime = dateTime;
  run.run_number = number;
  run.run_id = generateUuid();
  config.setMetadata(run);
  config.commit();
  if (!context.saveUsedConfig(run)) {
    registration.failure = RunRegistration::Failure::UsedConfiguration;
  }
  return registration;
}

}  // namespace aerovant::sim
