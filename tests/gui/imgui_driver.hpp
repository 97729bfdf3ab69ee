#pragma once

// Reads back what a frame drew and works the mouse, for panel tests on an ImGui context without
// OpenGL (imgui_test_frame.hpp): texts are recovered from the glyph quads of a window's draw list,
// with their place and colour, and clicks go through ImGui's own input.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/imgui_test_frame.hpp"

namespace aerovant::testing {

// The window of the menu open on the main menu bar.
inline constexpr const char* kOpenMenu = "##Menu_00";

// One run of text drawn in one call: its characters (UTF-8), the box of its glyphs and its colour.
// Glyphs that a button's clipping trims on the CPU are not found at all; `cut` marks, byte by byte
// of the text, the glyphs that were drawn but stick out of their clip rectangle (a table cell too
// narrow for its text), and `cutAcrossLetters` whether one sticks out above or below it (a row shown
// in part). Neighbouring runs a few spaces apart (table cells) read as one text.
struct DrawnText {
  std::string text;
  ImVec2 min;
  ImVec2 max;
  ImU32 colour = 0;
  std::vector<bool> cut;
  bool cutAcrossLetters = false;

  // Whether the words show whole: they stand in the text between spaces or its ends, no glyph cut.
  bool showsWhole(const std::string& words) const {
    for (auto at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) {
      const std::size_t end = at + words.size();
      if ((at > 0 && text[at - 1] != ' ') || (end < text.size() && text[end] != ' ')) continue;
      bool whole = true;
      for (std::size_t i = at; i < end && whole; ++i) whole = !cut[i];
      if (whole) return true;
    }
    return false;
  }

  ImVec2 centre() const { return ImVec2((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f); }
  float alpha() const { return static_cast<float>((colour >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f; }
};

inline void appendUtf8(std::string& out, unsigned int c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Whether the words show whole in one text or over a few texts drawn one after the other (a label
// wrapped onto the lines below it), the texts read as one with a space between them.
inline bool showsWholeOverLines(const std::vector<DrawnText>& texts, const std::string& words, std::size_t lines = 3) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    DrawnText joined = texts[i];
    for (std::size_t j = i + 1;; ++j) {
      if (joined.showsWhole(words)) return true;
      if (j == texts.size() || j - i == lines) break;
      joined.text += ' ';
      joined.cut.push_back(false);
      joined.text += texts[j].text;
      joined.cut.insert(joined.cut.end(), texts[j].cut.begin(), texts[j].cut.end());
    }
  }
  return false;
}

// The texts of one draw list, in drawing order.
inline std::vector<DrawnText> drawnTexts(const ImDrawList* drawList) {
  struct GlyphOf {
    const ImFontGlyph* glyph;
    const ImFont* font;
  };
  // Every glyph of every font, by the top-left corner of its place in the atlas.
  std::map<std::pair<float, float>, GlyphOf> glyphs;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    for (const ImFontGlyph& glyph : font->Glyphs) {
      if (glyph.Visible) glyphs[{glyph.U0, glyph.V0}] = {&glyph, font};
    }
  }
  std::vector<DrawnText> texts;
  if (drawList == nullptr) return texts;
  const ImVector<ImDrawVert>& v = drawList->VtxBuffer;
  // The clip rectangle each vertex is drawn with.
  std::vector<const ImVec4*> clipOf(static_cast<std::size_t>(v.Size), nullptr);
  for (const ImDrawCmd& cmd : drawList->CmdBuffer) {
    if (cmd.UserCallback != nullptr) continue;
    for (unsigned int k = cmd.IdxOffset; k < cmd.IdxOffset + cmd.ElemCount; ++k) {
      const std::size_t vertex = cmd.VtxOffset + drawList->IdxBuffer[static_cast<int>(k)];
      if (vertex < clipOf.size()) clipOf[vertex] = &cmd.ClipRect;
    }
  }
  float penX = 0.0f;
  float penY = 0.0f;
  const ImFont* lastFont = nullptr;
  for (int i = 0; i + 3 < v.Size; ++i) {
    const auto found = glyphs.find({v[i].uv.x, v[i].uv.y});
    if (found == glyphs.end()) continue;
    const ImFontGlyph& g = *found->second.glyph;
    // A glyph quad: corners (x1,y1) (x2,y1) (x2,y2) (x1,y2) with the glyph's UVs in that order.
    if (v[i + 2].uv.x != g.U1 || v[i + 2].uv.y != g.V1 || v[i + 1].uv.x != g.U1 || v[i + 3].uv.y != g.V1) continue;
    const ImFont* font = found->second.font;
    const float scale = (v[i + 2].pos.y - v[i].pos.y) / (g.Y1 - g.Y0);
    const float glyphPenX = v[i].pos.x - g.X0 * scale;
    const float glyphPenY = v[i].pos.y - g.Y0 * scale;
    bool continues =
        !texts.empty() && texts.back().colour == v[i].col && font == lastFont && std::fabs(glyphPenY - penY) < 0.5f;
    if (continues) {
      // Spaces draw nothing: count them from the gap.
      const float space = font->FindGlyph(' ')->AdvanceX * scale;
      const float gap = glyphPenX - penX;
      const float spaces = space > 0.0f ? gap / space : 0.0f;
      const float whole = std::round(spaces);
      if (gap < -0.5f || std::fabs(spaces - whole) > 0.05f || whole > 4.0f) {
        continues = false;
      } else {
        for (int s = 0; s < static_cast<int>(whole); ++s) {
          texts.back().text += ' ';
          texts.back().cut.push_back(false);
        }
      }
    }
    if (!continues) texts.push_back(DrawnText{"", v[i].pos, v[i + 2].pos, v[i].col, {}, false});
    DrawnText& text = texts.back();
    appendUtf8(text.text, g.Codepoint);
    bool cut = false;
    if (const ImVec4* clip = clipOf[static_cast<std::size_t>(i)]) {
      constexpr float kSlack = 0.5f;
      const bool across = v[i].pos.y < clip->y - kSlack || v[i + 2].pos.y > clip->w + kSlack;
      cut = across || v[i].pos.x < clip->x - kSlack || v[i + 2].pos.x > clip->z + kSlack;
      text.cutAcrossLetters = text.cutAcrossLetters || across;
    }
    text.cut.resize(text.text.size(), cut);
    text.min = ImVec2(std::min(text.min.x, v[i].pos.x), std::min(text.min.y, v[i].pos.y));
    text.max = ImVec2(std::max(text.max.x, v[i + 2].pos.x), std::max(text.max.y, v[i + 2].pos.y));
    penX = glyphPenX + g.AdvanceX * scale;
    penY = glyphPenY;
    lastFont = font;
    i += 3;
  }
  return texts;
}

// The texts of one window's draw list (not its child windows), in drawing order.
inline std::vector<DrawnText> drawnTexts(const ImGuiWindow* window) {
  return drawnTexts(window == nullptr ? nullptr : window->DrawList);
}

inline std::vector<DrawnText> drawnTexts(const char* windowName) {
  return drawnTexts(ImGui::FindWindowByName(windowName));
}

// The first text of the window that holds the given words, if any.
inline std::optional<DrawnText> findText(const char* windowName, const std::string& words) {
  for (const DrawnText& text : drawnTexts(windowName)) {
    if (text.text.find(words) != std::string::npos) return text;
  }
  return std::nullopt;
}

// The texts of a window and of every window inside it (child windows, scrolling tables).
inline std::vector<DrawnText> drawnTextsWithin(const std::string& windowName) {
  std::vector<DrawnText> all;
  for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    const std::string name = window->Name;
    if (!window->Active || (name != windowName && name.rfind(windowName + "/", 0) != 0)) continue;
    for (DrawnText& text : drawnTexts(window)) all.push_back(std::move(text));
  }
  return all;
}

inline std::vector<std::string> textsOf(const char* windowName) {
  std::vector<std::string> all;
  for (const DrawnText& text : drawnTexts(windowName)) all.push_back(text.text);
  return all;
}

// Whether the text holds a number printed as a negative zero ("-0", "-0.0", "-0.000").
inline bool showsNegativeZero(const std::string& text) {
  for (std::size_t pos = text.find("-0"); pos != std::string::npos; pos = text.find("-0", pos + 1)) {
    std::size_t end = pos + 2;
    if (end < text.size() && text[end] == '.') {
      ++end;
      while (end < text.size() && text[end] == '0') ++end;
    }
    if (end == text.size() || text[end] < '0' || text[end] > '9') return true;
  }
  return false;
}

// A whole click at a point: the pointer rests there for a frame, presses for one and releases.
inline void click(ImGuiTestFrame& imgui, ImVec2 at, const std::function<void()>& draw) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = at;
  imgui.frame(draw);
  io.MouseDown[0] = true;
  imgui.frame(draw);
  io.MouseDown[0] = false;
  imgui.frame(draw);
}

// Whether the named window was drawn in the last frame.
inline bool shown(const char* windowName) {
  const ImGuiWindow* window = ImGui::FindWindowByName(windowName);
  return window != nullptr && window->Active;
}

// The first window whose name starts with the text (child windows are named "<parent>/<id>_<hash>").
inline ImGuiWindow* windowStartingWith(const std::string& prefix) {
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    if (std::string(window->Name).rfind(prefix, 0) == 0) return window;
  }
  return nullptr;
}

// The root window that takes the pointer at a point, as ImGui looks for it: the front-most shown
// window there that takes mouse input; null over none.
inline const ImGuiWindow* frontWindowAt(ImVec2 at) {
  const ImVector<ImGuiWindow*>& windows = ImGui::GetCurrentContext()->Windows;
  for (int i = windows.Size - 1; i >= 0; --i) {
    const ImGuiWindow* window = windows[i];
    if (!window->Active || window->Hidden || (window->Flags & ImGuiWindowFlags_NoMouseInputs) != 0) continue;
    if (window->OuterRectClipped.Contains(at)) return window->RootWindow;
  }
  return nullptr;
}

// Whether a button's label, drawn in the window or a window inside it (their texts given, when
// read once for many labels), shows whole on the screen and the pointer anywhere on it reaches that
// window rather than one over it; says which and where otherwise.
inline ::testing::AssertionResult inSight(const std::string& window, const std::string& label,
                                          const std::vector<DrawnText>& texts) {
  std::optional<DrawnText> text;
  for (const DrawnText& drawn : texts) {
    if (drawn.text == label) text = drawn;
  }
  if (!text) return ::testing::AssertionFailure() << "\"" << label << "\" is not drawn in " << window;
  if (!text->showsWhole(label)) return ::testing::AssertionFailure() << "\"" << label << "\" is cut in " << window;
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  if (text->min.x < 0.0f || text->min.y < 0.0f || text->max.x > screen.x || text->max.y > screen.y) {
    return ::testing::AssertionFailure() << "\"" << label << "\" of " << window << " lies off the screen at ("
                                         << text->min.x << ", " << text->min.y << ")";
  }
  for (const ImVec2 p : {ImVec2(text->min.x + 1.0f, text->min.y + 1.0f), ImVec2(text->max.x - 1.0f, text->min.y + 1.0f),
                         ImVec2(text->min.x + 1.0f, text->max.y - 1.0f), ImVec2(text->max.x - 1.0f, text->max.y - 1.0f),
                         text->centre()}) {
    const ImGuiWindow* front = frontWindowAt(p);
    if (front == nullptr || window != front->Name) {
      return ::testing::AssertionFailure() << "\"" << label << "\" of " << window << " lies under "
                                           << (front != nullptr ? front->Name : "nothing") << " at (" << p.x << ", "
                                           << p.y << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult inSight(const std::string& window, const std::string& label) {
  return inSight(window, label, drawnTextsWithin(window));
}

}  // namespace aerovant::testing
