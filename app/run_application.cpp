#include "app/run_application.hpp"

#include <exception>

#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "sim/drone_simulator.hpp"
#include "sim/environment.hpp"
#include "sim/headless_run.hpp"

namespace aerovant {

namespace {

// GUI mode. This build carries no visualizer yet: say so and end normally.
void runVisualizer(Context& /*context*/) {
  spdlog::error("[Main] This build has no visualizer; set general.gui_enabled to false to run headless.");
}

// Headless mode: the simulator and its environment run on this thread, recording into a
// run folder of its own that is registered and summarized like a live run's.
void runHeadless(Context& context) {
  sim::HeadlessRun record(context);
  sim::DroneSimulator simulator(context);
  sim::Environment environment(context, context.config);
  simulator.setEnvironment(&environment);
  try {
    simulator.run();
  } catch (...) {
    // A failed run still leaves a summary (marked incomplete), as a live run does; the
    // run's own failure is the one reported.
    try {
      record.writeSummary(simulator);
    } catch (const std::exception& e) {
      spdlog::error("[Main] Could not write the summary of the failed run: {}", e.what());
    }
    throw;
  }
  record.writeSummary(simulator);
  spdlog::info("[Main] Ending application");
}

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
