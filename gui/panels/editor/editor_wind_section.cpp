// Wind environment section of the configuration editor: the wind regions of the next run.

#include <imgui.h>

#include <array>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "config/config.hpp"
#include "config/sections/wind_regions_section.hpp"
#include "gui/gui_context.hpp"
#include "gui/panels/editor/editor_panel.hpp"
#include "gui/panels/editor/editor_widgets.hpp"

namespace aerovant::gui {

namespace {

// The vectors are shown east, north, up and say so.
constexpr const char* kConstantWindLabel = "Constant Wind (XYZ Enu) [m/s]";

// A number parameter, kept within the range a file may hold it in so that it reads back.
bool windValueField(const char* label, double& value, const ParamRange<double>& fileRange) {
  // The edit goes to a copy first, so the region never holds a value outside the file's range, not
  // even for one frame. Without an edit, the region is left as it was and false is returned.
  double shown = value;
  if (!editor::numberField(label, shown, "%.2f", ImGuiInputTextFlags_None)) return false;
  value = editor::Limits{fileRange.min, fileRange.max}.apply(shown);
  return true;
}

// Each call is made on every frame, even after an earlier one reports an edit, because `|=` always
// evaluates its right side. This keeps all six boxes drawn.
bool turbulentScaleFields(WindRegion& region) {
  bool edited = false;
  edited |= windValueField("Scale X", region.turbulent_scale_x, kWindScaleParam);
  edited |= windValueField("Scale Y", region.turbulent_scale_y, kWindScaleParam);
  edited |= windValueField("Scale Z", region.turbulent_scale_z, kWindScaleParam);
  edited |= windValueField("Time Scale X", region.turbulent_time_scale_x, kWindScaleParam);
  edited |= windValueField("Time Scale Y", region.turbulent_time_scale_y, kWindScaleParam);
  edited |= windValueField("Time Scale Z", region.turbulent_time_scale_z, kWindScaleParam);
  return edited;
}

bool constantWindField(WindRegion& region) {
  // The shown triple is rebuilt from the stored wind on each frame. The stored wind is also passed
  // back to the conversion together with the edited boxes.
  std::array<float, 3> shown = editor::shownEnu(region.constant_wind);
  if (!editor::inputFloat3(kConstantWindLabel, shown, "%.2f", ImGuiInputTextFlags_None)) return false;
  region.constant_wind = editor::constantWindFromShown(region.constant_wind, shown);
  return true;
}

// The first field initialises `edited` and the second ORs into it, so both fields are drawn every
// frame.
bool swirlFields(WindRegion& region) {
  bool edited = windValueField("Swirl Strength", region.swirl_strength, kWindSignedParam);
  edited |= windValueField("Swirl Decay", region.swirl_decay, kWindSwirlDecayParam);
  return edited;
}

// The gust's direction, normalised from the whole typed triple, not from the last box's unit
// vector. A triple without a direction, (0, 0, 0), is refused: the direction the field had before
// the typing stays, and a red line under the field says so while the triple is typed and for a
// while after the person has moved on.
bool gustDirectionField(WindRegion& region) {
  constexpr const char* kLabel = "Direction (XYZ Enu)";
  constexpr float kRefusalShownS = 2.0f;
  EditorProgramState& state = editorProgramState();
  // This is the same id that inputFloat3Typed derives from the label, so `gustDirectionTyped` and
  // typingInto refer to the same field.
  const ImGuiID field = ImGui::GetID(kLabel);
  bool edited = false;
  std::array<float, 3> direction = editor::shownEnu(region.gusty_direction);
  if (editor::inputFloat3Typed(kLabel, direction, "%.2f", ImGuiInputTextFlags_None)) {
    // The direction is saved only on the first edit of a typing. A later (0, 0, 0) then falls back
    // to the direction held before the typing began, not to one typed partway through it.
    if (state.gustDirectionTyped != field) {
      state.gustDirectionTyped = field;
      state.gustDirectionBefore = region.gusty_direction;
    }
    const std::optional<Eigen::Vector3d> unit = editor::gustyDirectionFromShown(direction);
    // For example, typing 0 into the last box of (0, 0, 5) gives no unit vector. The region then
    // keeps `gustDirectionBefore`, and `gustDirectionNone` turns the refusal line on.
    region.gusty_direction = unit.value_or(state.gustDirectionBefore);
    state.gustDirectionNone = !unit;
    edited = true;
  }
  // The typing ends on the first frame on which the field no longer holds a typed triple. A typing
  // that ended refused starts the timer, so the red line outlasts the typing.
  if (state.gustDirectionTyped == field && !editor::typingInto(kLabel)) {
    if (state.gustDirectionNone) {
      state.gustDirectionRefused = field;
      state.gustDirectionRefusalTimer = kRefusalShownS;
    }
    state.gustDirectionTyped = 0;
    state.gustDirectionNone = false;
  }
  const bool refusedNow = state.gustDirectionTyped == field && state.gustDirectionNone;
  const bool refusedLately = state.gustDirectionRefused == field && state.gustDirectionRefusalTimer > 0.0f;
  if (refusedNow || refusedLately) {
    ImGui::TextColored(ImVec4(1.0f, 0.0f, 0.0f, 1.0f), "%s", editor::kNoDirectionRefusal);
  }
  // The timer runs down only while this field is drawn, that is, while its region is open and of
  // the Gusty type. After roughly two seconds of such frames, the line disappears.
  if (refusedLately && !refusedNow) state.gustDirectionRefusalTimer -= ImGui::GetIO().DeltaTime;
  return edited;
}

// The widgets of one region, those of its type only.
bool windRegionWidgets(WindRegion& region) {
  bool edited = false;
  // The index picked in the combo is cast straight to msg::WindFieldType, so the order of these
  // names must follow the enum's values. The same holds for kShapes and msg::RegionShape.
  static constexpr const char* kTypes[] = {"Constant", "Gradient", "Gusty", "Swirl", "Turbulent", "Combination"};
  int type = static_cast<int>(region.type);
  if (editor::comboField("Type", &type, kTypes, 6, -1)) {
    region.type = static_cast<msg::WindFieldType>(type);
    edited = true;
  }
  static constexpr const char* kShapes[] = {"Box", "Sphere", "Cylinder"};
  int shape = static_cast<int>(region.shape);
  if (editor::comboField("Shape", &shape, kShapes, 3)) {
    region.shape = static_cast<msg::RegionShape>(shape);
    edited = true;
  }
  std::array<float, 3> position = editor::shownEnu(region.position);
  if (editor::inputFloat3("Position (XYZ Enu) [m]", position, "%.2f", ImGuiInputTextFlags_None)) {
    region.position = editor::windPositionFromShown(region.position, position);
    edited = true;
  }
  std::array<float, 3> size = editor::windSizeShown(region.size);
  if (editor::inputFloat3("Size (XYZ Enu) [m]", size, "%.2f", ImGuiInputTextFlags_None)) {
    region.size = editor::windSizeFromShown(region.size, size);
    edited = true;
  }

  // `region.type` may already hold a type chosen in this frame, so the new type's fields appear on
  // the same frame as the change.
  switch (region.type) {
    case msg::WindFieldType::Constant:
      edited |= constantWindField(region);
      break;
    case msg::WindFieldType::Gradient:
      edited |= windValueField("Base Speed", region.gradient_base_speed, kWindSignedParam);
      edited |= windValueField("Slope", region.gradient_slope, kWindSignedParam);
      break;
    case msg::WindFieldType::Gusty: {
      edited |= windValueField("Base Speed", region.gusty_base_speed, kWindSignedParam);
      edited |= windValueField("Amplitude", region.gusty_amplitude, kWindSignedParam);
      edited |= windValueField("Frequency", region.gusty_frequency, kWindFrequencyParam);
      edited |= gustDirectionField(region);
      break;
    }
    case msg::WindFieldType::Swirl:
      edited |= swirlFields(region);
      break;
    case msg::WindFieldType::Turbulent:
      edited |= turbulentScaleFields(region);
      break;
    // Combination shows the constant, swirl and turbulent fields together, plus the two factors
    // that weigh them.
    case msg::WindFieldType::Combo:
      edited |= constantWindField(region);
      edited |= swirlFields(region);
      edited |= turbulentScaleFields(region);
      edited |= windValueField("Turbulence Factor", region.combo_turbulence_factor, kWindSignedParam);
      edited |= windValueField("Swirl Factor", region.combo_swirl_factor, kWindSignedParam);
      break;
  }
  return edited;
}

}  // namespace

void EditorPanel::drawWindRegions() {
  using namespace editor;
  // The lock greys out the region widgets and both buttons. Tree nodes stay outside BeginDisabled,
  // so locked regions can still be expanded.
  const bool lock = standardLock();
  std::vector<WindRegion>& regions = config->windRegions();
  bool edited = false;

  ImGui::Indent();
  for (std::size_t i = 0; i < regions.size(); ++i) {
    // Each node's id comes from its index. After a removal, the region that moves into index i
    // takes over the open state of the node that was removed.
    if (!ImGui::TreeNodeEx(fmt::format("Region {}", i).c_str(),
                           ImGuiTreeNodeFlags_Framed | ImGuiTreeNodeFlags_NoAutoOpenOnLog)) {
      continue;
    }
    ImGui::Indent();
    ImGui::BeginDisabled(lock);
    edited |= windRegionWidgets(regions[i]);
    const bool remove = ImGui::Button("Remove Region");
    ImGui::EndDisabled();
    ImGui::Unindent();
    ImGui::TreePop();
    // The region is erased only after TreePop, so the tree and indent stacks are balanced. The
    // loop then stops, because indices after i have shifted.
    if (remove) {
      // The regions after it are drawn from the next frame on, renumbered.
      regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(i));
      edited = true;
      break;
    }
  }
  ImGui::Separator();
  ImGui::BeginDisabled(lock);
  if (ImGui::Button("Add Wind Region")) {
    // The refusal depends on the current count. When a message is given, it is pushed as a
    // notification and nothing is added.
    if (const std::optional<std::string> refusal = windRegionCapacityRefusal(regions.size())) {
      pushNotification(*context, *refusal);
    } else {
      regions.push_back(newWindRegion());
      edited = true;
    }
  }
  ImGui::EndDisabled();
  ImGui::Unindent();
  // The configuration is marked modified once per frame, whatever number of fields changed.
  if (edited) config->updateModified();
}

}  // namespace aerovant::gui
