/*
 * Builds the environment node, constructing its wind field from the configuration's wind regions.
 */
#include "sim/environment.hpp"

#include "config/context.hpp"

namespace aerovant::sim {

Environment::Environment(Context& context, const Config& config)
    : Node(context, NodeType::Environment), windField_(config.windRegions()) {}

Environment::~Environment() = default;

}  // namespace aerovant::sim
