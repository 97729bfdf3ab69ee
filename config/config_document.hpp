#pragma once

// The configuration document: one JSON object holding "metadata" and the parameter sections, and its
// conversion to and from a ConfigParameters block.

#include <variant>

#include <nlohmann/json.hpp>

#include "config/config_parameters.hpp"
#include "config/json_file.hpp"
#include "config/metadata.hpp"

namespace aerovant {

// What a configuration belongs to: a saved mission or the default configuration, or a recorded run.
using ConfigMetadata = std::variant<MissionMetadata, RunMetadata>;

// Never fails: every section reader replaces what it cannot use with its defaults and warns.
ConfigParameters parseConfigParameters(const nlohmann::json& document);

// The document the writers produce from the metadata and the block.
nlohmann::json buildConfigDocument(const ConfigMetadata& metadata, const ConfigParameters& parameters);

}  // namespace aerovant
