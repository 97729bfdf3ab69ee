/*
 * Draws the overlays that float over the scene: the replay bar's progress, transport, speed and
 * time rows, a centred loading window while a replay loads, and a pulsing run-state badge under
 * the menu bar. Each draw function returns early unless the context's session and flags call for
 * it. Time, seek and speed arithmetic comes from the replay bar rules. The spinner and badge
 * animations share one OverlayClocks instance advanced by ImGui's frame delta. The bar keeps its
 * placement and cached time text in the caller's ReplayBarState.
 */
#include "gui/panels/replay_bar/replay_bar.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "gfx/window.hpp"
#include "gui/font_scope.hpp"
#include "gui/gui_context.hpp"
#include "gui/icons.hpp"
#include "gui/panels/replay_bar/replay_bar_rules.hpp"
#include "gui/window_names.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {

namespace {

const ImVec4 kReplayAmber(1.0f, 0.8f, 0.2f, 1.0f);
constexpr ImGuiWindowFlags kOverlayNoNav = ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
constexpr const char* kReplaySpeedRefused = "Internal error: Failed to alter speed.";
constexpr const char* kReplayLoadingText = "Loading replay data...";

// A refusal only raises a notification; the next frame reads the speed from the session again.
void requestReplaySpeed(GUIContext& context, session::VisualizerSession& session, float speed) {
  if (!session.setSpeed(speed)) pushNotification(context, kReplaySpeedRefused);
}

}  // namespace

OverlayClocks& overlayClocks() {
  // A function-local static, built on first use and shared by the loading spinner and the badge.
  static OverlayClocks clocks;
  return clocks;
}

std::optional<RunStateBadge> runStateBadge(bool replay, session::SessionRunState state) {
  using session::SessionRunState;
  // A replay gets its badge whatever its run state; an idle live session, or a state the switch
  // does not name, gets none.
  if (replay) return RunStateBadge{"Replay Mode", ImVec4(0.18f, 0.32f, 0.35f, 1.0f)};
  switch (state) {
    case SessionRunState::Paused:
      return RunStateBadge{"Paused", ImVec4(1.0f, 0.8f, 0.2f, 1.0f)};
    case SessionRunState::Running:
      return RunStateBadge{"Running", ImVec4(0.42f, 0.56f, 0.14f, 1.0f)};
    case SessionRunState::Stopped:
      return RunStateBadge{"Concluded", ImVec4(0.5f, 0.0f, 0.0f, 1.0f)};
    case SessionRunState::Idle:
      break;
  }
  return std::nullopt;
}

void drawReplayBar(GUIContext& context, float buttonWidth, ReplayBarState& bar) {
  session::VisualizerSession* session = context.session;
  if (session == nullptr || !session->isReplay() || !context.showReplayBar) return;

  // Read once per frame; t and speed are then updated locally so rows drawn after a seek or speed
  // change use the requested values.
  float t = session->getCurrentTime();
  const float duration = session->getEndTime();
  const session::SessionRunState state = session->getRunState();
  float speed = session->getSpeed();
  const float b = buttonWidth;

  // These two style vars and three colours stay pushed through End and are popped after it, at the
  // end of the function.
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 30.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10.0f, 6.0f));
  ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.25f, 0.5f, 0.9f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.35f, 0.6f, 1.0f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.12f, 0.14f, 0.17f, 1.0f));
  // Placed as it appears: the user may move it.
  bar.placement.next(context);
  ImGui::SetNextWindowBgAlpha(0.2f);
  ImGui::Begin(windows::kReplayBar, nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoFocusOnAppearing | kOverlayNoNav);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float padding = style.WindowPadding.x;

  // The icon's text width plus frame padding on both sides is the button's width, so this
  // right-aligns it.
  ImGui::SetCursorPosX(padding + ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(icons::kClose).x -
                       2.0f * style.FramePadding.x);
  if (ImGui::Button(icons::kClose)) context.showReplayBar = false;

  // Taken below the close button and used to centre every later row.
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::Spacing();
  ImGui::PushStyleColor(ImGuiCol_PlotHistogram, ImVec4(0.8f, 0.2f, 0.2f, 1.0f));
  ImGui::ProgressBar(replayProgressFraction(t, duration), ImVec2(-1.0f, 40.0f));
  ImGui::PopStyleColor();
  // false: a held button does not repeat, so one press seeks once.
  if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) {
    // A bar at x = 100, 400 wide, clicked at x = 300 in a 60 s replay seeks to 30 s; clicks past
    // either end clamp to 0 or the duration.
    t = replaySeekTimeAt(ImGui::GetIO().MousePos.x, ImGui::GetItemRectMin().x, ImGui::GetItemRectSize().x, duration);
    session->seek(t);
  }

  ImGui::Spacing();
  ImGui::BeginGroup();
  // This spacing stays pushed until after the time row, so ItemSpacing.x in the speed row's
  // centring reads 8.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 0.0f));
  ImGui::SetCursorPosX((width - (5.0f * b + 2.0f * 8.0f)) / 2.0f + padding);
  const ImVec2 transport(b, 0.0f);
  if (ImGui::Button(icons::kBackward, transport)) {
    t = 0.0f;
    session->seek(t);
  }
  ImGui::SameLine();
  if (ImGui::Button(icons::kStepBackward, transport)) {
    t = replayStepBack(t, duration);
    session->seek(t);
  }
  ImGui::SameLine();
  // The state read at the top of the frame chooses Pause or Play, so the label switches on the
  // following frame.
  if (state == session::SessionRunState::Running) {
    if (ImGui::Button(icons::withIcon(icons::kPause, " Pause").c_str(), transport)) session->pause();
  } else if (ImGui::Button(icons::withIcon(icons::kPlay, " Play").c_str(), transport)) {
    session->resume();
  }
  ImGui::SameLine();
  if (ImGui::Button(icons::kStepForward, transport)) {
    t = replayStepForward(t, duration);
    session->seek(t);
  }
  ImGui::SameLine();
  if (ImGui::Button(icons::kForward, transport)) {
    t = duration;
    session->seek(t);
  }
  ImGui::EndGroup();

  ImGui::Dummy(ImVec2(0.0f, 12.0f));
  ImGui::BeginGroup();
  // Built from the speed read at frame start, before either button may change it; it both centres
  // the row and fills its middle.
  const std::string speedLabel = replaySpeedLabel(speed);
  ImGui::SetCursorPosX(
      (width - (2.0f * b + 2.0f * ImGui::GetStyle().ItemSpacing.x + ImGui::CalcTextSize(speedLabel.c_str()).x)) /
          2.0f +
      padding);
  if (ImGui::Button("\u23EA Slower", transport)) {
    speed = replaySlowerSpeed(speed);
    requestReplaySpeed(context, *session, speed);
  }
  ImGui::SameLine();
  {
    const FontScope big(windowFont(context, &gfx::Window::bigFont));
    ImGui::TextColored(kReplayAmber, "%s", speedLabel.c_str());
  }
  ImGui::SameLine();
  if (ImGui::Button("\u23E9 Faster", transport)) {
    speed = replayFasterSpeed(speed);
    requestReplaySpeed(context, *session, speed);
  }
  ImGui::EndGroup();

  ImGui::Dummy(ImVec2(0.0f, 12.0f));
  // The lambda formats the pair it is given; t already includes any seek made in this frame.
  const std::string& timeText =
      bar.timeText.of({t, duration}, [](const std::pair<float, float>& shown) {
        return replayTimeText(shown.first, shown.second);
      });
  ImGui::SetCursorPosX((width - ImGui::CalcTextSize(timeText.c_str()).x) / 2.0f + padding);
  ImGui::TextUnformatted(timeText.c_str());
  // A fifth of the window is too short for the bar's rows: it grows to hold them and moves up so
  // that the time stays on screen, instead of cutting it off.
  const float needed = ImGui::GetCursorPosY() + style.WindowPadding.y;
  // A 150-pixel window whose rows end at 170 with 8 padding needs 178; with its top at 900 over a
  // viewport ending at 1000 it moves up to 822, but never above the viewport's top.
  if (needed > ImGui::GetWindowHeight()) {
    ImGui::SetWindowSize(ImVec2(ImGui::GetWindowWidth(), needed));
    const ImGuiViewport* main = ImGui::GetMainViewport();
    const float bottom = main->Pos.y + main->Size.y;
    const ImVec2 at = ImGui::GetWindowPos();
    if (at.y + needed > bottom) ImGui::SetWindowPos(ImVec2(at.x, std::max(main->Pos.y, bottom - needed)));
  }

  // Pops the item spacing pushed for the transport row, before End because it was pushed inside
  // the window.
  ImGui::PopStyleVar();
  ImGui::End();
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar(2);
}

void drawLoadingOverlay(GUIContext& context) {
  // Shown only while the pending session request is loading a replay.
  if (context.sessionRequest != SessionRequest::LoadReplay) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // The corner sits half the 300 by 100 size up and left of the viewport centre, which centres the
  // window.
  ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + 0.5f * viewport->Size.x - 150.0f,
                                 viewport->Pos.y + 0.5f * viewport->Size.y - 50.0f),
                          ImGuiCond_Always, ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(300.0f, 100.0f), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.9f);
  if (ImGui::Begin("Loading", nullptr,
                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings | kOverlayNoNav)) {
    const float windowWidth = ImGui::GetWindowWidth();
    ImGui::SetCursorPosX((windowWidth - ImGui::CalcTextSize(kReplayLoadingText).x) / 2.0f);
    ImGui::TextUnformatted(kReplayLoadingText);
    ImGui::Spacing();
    ImGui::SetCursorPosX((windowWidth - 30.0f) / 2.0f);

    OverlayClocks& clocks = overlayClocks();
    // Advances 6 rad per second of frame time, so the spin rate does not depend on frame rate.
    clocks.spinnerAngle += 6.0f * ImGui::GetIO().DeltaTime;
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const ImVec2 centre(corner.x + 10.0f, corner.y + 10.0f);
    // Reserves the spinner's 30 by 30 area in the layout; the shapes go straight to the window's
    // draw list.
    ImGui::Dummy(ImVec2(30.0f, 30.0f));
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddCircleFilled(centre, 10.0f, IM_COL32(100, 200, 255, 255), 12);
    // Twelve points 30 degrees apart on a 15-pixel circle around the dot, all turned by the shared
    // angle, joined as an open polyline.
    std::array<ImVec2, 12> ring;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const float a = static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / 12.0f + clocks.spinnerAngle;
      ring[i] = ImVec2(centre.x + 15.0f * std::cos(a), centre.y + 15.0f * std::sin(a));
    }
    drawList->AddPolyline(ring.data(), static_cast<int>(ring.size()), IM_COL32(100, 200, 255, 100), 0, 2.0f);
  }
  // End is called whatever Begin returned, as ImGui requires.
  ImGui::End();
}

void drawRunStateBadge(GUIContext& context) {
  const session::VisualizerSession* session = context.session;
  if (session == nullptr) return;
  const std::optional<RunStateBadge> badge = runStateBadge(session->isReplay(), session->getRunState());
  if (!badge) return;

  const ImGuiIO& io = ImGui::GetIO();
  const float w = io.DisplaySize.x;
  // Just below the main menu bar.
  const float y = ImGui::GetFrameHeight() + 2.0f * ImGui::GetStyle().FramePadding.y;
  // The pulse clock advances only on frames where a badge is shown.
  OverlayClocks& clocks = overlayClocks();
  clocks.badgePulseTime += io.DeltaTime;
  // Swings between 0.4 and 1.0 with a period of 2π seconds; the line, the box and the text all use
  // it as alpha.
  const float l = 0.7f + 0.3f * std::sin(clocks.badgePulseTime);
  const ImVec4& c = badge->colour;

  // The background list draws beneath every ImGui window.
  ImDrawList* drawList = ImGui::GetBackgroundDrawList();
  drawList->AddLine(ImVec2(0.4f * w, y), ImVec2(0.6f * w, y),
                    ImGui::GetColorU32(ImVec4(0.9f * c.x, 0.9f * c.y, 0.9f * c.z, l)), 4.0f);
  // Held until the function returns, so the text is both measured and drawn in the bold font.
  const FontScope bold(windowFont(context, &gfx::Window::boldFont));
  const ImVec2 size = ImGui::CalcTextSize(badge->text);
  // Centred on the screen's width and on the line's height y; the box adds 8 pixels sideways and 4
  // vertically around it.
  const ImVec2 p((w - size.x) / 2.0f, y - size.y / 2.0f);
  drawList->AddRectFilled(ImVec2(p.x - 8.0f, p.y - 4.0f), ImVec2(p.x + size.x + 8.0f, p.y + size.y + 4.0f),
                          ImGui::GetColorU32(ImVec4(c.x, c.y, c.z, 0.8f * l)), 6.0f);
  drawList->AddText(ImGui::GetFont(), ImGui::GetFontSize(), p,
                    ImGui::GetColorU32(ImVec4(0.95f, 0.96f, 0.98f, l)), badge->text);
}

}  // namespace aerovant::gui
