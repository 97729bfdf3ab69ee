#pragma once

#include <filesystem>

namespace aerovant {

// Builds the runtime context on the canonical root and runs the visualizer, or the
// headless simulation when the configuration turns the GUI off. What escapes is
// reported by the entry point.
void runApplication(const std::filesystem::path& root);

}  // namespace aerovant
