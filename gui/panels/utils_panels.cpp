/*
 * Draws the utility windows each frame: notification toasts, the controls list, the About window,
 * a camera-mode badge and the camera's coordinates. draw() sets the button size from the window's
 * content scale, then draws the toasts, the controls when showControls is set, About when
 * showAbout is set, and the two camera windows when a camera exists. Toasts age by frame time,
 * leave after their lifetime or on Close, and are wrapped between words and stacked down the
 * layout's notifications column. A context hook, added once, raises them to the front after every
 * frame. Shared state lives in GUIContext: the flags that Close buttons clear, the notification
 * list and the camera.
 */
#include "gui/panels/utils_panels.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "gfx/scene_camera.hpp"
#include "gfx/window.hpp"
#include "gui/font_scope.hpp"
#include "gui/gui_context.hpp"
#include "gui/icons.hpp"
#include "gui/imgui_compat.hpp"
#include "gui/panels/toast_wrap.hpp"
#include "gui/window_names.hpp"

namespace aerovant::gui {

namespace {

const ImVec4 kUtilsBlue(0.2f, 0.6f, 1.0f, 1.0f);
const ImVec4 kUtilsGreen(0.2f, 0.8f, 0.2f, 1.0f);
const ImVec4 kUtilsGrey(0.6f, 0.6f, 0.6f, 1.0f);
const ImVec4 kControlsTitleColour(1.0f, 0.85f, 0.3f, 1.0f);

// Keeps keyboard and gamepad navigation from moving into these windows or focusing them.
constexpr ImGuiWindowFlags kUtilsNoNav = ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;

#if defined(__linux__)
// Chosen at compile time from the target's predefined macros, and shown in About's Platform row.
constexpr const char* kBuildPlatform = "Linux";
#elif defined(_WIN32)
constexpr const char* kBuildPlatform = "Windows";
#elif defined(__APPLE__)
constexpr const char* kBuildPlatform = "macOS";
#else
constexpr const char* kBuildPlatform = "Unknown";
#endif

// Icon and text are printed back to back, so the caller's text carries the gap, as in "
// Features".
void aboutSectionHeading(const char* icon, const char* text) {
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  ImGui::TextColored(kUtilsBlue, "%s%s", icon, text);
  ImGui::Spacing();
}

// One row of the technical table: a grey label (or a 10-pixel spacer) and one line per entry.
void aboutTechRow(const char* icon, const char* label, std::initializer_list<const char*> entries) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  if (icon != nullptr) {
    ImGui::TextColored(kUtilsGrey, "%s%s", icon, label);
  } else {
    // A null icon leaves a spacer, and label is not read; the row then reads as more entries of
    // the row above, as the library list after "Built with:" does.
    ImGui::Dummy(ImVec2(10.0f, 0.0f));
  }
  ImGui::TableSetColumnIndex(1);
  // With no entries, column 1 stays current and empty, so the caller may draw into it after the
  // call, as the Graphics row does.
  for (const char* entry : entries) {
    ImGui::TextUnformatted(entry);
  }
}

// The width in the current font, handed to wrapBetweenWords as its measure.
float measureLine(std::string_view line) { return ImGui::CalcTextSize(line.data(), line.data() + line.size()).x; }

// Once the frame's windows have all been begun and focused (a click or a window that appeared may
// have brought another one up), the toasts go to the front of the display order: they are drawn
// above every other window and take the pointer first. The keyboard focus stays where it was.
void raiseToasts(ImGuiContext* imgui, ImGuiContextHook*) {
  ImVector<ImGuiWindow*>& windows = imgui->Windows;
  const std::size_t prefixLength = std::strlen(windows::kNotificationPrefix);
  // A raised toast moves to the end and the next window takes its index: each window is looked at once.
  int i = 0;
  for (int looked = 0, count = windows.Size; looked < count; ++looked) {
    ImGuiWindow* window = windows[i];
    // Only windows begun this frame (Active) and named with the toast prefix are raised. For
    // example, with [A, T0, B]: A moves i to 1; T0 goes to the end, giving [A, B, T0], and i stays
    // at 1; B moves i to 2; after three looks the loop stops and T0 is not met again.
    if (window->Active && std::strncmp(window->Name, windows::kNotificationPrefix, prefixLength) == 0) {
      ImGui::BringWindowToDisplayFront(window);
    } else {
      ++i;
    }
  }
}

// Called each frame from drawNotifications; the search over the context's hooks for this callback
// keeps it to one registration per context.
void raiseToastsAtEveryFrameEnd() {
  ImGuiContext& imgui = *ImGui::GetCurrentContext();
  for (const ImGuiContextHook& hook : imgui.Hooks) {
    if (hook.Callback == &raiseToasts) return;
  }
  ImGuiContextHook hook;
  // EndFramePost runs after every window of the frame has been begun and focused, which
  // raiseToasts relies on.
  hook.Type = ImGuiContextHookType_EndFramePost;
  hook.Callback = &raiseToasts;
  ImGui::AddContextHook(&imgui, &hook);
}

}  // namespace

UtilsPanels::UtilsPanels(GUIContext* context_) : Panel(PanelId::Utility, context_) {}

float UtilsPanels::contentScale() const {
  // Without a window, the scale is 1 and sizes stay in unscaled pixels.
  return context->window != nullptr ? context->window->getContentScale() : 1.0f;
}

ImFont* UtilsPanels::bigFont() const { return windowFont(*context, &gfx::Window::bigFont); }

void UtilsPanels::draw() {
  // Recomputed each frame, so a changed content scale shows at once; the toasts, controls and
  // About buttons all read these.
  buttonHeight = kButtonHeight * contentScale();
  buttonWidth = kButtonWidth * contentScale();
  drawNotifications();
  if (context->showControls) {
    drawControls();
  }
  drawAbout();
  drawCameraModeIndicator();
  drawTelemetryInfo();
}

void UtilsPanels::drawNotifications() {
  raiseToastsAtEveryFrameEnd();
  const ImVec2 viewport = ImGui::GetMainViewport()->Size;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float delta = ImGui::GetIO().DeltaTime;
  auto& notifications = context->notifications;
  const ScreenRect column = currentScreenLayout(*context).notifications;
  int shown = 0;
  float belowLast = 0.0f;  // the top the next toast may take: just below the one before
  for (std::size_t i = 0; i < notifications.size();) {
    Notification& toast = notifications[i];
    // Age is in seconds, summed from frame deltas. An expired toast is erased without moving i, so
    // the next toast takes this index; it does not count toward shown.
    toast.age += delta;
    if (toast.age >= kToastLifetimeS) {
      notifications.erase(notifications.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // A toast is at least 5 % of the viewport high and grows to hold its whole wrapped text (an
    // error's reason is often the longest part), down to the viewport's bottom; the toasts after a
    // tall one move down below it.
    const float width = column.width;
    // Toast n's slot is 5 % of the viewport plus 6 % per toast shown before it. On a 1000 px
    // viewport the third (shown = 2) starts at 170 px, unless the toast above it ended lower
    // (belowLast).
    const float top = std::max((0.06f * static_cast<float>(shown) + 0.05f) * viewport.y, belowLast);
    // The text left of the button, broken between words.
    const float textWidth = width - 2.0f * style.WindowPadding.x - buttonWidth - style.ItemSpacing.x;
    // wrappedText is a member, so its storage is reused across toasts and frames.
    wrapBetweenWords(toast.text, textWidth, measureLine, wrappedText);
    const char* const textEnd = wrappedText.data() + wrappedText.size();
    const ImVec2 textSize = ImGui::CalcTextSize(wrappedText.data(), textEnd);
    const float needed = textSize.y + 2.0f * style.WindowPadding.y;
    // At least 5 % of the viewport high, grown to the wrapped text, cut at the viewport's bottom
    // and never below 0. With a viewport of 1000, a top of 900 and 150 needed, it is min(150, 100)
    // = 100.
    const float height = std::max(std::min(std::max(0.05f * viewport.y, needed), viewport.y - top), 0.0f);
    ImGui::SetNextWindowPos(ImVec2(column.x, top), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    // The prefix is what raiseToasts matches. Names go by slot, so after a toast leaves, the next
    // one takes its window.
    const std::string title = fmt::format("{}{}", windows::kNotificationPrefix, shown);
    ImGui::Begin(title.c_str(), nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing | kUtilsNoNav);
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // Narrower text is centred in the wrap width, and shorter text is centred in the window's
    // height below.
    if (textWidth > textSize.x) {
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (textWidth - textSize.x) / 2.0f);
    }
    if (textSize.y < available.y) {
      ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (available.y - textSize.y) / 2.0f);
    }
    ImGui::TextUnformatted(wrappedText.data(), textEnd);
    // The button starts past the text's wrap edge, which lies one window padding in from the left.
    ImGui::SameLine(style.WindowPadding.x + textWidth + style.ItemSpacing.x);
    const bool closed = ImGui::Button("Close", ImVec2(buttonWidth, buttonHeight));
    ImGui::End();
    // The toast is erased after End, so Begin and End stay paired. Neither i nor belowLast moves,
    // so the next toast is drawn in this slot in the same frame.
    if (closed) {
      notifications.erase(notifications.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // A gap of 1 % of the viewport between toasts.
    belowLast = top + height + 0.01f * viewport.y;
    ++shown;
    ++i;
  }
}

void UtilsPanels::drawControls() {
  // Three button colours pushed before the window; PopStyleColor(3) after End must match this
  // count.
  ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.2f, 0.25f, 0.3f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.26f, 0.32f, 0.39f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.18f, 0.24f, 0.28f, 1.0f));
  controlsPlacement.next(*context);
  if (ImGui::Begin(
          windows::kControls, nullptr,
          ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | kUtilsNoNav)) {
    const float available = ImGui::GetContentRegionAvail().x;
    {
      const FontScope big(bigFont());
      ImGui::TextColored(kControlsTitleColour, "List of Controls & Shortcuts");
    }
    // SameLine's x counts from the window's left edge, so available + padding - buttonWidth puts
    // the button's right edge at the content's right edge.
    ImGui::SameLine(available + ImGui::GetStyle().WindowPadding.x - buttonWidth);
    if (ImGui::Button(icons::kClose, ImVec2(buttonWidth, 0.0f))) {
      context->showControls = false;
    }
    ImGui::Separator();
    compat::BeginPaddedChild("PlotsContent", ImVec2(-1.0f, -1.0f));
    ImGui::Checkbox("Show Drone Axis (NED)", &context->showDroneAxes);
    ImGui::Checkbox("Show World Axis (ENU)", &context->showWorldAxes);
    ImGui::Checkbox("Waypoint mode", &context->waypointMode);
    ImGui::Text("Shortcuts:");
    static const char* const kShortcuts[] = {
        "[1] Toggle Drone axis",
        "[2] Toggle World axis",
        "[3] Animate camera",
        "[Tab] Toggle Camera mode",
        "[T] Toggle Waypoint Mode",
        "[P] Pause/Resume live session",
        "[I] Start live session",
        "[R] Reset session",
        "[Scroll] Zoom",
        "[Middle Click & Drag] Rotate Camera",
        "[WASD + QE + Shift-Ctrl] Free mode camera movement",
    };
    for (const char* shortcut : kShortcuts) {
      ImGui::BulletText("%s", shortcut);
    }
    ImGui::BulletText("%s%s Adjust simulation speed (0.1x - 2.0x)", icons::kArrowLeft, icons::kArrowRight);
    ImGui::EndChild();
  }
  // End follows Begin whether or not Begin returned true, as ImGui requires.
  ImGui::End();
  ImGui::PopStyleColor(3);
}

void UtilsPanels::drawAbout() {
  if (!context->showAbout) {
    return;
  }
  // The GL version text is fetched on the first frame About shows and kept in openGlVersion
  // afterwards.
  if (openGlVersion.empty()) {
    openGlVersion = gfx::openGlVersionText();
  }
  const ScreenRect place = currentScreenLayout(*context).place(ScreenWindow::About);
  // Position and size are set every frame with ImGuiCond_Always from the current screen layout, so
  // the window follows the layout and cannot be moved.
  ImGui::SetNextWindowPos(ImVec2(place.x, place.y), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(place.width, place.height), ImGuiCond_Always);
  if (ImGui::Begin(windows::kAbout, nullptr,
                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                       ImGuiWindowFlags_NoCollapse)) {
    const float padding = ImGui::GetStyle().WindowPadding.x;
    const float available = ImGui::GetContentRegionAvail().x;
    {
      const FontScope big(bigFont());
      ImGui::TextColored(kUtilsBlue, "%s  Aerovant Visualizer", icons::kGraduate);
    }
    ImGui::SameLine();
    // The same right-aligned close button as in the controls window.
    ImGui::SetCursorPosX(available + padding - buttonWidth);
    if (ImGui::Button(icons::kClose, ImVec2(buttonWidth, 0.0f))) {
      context->showAbout = false;
    }
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    compat::BeginPaddedChild("PlotsContent", ImVec2(-1.0f, -1.0f));

    if (ImGui::BeginTable("VersionTable", 2, ImGuiTableFlags_SizingFixedFit)) {
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      ImGui::TextColored(kUtilsGrey, "%s", icons::kTag);
      ImGui::TableSetColumnIndex(1);
      ImGui::Text("Version %s", AEROVANT_VERSION);
      ImGui::EndTable();
    }

    ImGui::TextColored(kUtilsBlue, "%s  Description", icons::kInfo);
    // Wraps 400 px right of the cursor, whatever the window's width.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 400.0f);
    ImGui::TextWrapped(
        "Aerovant is a lightweight real-time quadrotor simulator: rigid-body physics in a configurable wind "
        "field, simulated sensors, state estimation and flight control, for education, research and the "
        "development of drone software.");
    ImGui::PopTextWrapPos();

    aboutSectionHeading(icons::kStar, "  Features");
    const struct {
      const char* icon;
      ImVec4 colour;
      const char* text;
    } features[] = {
        {icons::kCube, kUtilsGreen, "Real-time 3D drone visualization"},
        {icons::kChartLine, kUtilsGreen, "Live and Replay telemetry monitoring & data plotting"},
        {icons::kMap, kUtilsGreen, "Flight path tracking"},
        {icons::kGamepad, kUtilsGreen, "Interactive controls"},
        {icons::kCog, kUtilsGreen, "Configurable parameters & Sensor live tuning"},
        {icons::kSave, kUtilsBlue, "Session recording & playback"},
    };
    for (const auto& feature : features) {
      ImGui::TextColored(feature.colour, "%s", feature.icon);
      ImGui::SameLine();
      ImGui::Text("  %s", feature.text);
    }

    aboutSectionHeading(icons::kMicrochip, "  Technical Information");
    if (ImGui::BeginTable("TechTable", 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg)) {
      aboutTechRow(icons::kHammer, "  Built with:", {"C++20 (GCC, CMake)"});
      aboutTechRow(nullptr, nullptr,
                   {"Dear ImGui (MIT)", "Own plot layer on Dear ImGui", "nlohmann/json (MIT)",
                    "Boost.Stacktrace (Boost License)", "FreeType (FreeType License)", "GLAD (MIT)"});
      aboutTechRow(icons::kFont, " Fonts:", {"Noto Sans (OFL 1.1)", "Font Awesome (OFL 1.1)"});
      // The Graphics row passes no entries, so the two lines below land in its still-current
      // second column.
      aboutTechRow(icons::kImage, " Graphics:", {});
      ImGui::Text("OpenGL (%s)", openGlVersion.c_str());
      ImGui::TextUnformatted("GLFW (zlib)");
      aboutTechRow(icons::kCube, " Assets:", {"3D models generated at build time", "Textures generated at build time"});
      aboutTechRow(icons::kDumbbell, " System dependencies:",
                   {"Eigen (MPL2)", "spdlog (MIT)", "Assimp (BSD-3-Clause)", "Boost (Boost License)"});
      aboutTechRow(icons::kDesktop, " Platform:", {kBuildPlatform});
      aboutTechRow(icons::kHashtag, "Dear ImGui:", {IMGUI_VERSION});
      ImGui::EndTable();
    }

    aboutSectionHeading(icons::kBalanceScale, "  License");
    ImGui::TextWrapped(
        "Provided as is, without warranty of any kind; the libraries and fonts listed above are used under "
        "their own licenses.");

    ImGui::Spacing();
    ImGui::Spacing();
    ImGui::Separator();
    // Right-aligns the 100 px Close button within the content width.
    ImGui::SetCursorPosX(ImGui::GetContentRegionAvail().x + ImGui::GetStyle().WindowPadding.x - 100.0f);
    if (ImGui::Button(icons::withIcon(icons::kClose, "  Close").c_str(), ImVec2(100.0f, 0.0f))) {
      context->showAbout = false;
    }
    ImGui::EndChild();
  }
  ImGui::End();
}

void UtilsPanels::drawCameraModeIndicator() {
  if (context->camera == nullptr) {
    return;
  }
  const float frameHeight = ImGui::GetFrameHeight();
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.5f, 0.8f, 1.0f, 0.5f));
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  {
    const FontScope big(bigFont());
    // One frame height below the viewport's top, at its left edge; the big font covers the badge's
    // text.
    ImGui::SetNextWindowPos(ImVec2(0.0f, frameHeight), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.5f);
    ImGui::Begin("Camera Mode Indicator", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoFocusOnAppearing | kUtilsNoNav);
    ImGui::TextUnformatted(context->camera->getMode() == gfx::CameraMode::Orbit ? "Camera Mode: Orbit"
                                                                                : "Camera Mode: Free");
  }
  ImGui::End();
  // Two style vars and two colours pushed above; these pops must keep the same counts.
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);
}

void UtilsPanels::drawTelemetryInfo() {
  if (context->camera == nullptr) {
    return;
  }
  // Shows the camera's position, read from context->camera, in its x, y, z order.
  const glm::vec3 position = context->camera->getPosition();
  const float fontSize = ImGui::GetFontSize();
  const float padding = ImGui::GetStyle().WindowPadding.y;
  const float viewportHeight = ImGui::GetMainViewport()->Size.y;
  // The window's top sits one font line plus both vertical paddings above the viewport's bottom,
  // so the single line rests on the bottom edge.
  ImGui::SetNextWindowPos(ImVec2(0.0f, viewportHeight - (fontSize + 2.0f * padding)), ImGuiCond_Always,
                          ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowBgAlpha(0.4f);
  // NoMouseInputs lets clicks pass through the readout to whatever lies beneath it.
  ImGui::Begin("Telemetry Info", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoFocusOnAppearing | kUtilsNoNav);
  ImGui::Text("Coordinates (XYZ) [m]: (%.2f, %.2f, %.2f)", static_cast<double>(position.x),
              static_cast<double>(position.y), static_cast<double>(position.z));
  ImGui::End();
}

}  // namespace aerovant::gui
