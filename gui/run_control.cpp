/*
 * Decides when a pending session request counts as done, given the reported run state, and steps
 * the replay speed within its allowed range.
 */
#include "gui/run_control.hpp"

namespace aerovant::gui {

bool requestSettled(SessionRequest request, session::SessionRunState state) {
  using session::SessionRunState;
  switch (request) {
    case SessionRequest::None:
      return true;
    case SessionRequest::Start:
      return state == SessionRunState::Running || state == SessionRunState::Stopped;
    case SessionRequest::Pause:
      return state == SessionRunState::Paused || state == SessionRunState::Stopped;
    case SessionRequest::Resume:
      return state == SessionRunState::Running || state == SessionRunState::Stopped;
    case SessionRequest::Stop:
    case SessionRequest::Reset:
      return state == SessionRunState::Stopped;
    case SessionRequest::LoadReplay:
      return false;
  }
  // Reached only for a value outside the listed requests, which then never settles.
  return false;
}

std::optional<float> steppedSpeed(float current, float step) {
  const float next = current + step;
  // The sum is widened to double so it can be compared with limits that lie between two floats.
  // For example, 1.9f + 0.1f lands near 2.0 and is kept, while 2.0f + 0.1f passes 2.000001 and
  // gives none.
  const double wide = next;
  // The single-precision neighbours of the range ends, as the simulator compares them.
  if (wide >= 2.000001 || wide <= static_cast<double>(0.099999f)) {
    return std::nullopt;
  }
  return next;
}

}  // namespace aerovant::gui
