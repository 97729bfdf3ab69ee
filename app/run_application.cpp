#include "app/run_application.hpp"

#include <exception>

#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "core/exceptions.hpp"
#include "sim/drone_simulator.hpp"
#include "sim/environment.hpp"
#include "sim/headless_run.hpp"

namespace aerovant {

namespace {

// GUI mode. This build carries no visualizer yet. It fails the way a window that cannot
// open fails: the error leaves runApplication, the Context goes, and the entry point
// reports it on standard error and still ends with 0.
void runVisualizer(Context& /*context*/) {
  throw exceptions::InitializationException(
      "This build has no visualizer. Set gui_enabled in the general section of the configuration to false to run "
      "headless.");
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
