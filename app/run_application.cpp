#include "app/run_application.hpp"

#include <spdlog/spdlog.h>

#include "config/context.hpp"

namespace aerovant {

namespace {

// GUI mode. This build carries no visualizer yet: say so and end normally.
void runVisualizer(Context& /*context*/) {
  spdlog::error("[Main] This build has no visualizer; set general.gui_enabled to false to run headless.");
}

// Headless mode: the simulator and its environment run on this thread.
void runHeadless(Context& /*context*/) { spdlog::info("[Main] Ending application"); }

}  // namespace

void runApplication(const std::filesystem::path& root) {
  Context context(root);
  if (context.config.general().gui_enabled) {
    runVisualizer(context);
  } else {
    runHeadless(context);
  }
}

}  // namespace aerovant
