// The "Sensor Status" window: system status, flight mode and one card per sensor with its
// health and its on/off switch.

#include <cmath>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "config/config.hpp"
#include "gfx/window.hpp"
#include "gui/font_scope.hpp"
#include "gui/gui_context.hpp"
#include "gui/panels/sim/sim_panel_rules.hpp"
#include "gui/panels/sim/sim_panels.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {

namespace {

struct SensorCard {
  const char* childId;
  const char* tag;
  ImVec4 tagColour;
  const char* title;
  const char* subtitle;
  msg::Subsystem health;
  // The IMU's card has no switch to flip: drawSensorCard shows it a fixed, disabled "ON" button.
  bool SensorsEnabled::*flag;  // null: the IMU, always on
  msg::SensorID sensor;
};

// The cards in the order they are drawn. drawSensorStatus sizes each card as a quarter of the room
// left, with three gaps between them, so a card added or removed here must change that divisor
// too.
const SensorCard kSensorCards[] = {
    {"GPS_Item", "GPS", {0.15f, 0.25f, 0.35f, 1.0f}, "GPS Navigation", "Position & Velocity", msg::Subsystem::Gps,
     &SensorsEnabled::gps, msg::SensorID::Gps},
    {"Mag_Item", "MAG", {0.72f, 0.53f, 0.04f, 1.0f}, "Magnetometer", "Heading Reference", msg::Subsystem::Mag,
     &SensorsEnabled::magnetometer, msg::SensorID::Magnetometer},
    {"Bar_Item", "BAR", {0.18f, 0.24f, 0.28f, 1.0f}, "Barometer", "Level Pressure", msg::Subsystem::Barometer,
     &SensorsEnabled::barometer, msg::SensorID::Barometer},
    {"IMU_Item", "IMU", {0.13f, 0.55f, 0.13f, 1.0f}, "IMU", "Gyro & Accelerometer", msg::Subsystem::Imu, nullptr,
     msg::SensorID::Imu},
};

// Replaces the colour's own alpha with the one given, so that the status and health dots can
// pulse.
ImVec4 sensorColour(const Rgba& c, float alpha) { return ImVec4(c[0], c[1], c[2], alpha); }

// A state line: label, value and a pulsing dot, centred.
void sensorStateLine(const char* measured, const char* shown, const std::string& value, const ImVec4& dotColour) {
  // The label is measured with its trailing space, which stands for the 4-pixel gap after the
  // shown label. 8 is the gap before the dot, and 12 is the room allowed for the dot itself.
  const float width = ImGui::CalcTextSize(measured).x + ImGui::CalcTextSize(value.c_str()).x + 12.0f + 8.0f;
  ImGui::SetCursorPosX((ImGui::GetContentRegionAvail().x - width) / 2.0f + ImGui::GetStyle().WindowPadding.x);
  ImGui::TextUnformatted(shown);
  ImGui::SameLine(0.0f, 4.0f);
  ImGui::TextUnformatted(value.c_str());
  ImGui::SameLine(0.0f, 8.0f);
  ImGui::TextColored(dotColour, "\u25CF");
}

}  // namespace

// Draws the rounded box and its centred label straight onto the window's draw list at screen
// coordinates, outside ImGui's layout.
void drawBadge(const char* label, const ImVec2& topLeft, const ImVec2& size, const ImVec4& colour) {
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->AddRectFilled(topLeft, ImVec2(topLeft.x + size.x, topLeft.y + size.y), ImGui::ColorConvertFloat4ToU32(colour),
                          10.0f);
  const ImVec2 text = ImGui::CalcTextSize(label);
  drawList->AddText(ImVec2(topLeft.x + (size.x - text.x) / 2.0f, topLeft.y + (size.y - text.y) / 2.0f),
                    ImGui::GetColorU32(ImGuiCol_Text), label);
  // Takes up the badge's size in the layout. Without it the cursor would not move, and the
  // SameLine after the badge would put the title on top of it.
  ImGui::Dummy(size);
}

// Hidden in a live session that has not started. Three style variables and one colour are pushed
// here, plus the padding on a short screen; the pops at the end must match that count.
void SimPanels::drawSensorStatus() {
  if (!isReplay && runState == session::SessionRunState::Idle) return;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 8.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(7.0f, 9.0f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 0.0f, 0.0f, 0.8f));
  const ScreenLayout layout = currentScreenLayout(*context);
  const ScreenRect& rect = layout.sensorStatus;
  // On a short screen the window's and the cards' paddings close up, so that every card's lines show.
  const ImVec2 padding = ImGui::GetStyle().WindowPadding;
  if (layout.sensorStatusCompact) {
    // Only the vertical padding is halved. The pop count below reads the same sensorStatusCompact
    // flag from the same layout, so the push and the pop stay paired.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding.x, 0.5f * padding.y));
  }
  ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height), ImGuiCond_Always);
  // No keyboard navigation: with ImGui 1.86 a window that takes the focus as it appears (here when a run
  // starts) would otherwise capture the keyboard and swallow the run keys (P, R, I).
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoNavInputs;
  // End is called whether or not Begin returns true, as ImGui requires.
  if (ImGui::Begin("Sensor Status", nullptr, kFlags)) {
    // The pulse clock runs only while the window is drawn.
    sensorPulseTime += ImGui::GetIO().DeltaTime;
    msg::SystemStatus status;
    msg::FlightMode mode;
    {
      // Only the status and the mode are copied under the data mutex, so the lock is released
      // before any drawing.
      std::lock_guard lock(session->getDataMutex());
      status = session->getSnapshot().flightStatus.status;
      mode = session->getSnapshot().flightStatus.mode;
    }
    // The alpha swings between 0.4 and 1.0 (0.7 ± 0.3), with a period of π seconds.
    const float pulse = 0.7f + 0.3f * std::sin(2.0f * sensorPulseTime);
    {
      const FontScope bold(font(&gfx::Window::boldFont));
      sensorStateLine("SYSTEM STATUS: ", "SYSTEM STATUS:", upperAscii(msg::toString(status)),
                      sensorColour(systemStatusColour(status), pulse));
      sensorStateLine("FLIGHT MODE: ", "FLIGHT MODE:", upperAscii(msg::toString(mode)),
                      sensorColour(flightModeColour(mode), pulse));
    }
    ImGui::Separator();

    // Worked out once for all the cards, from the replay flag, the run state and whether a request
    // is pending.
    const bool disabled = sensorSwitchesDisabled(isReplay, runState, requestPending());
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // Four cards and the three item gaps between them. Example: 430 available with a spacing of 9
    // gives (430 − 27) / 4 = 100.75 per card.
    const ImVec2 cardSize(available.x, (available.y - 3.0f * ImGui::GetStyle().ItemSpacing.y) / 4.0f);
    // The health dots pulse between 0.6 and 1.0, more slowly than the status dots and offset by
    // one radian.
    const float dotAlpha = 0.8f + 0.2f * std::sin(sensorPulseTime + 1.0f);
    const float fontSize = ImGui::GetFontSize();
    const float frameHeight = ImGui::GetFrameHeight();
    for (std::size_t card = 0; card < std::size(kSensorCards); ++card) {
      drawSensorCard(card, disabled, fontSize, frameHeight, dotAlpha, cardSize);
    }
  }
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(layout.sensorStatusCompact ? 4 : 3);
}

// Each part of the card is centred vertically in the card's content height h, one part after
// another on a single line.
void SimPanels::drawSensorCard(std::size_t index, bool switchesDisabled, float fontSize, float frameHeight,
                               float dotAlpha, const ImVec2& cardSize) {
  const SensorCard& card = kSensorCards[index];
  if (ImGui::BeginChild(card.childId, cardSize, true,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float h = ImGui::GetContentRegionAvail().y;
    const float w = ImGui::GetContentRegionAvail().x;
    msg::Health health;
    {
      // The lock is held only to read this card's subsystem health.
      std::lock_guard lock(session->getDataMutex());
      health = session->getSnapshot().monitorStatus[card.health].health;
    }
    // SetCursorPosY counts from the child's top edge, padding included, which is why
    // WindowPadding.y is added to each centred position.
    ImGui::SetCursorPosY((h - fontSize) / 2.0f + style.WindowPadding.y);
    ImGui::TextColored(sensorColour(healthColour(health), dotAlpha), "\u25CF");
    ImGui::SameLine(0.0f, 8.0f);

    // 30 is the badge's height, the same as the size passed to drawBadge below.
    ImGui::SetCursorPosY((h - 30.0f) / 2.0f + style.WindowPadding.y);
    {
      const FontScope bold(font(&gfx::Window::boldFont));
      drawBadge(card.tag, ImGui::GetCursorScreenPos(), ImVec2(50.0f, 30.0f), card.tagColour);
    }
    ImGui::SameLine(0.0f, 10.0f);

    // The title and subtitle group is two font heights with one item spacing between them.
    ImGui::SetCursorPosY((h - 2.0f * fontSize - style.ItemSpacing.y) / 2.0f + style.WindowPadding.y);
    ImGui::BeginGroup();
    ImGui::TextUnformatted(card.title);
    ImGui::TextColored(ImVec4(0.7f, 0.7f, 0.7f, 1.0f), "%s", card.subtitle);
    ImGui::EndGroup();

    const float k = card.flag == &SensorsEnabled::gps ? 40.0f : frameHeight;
    // The 40-wide button starts 44 pixels before the content's right edge, so it ends 4 pixels
    // short of it. k is the height that gets centred: 40 for the GPS card and the frame height for
    // the others.
    ImGui::SetCursorPos(ImVec2(w + style.WindowPadding.x - 44.0f, (h - k) / 2.0f + style.WindowPadding.y));
    if (card.flag == nullptr) {
      ImGui::BeginDisabled();
      ImGui::Button("ON", ImVec2(40.0f, 30.0f));
      ImGui::EndDisabled();
    } else {
      // A reference into the session's configuration: the flag is flipped in place, then the new
      // value is sent with the current simulation time.
      bool& flag = session->getConfig().sensorsEnabled().*card.flag;
      if (switchesDisabled) ImGui::BeginDisabled();
      const bool pressed = ImGui::Button(flag ? "ON" : "OFF", ImVec2(40.0f, 30.0f));
      if (switchesDisabled) ImGui::EndDisabled();
      if (pressed && !switchesDisabled) {
        flag = !flag;
        session->publishSimulationCommand(sensorSwitchCommand(card.sensor, flag, session->getCurrentTime()));
      }
    }
  }
  // EndChild is called whatever BeginChild returned.
  ImGui::EndChild();
}

}  // namespace aerovant::gui
