#include "sim/run_registration.hpp"

#include <filesystem>

#include "config/context.hpp"
#include "core/time_utils.hpp"

namespace aerovant::sim {

RunRegistration registerNewRun(Context& context, const std::vector<RunMetadata>& listed,
                               const std::string& dateTime) {
  Config& config = context.config;
  // Read before anything is created: it refuses a configuration that came from no mission.
  const MissionMetadata mission = config.getMissionMetadata();

  RunRegistration registration;
  // The same workspace function as the headless run: the next number no folder bears, created
  // exclusively (a number another start takes meanwhile is passed over).
  const auto created = context.createNewRunFolder(listed, dateTime);
  if (!created) {
    registration.failure = RunRegistration::Failure::Folder;
    registration.error = created.error();
    return registration;
  }
  const std::filesystem::path folder = created.value().path;
  const std::uint64_t number = created.value().number;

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
