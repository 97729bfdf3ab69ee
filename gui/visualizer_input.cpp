// Keyboard and pointer input of the visualizer outside the GUI windows: the key table, the GLFW
// callbacks and the per-frame camera handling.

#include <cmath>

#include <spdlog/spdlog.h>

// clang-format off
#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
// clang-format on
#include <imgui.h>
#include <imgui_impl_glfw.h>

#include "gui/drone_visualizer.hpp"
#include "gui/imgui_pointer.hpp"
#include "gui/run_control.hpp"

namespace aerovant::gui {

namespace {

// Cursor position at the last rotation step, for the whole process.
double lastRotateX = 0.0;
double lastRotateY = 0.0;

DroneVisualizer* visualizerOf(GLFWwindow* window) {
  return static_cast<DroneVisualizer*>(glfwGetWindowUserPointer(window));
}

}  // namespace

void DroneVisualizer::initKeySessionCallbacks() {
  using session::SessionRunState;
  keyCallbacks[GLFW_KEY_RIGHT] = [this] { stepSpeed(kSpeedStep); };
  keyCallbacks[GLFW_KEY_LEFT] = [this] { stepSpeed(-kSpeedStep); };
  keyCallbacks[GLFW_KEY_P] = [this] {
    if (!session || guiContext.sessionRequest != SessionRequest::None) {
      return;
    }
    const SessionRunState state = session->getRunState();
    if (state == SessionRunState::Running) {
      pauseSimulation();
    } else if (state == SessionRunState::Paused || (session->isReplay() && state == SessionRunState::Stopped)) {
      resumeSimulation();
    }
  };
  keyCallbacks[GLFW_KEY_I] = [this] {
    if (!session || session->getRunState() != SessionRunState::Idle ||
        guiContext.sessionRequest != SessionRequest::None) {
      return;
    }
    if (!session->getConfig().isModified()) {
      spdlog::info("[{}] Start button pressed, starting simulation", name());
      PrepareGUIForSimStart();
    } else {
      spdlog::debug("[{}] Displaying dirty confirmation to start mission.", name());
      guiContext.startConfirmRequested = true;
    }
  };
  keyCallbacks[GLFW_KEY_R] = [this] {
    if (!session || session->isReplay() || guiContext.sessionRequest != SessionRequest::None) {
      return;
    }
    const SessionRunState state = session->getRunState();
    if (state == SessionRunState::Idle) {
      return;
    }
    if (state == SessionRunState::Stopped) {
      // Keys act once the frame has been drawn: the reset can be done now.
      resetStoppedSession();
      return;
    }
    guiContext.sessionRequest = SessionRequest::Stop;
    session->stop(0);
    guiContext.sessionRequest = SessionRequest::Reset;
  };
}

void DroneVisualizer::stepSpeed(float step) {
  if (!session) {
    return;
  }
  const std::optional<float> next = steppedSpeed(session->getSpeed(), step);
  if (!next) {
    return;
  }
  if (!session->setSpeed(*next)) {
    gui::pushNotification(guiContext, step < 0.0f ? "Internal Error: Failed to slow simulation speed."
                                                   : "Internal Error: Failed to speed up simulation.");
  }
}

void DroneVisualizer::initKeySceneCallbacks() {
  keyCallbacks[GLFW_KEY_1] = [this] { guiContext.showDroneAxes = !guiContext.showDroneAxes; };
  keyCallbacks[GLFW_KEY_2] = [this] { guiContext.showWorldAxes = !guiContext.showWorldAxes; };
  keyCallbacks[GLFW_KEY_3] = [this] { guiContext.animateCamera = !guiContext.animateCamera; };
  keyCallbacks[GLFW_KEY_TAB] = [this] { camera.toggleMode(); };
}

void DroneVisualizer::initKeyGeneralCallbacks() {}

void DroneVisualizer::initKeyFunctionalCallbacks() {
  keyCallbacks[GLFW_KEY_T] = [this] { guiContext.waypointMode = !guiContext.waypointMode; };
}

void DroneVisualizer::keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods) {
  visualizerOf(window)->keyRelay.key(key, scancode, action, mods);
}

void DroneVisualizer::actOnFrameKeys() {
  // Judged by the frame that read them: a key typed a frame after Enter, or a click on a check box,
  // acts as it would after a pause, and one ImGui took does nothing more.
  keyJudge.actOn(keyRelay.framePresses(), [this](int key) {
    const auto binding = keyCallbacks.find(key);
    if (binding != keyCallbacks.end()) binding->second();
  });
}

void DroneVisualizer::charCallback(GLFWwindow* window, unsigned int codepoint) {
  visualizerOf(window)->keyRelay.character(codepoint);
}

void DroneVisualizer::mouseButtonCallback(GLFWwindow* window, int button, int action, int /*mods*/) {
  DroneVisualizer* visualizer = visualizerOf(window);
  // The place GLFW gave last, not where the pointer is now: events that waited in the queue (a long
  // frame) come together, and the pointer may have moved on since this button changed.
  KeyEventRelay::PointerPlace at;
  if (visualizer->pointerPlace) {
    at = *visualizer->pointerPlace;
  } else {
    glfwGetCursorPos(window, &at.x, &at.y);
  }
  visualizer->keyRelay.mouseButton(button, action, at.x, at.y);
}

void DroneVisualizer::cursorPosCallback(GLFWwindow* window, double x, double y) {
  DroneVisualizer* visualizer = visualizerOf(window);
  visualizer->pointerPlace = KeyEventRelay::PointerPlace{x, y};
  visualizer->keyRelay.pointerMoved(x, y);
}

void DroneVisualizer::cursorEnterCallback(GLFWwindow* window, int entered) {
  ImGui_ImplGlfw_CursorEnterCallback(window, entered);
  if (entered == GLFW_TRUE) return;
  // GLFW tells no motion past the window's edge: the place the pointer left by goes on as one, or
  // the window would go on reading it at its last motion inside.
  double x = 0.0;
  double y = 0.0;
  glfwGetCursorPos(window, &x, &y);
  cursorPosCallback(window, x, y);
}

void DroneVisualizer::scrollCallback(GLFWwindow* window, double xOffset, double yOffset) {
  // Read by the frame that takes it, at the pointer's place when it came.
  visualizerOf(window)->keyRelay.wheel(xOffset, yOffset);
}

void DroneVisualizer::zoomWithFrameWheel() {
  zoomWhereImGuiLeavesTheWheel(keyRelay, [this](double notch) { camera.zoom(static_cast<float>(notch)); });
}

void DroneVisualizer::windowPosCallback(GLFWwindow* window, int /*x*/, int /*y*/) {
  visualizerOf(window)->window.rescale();
}

void DroneVisualizer::handleMouseInput() {
  const bool pressed = keyRelay.frameButtonDown(GLFW_MOUSE_BUTTON_MIDDLE);
  const auto [x, y] = framePointer;
  if (pressed && !guiContext.cameraDragging) {
    lastRotateX = x;
    lastRotateY = y;
    window.setInputMode(GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
    // ImGui's GLFW backend sets the cursor again every frame: it leaves it alone while the drag lasts.
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    guiContext.cameraDragging = true;
  } else if (pressed) {
    const double dx = x - lastRotateX;
    const double dy = y - lastRotateY;
    // Movements below the threshold are dropped, not accumulated.
    constexpr double kThreshold = static_cast<double>(0.01f);
    if (std::abs(dx) > kThreshold || std::abs(dy) > kThreshold) {
      camera.rotate(static_cast<float>(dx), static_cast<float>(dy));
    }
    lastRotateX = x;
    lastRotateY = y;
  } else if (guiContext.cameraDragging) {
    window.setInputMode(GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    ImGui::GetIO().ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
    guiContext.cameraDragging = false;
  }
}

void DroneVisualizer::handleCameraKeys() {
  gfx::FreeMoveKeys keys;
  keys.forward = window.isKeyPressed(GLFW_KEY_W);
  keys.backward = window.isKeyPressed(GLFW_KEY_S);
  keys.left = window.isKeyPressed(GLFW_KEY_A);
  keys.right = window.isKeyPressed(GLFW_KEY_D);
  keys.down = window.isKeyPressed(GLFW_KEY_Q);
  keys.up = window.isKeyPressed(GLFW_KEY_E);
  keys.fast = window.isKeyPressed(GLFW_KEY_LEFT_SHIFT);
  keys.slow = window.isKeyPressed(GLFW_KEY_LEFT_CONTROL);
  camera.moveFree(keys, ImGui::GetIO().DeltaTime);
}

}  // namespace aerovant::gui
