#include "app/run_application.hpp"

#include <exception>
#include <filesystem>
#include <iostream>
#include <vector>

#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "core/logging.hpp"
#include "core/stop_signals.hpp"
#include "flight/flight_manager_rules.hpp"
#if AEROVANT_HAS_WINDOW
#include "gui/drone_visualizer.hpp"
#else
#include "core/exceptions.hpp"
#endif
#include "sim/drone_simulator.hpp"
#include "sim/dynamic_simulator.hpp"
#include "sim/environment.hpp"
#include "sim/headless_run.hpp"

namespace aerovant {

namespace {

// GUI mode: the visualizer on this thread until its window closes (or a stop signal sets the
// shutdown flag, which ends its frame loop). A window that cannot open raises from the
// constructor; the entry point reports it and the program still ends normally.
#if AEROVANT_HAS_WINDOW
void runVisualizer(Context& context) {
  gui::DroneVisualizer visualizer(context);
  visualizer.run();
}
#else
// A build without the window half (the sanitizer builds) fails like a window that cannot open.
void runVisualizer(Context& /*context*/) {
  throw exceptions::InitializationException(
      "This build has no visualizer. Set gui_enabled in the general section of the configuration to false to run "
      "headless.");
}
#endif

constexpr const char* kNeverEndingRun =
    "This headless run could never end: no event rule of the flight_manager section that ends the simulation "
    "(terminate_simulation) can fire on a milestone the mission reaches from its start through the flight modes "
    "its rules switch to, and without the window nothing can stop it. Add such a rule, for example one on "
    "\"Home Reached\" together with one that switches to return_to_home on \"Waypoints Completed\", or run it "
    "with gui_enabled. The run is not started.";

// A full disk loses lines silently, the runtime log's included; say at the end which
// files of the run were not written to the end.
void reportUnwrittenFiles(const Context& context, const sim::HeadlessRun& record,
                          const sim::DroneSimulator& simulator) {
  std::vector<std::filesystem::path> files = record.unwrittenFiles(simulator);
  if (!logging::runtimeLogWritten()) files.push_back(context.logsPath / logging::kRuntimeLogFile);
  if (files.empty()) return;
  std::cerr << "The run in " << record.metadata().path.string()
            << " was not saved in full: these files could not be written to the end (is the disk full?):\n";
  for (const auto& file : files) std::cerr << "  " << file.string() << "\n";
  std::cerr.flush();
}

// Headless mode: the simulator and its environment run on this thread, recording into a
// run folder of its own that is registered and summarized like a live run's. A run that
// nothing could ever end, or whose vehicle cannot be flown, is refused before its folder exists.
int runHeadless(Context& context) {
  if (!sim::missionCanEndRun(context.config.flightManager(), context.config.getMission().waypoints.size())) {
    spdlog::error("[Main] {}", kNeverEndingRun);
    std::cerr << kNeverEndingRun << std::endl;
    return 1;
  }
  if (const auto refusal = sim::plantRefusal(context)) {
    spdlog::error("[Main] The run is not started: {}", *refusal);
    std::cerr << "The run is not started: " << *refusal << std::endl;
    return 1;
  }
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
  reportUnwrittenFiles(context, record, simulator);
  return 0;
}

}  // namespace

int runApplication(const std::filesystem::path& root) {
  Context context(root);
  // Ctrl-C, a terminal closing or a plain kill ends a run the normal way, with its files.
  const StopOnSignals stopOnSignals(context.shutdownRequested);
  if (context.config.general().gui_enabled) {
    runVisualizer(context);
    return 0;
  }
  return runHeadless(context);
}

}  // namespace aerovant
