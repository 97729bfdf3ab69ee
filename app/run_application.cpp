#include "app/run_application.hpp"

#include <spdlog/spdlog.h>

#include "core/runtime_context.hpp"

namespace aerovant {

namespace {

// GUI mode. This build carries no visualizer yet: say so and end normally.
void runVisualizer(RuntimeContext& /*context*/) {
  spdlog::error("[Main] This build has no visualizer; set general.gui_enabled to false to run headless.");
}

// Headless mode: the simulator and its environment run on this thread.
void runHeadless(RuntimeContext& /*context*/) { spdlog::info("[Main] Ending application"); }

}  // namespace

void runApplication(const std::filesystem::path& root) {
  RuntimeContext context(root);
  spdlog::info("[Context] Initializing aerovant software.");
  context.setupLogging();
  spdlog::info("[Context] Working path: {}", context.rootPath.string());
  const bool guiEnabled = true;
  if (guiEnabled) {
    runVisualizer(context);
  } else {
    runHeadless(context);
  }
}

}  // namespace aerovant
