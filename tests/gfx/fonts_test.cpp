/*
 * Tests loading the program's six ImGui fonts and applying its theme. Each font test opens its own
 * ImGui frame context and copies the build's font folder into a temporary root, so a file can be
 * removed or damaged without touching the build. A LogCapture is opened after the copy and before
 * loading, so it holds only the lines the loader writes. The tests check each font's size, that
 * every panel glyph is really merged into it, how many error lines a missing or damaged file
 * costs, and which fonts fall back to null.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/log_capture.hpp"
#include "core/temp_root.hpp"
#include "gfx/gui_fonts.hpp"
#include "gfx/theme.hpp"
#include "gui/imgui_test_frame.hpp"

namespace aerovant::gfx {
namespace {

namespace fs = std::filesystem;

// Every icon the panels draw and the symbols their labels hold.
const ImWchar kIcons[] = {0xF005, 0xF008, 0xF00D, 0xF013, 0xF017, 0xF02B, 0xF030, 0xF031, 0xF03E, 0xF048, 0xF04A,
                          0xF04B, 0xF04C, 0xF04E, 0xF051, 0xF05A, 0xF060, 0xF061, 0xF071, 0xF07B, 0xF080, 0xF0C7,
                          0xF100, 0xF101, 0xF108, 0xF11B, 0xF144, 0xF1B2, 0xF1DE, 0xF201, 0xF24E, 0xF279, 0xF28B,
                          0xF28D, 0xF292, 0xF2DB, 0xF359, 0xF35A, 0xF44B, 0xF502, 0xF6E3};
// The first test asserts every entry of both lists in each of the six fonts, so a symbol a panel
// uses must be listed here for its absence to fail.
const ImWchar kSymbols[] = {u'Ω', u'√', u'⚙', u'⏩', u'⏪', u'●', u'°', u'²', u'³',
                            u'µ', u'º', u'½', u'·', u'←', u'→', u'≤', u'≥', u'±'};

// A root holding the fonts of the build's working root.
struct FontRoot {
  // Its path() is the root handed to the loader, which looks for assets/fonts beneath it.
  testing::TempRoot root;
  FontRoot() {
    // Copies rather than pointing at the working root, because later tests delete or overwrite
    // single files.
    const fs::path from = fs::path(AEROVANT_WORKING_ROOT) / "assets" / "fonts";
    fs::create_directories(root / "assets" / "fonts");
    for (const auto& entry : fs::directory_iterator(from)) {
      fs::copy_file(entry.path(), root / "assets" / "fonts" / entry.path().filename());
    }
  }
  // Path of one copied font, used both to alter it and to build the exact error text the loader
  // logs for it.
  fs::path font(const char* file) const { return root / "assets" / "fonts" / file; }
};

// Base size 14, big 1.3 × 14 = 18.2 and small 0.9 × 14 = 12.6, the sizes the first test expects.
GuiFonts loadAt14(const FontRoot& fonts) { return loadGuiFonts(fonts.root.path(), 14.0f, 1.3f * 14.0f, 0.9f * 14.0f); }

// Gathers all six fonts for checks that apply to each alike; null entries are kept, not skipped.
std::vector<ImFont*> all(const GuiFonts& f) {
  return {f.smallFont, f.bigFont, f.baseFont, f.boldFont, f.bigBoldFont, f.italicFont};
}

TEST(GuiFonts, SixFontsWithIconsAndSymbolsAtTheirSizes) {
  testing::ImGuiTestFrame imgui;
  FontRoot fonts;
  testing::LogCapture log;
  const GuiFonts f = loadAt14(fonts);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();

  const struct {
    ImFont* font;
    float size;
  } expected[] = {{f.smallFont, 12.6f}, {f.bigFont, 18.2f},     {f.baseFont, 14.0f},
                  {f.boldFont, 14.0f},  {f.bigBoldFont, 18.2f}, {f.italicFont, 14.0f}};
  // FindGlyphNoFallback returns null instead of the fallback glyph, so each lookup passes only if
  // that glyph was merged into this very font.
  for (const auto& e : expected) {
    ASSERT_NE(e.font, nullptr);
    EXPECT_FLOAT_EQ(e.font->FontSize, e.size);
    for (ImWchar icon : kIcons) {
      EXPECT_NE(e.font->FindGlyphNoFallback(icon), nullptr) << std::hex << icon << " at " << e.size;
    }
    for (ImWchar symbol : kSymbols) {
      EXPECT_NE(e.font->FindGlyphNoFallback(symbol), nullptr) << std::hex << symbol << " at " << e.size;
    }
  }
  // Regular at base size is the first font: ImGui's default.
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], f.baseFont);
  // Compares the source data pointers, so the bold face cannot be the regular file under another
  // name.
  EXPECT_NE(f.boldFont->ConfigData->FontData, f.baseFont->ConfigData->FontData);
  // The text faces keep their own letters: an 'W' of Noto Sans Bold is wider than Regular's.
  // Each face keeps its own letters: a line set in Noto Sans Bold runs wider than in Regular.
  const char* line = "Mission & Run Manager: Active Run";
  // A wrap width of 1e6 keeps the whole line on one row, so x is its full advance at 14 px.
  EXPECT_GT(f.boldFont->CalcTextSizeA(14.0f, 1e6f, 0.0f, line).x, f.baseFont->CalcTextSizeA(14.0f, 1e6f, 0.0f, line).x);
}

TEST(GuiFonts, MissingFilesFallBackWithOneLineEach) {
  struct Case {
    const char* removed;
    std::size_t errorLines;
    std::string line;
  };
  // Bold feeds boldFont and bigBoldFont, hence 2 lines; icons and symbols are merged into all six
  // fonts, hence 6 lines each.
  const Case cases[] = {
      {"NotoSans-Bold.ttf", 2, "Failed to load base font: {}. Replacing with default font"},
      {"fa-solid.otf", 6, "Failed to merge icon font: {}"},
      {"NotoSansSymbols2-Regular.ttf", 6, "Failed to merge symbol font: {}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removed);
    testing::ImGuiTestFrame imgui;
    FontRoot fonts;
    fs::remove(fonts.font(c.removed));
    testing::LogCapture log;
    const GuiFonts f = loadAt14(fonts);
    const std::string path = fonts.font(c.removed).string();
    std::string line = c.line;
    // The expected text keeps the "{}" placeholder and swaps in the file's path here, so the match
    // is exact.
    line.replace(line.find("{}"), 2, path);
    EXPECT_EQ(log.count("error|" + line), c.errorLines);
    // The total equals the matching count, so the loader logs nothing besides these errors.
    EXPECT_EQ(log.lines().size(), c.errorLines);
    // Whatever is missing, a frame draws.
    imgui.frame([] { ImGui::Text("%s", "Camera Mode: Orbit \xef\x80\x8d"); });
    if (std::string(c.removed) == "NotoSans-Bold.ttf") {
      EXPECT_EQ(f.boldFont, nullptr);
      EXPECT_EQ(f.bigBoldFont, nullptr);
      EXPECT_NE(f.italicFont, nullptr);
      // The icon merge still reaches baseFont when the bold file is gone.
      EXPECT_NE(f.baseFont->FindGlyphNoFallback(0xF00D), nullptr);
    } else if (std::string(c.removed) == "fa-solid.otf") {
      for (ImFont* font : all(f)) {
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->FindGlyphNoFallback(0xF00D), nullptr);
        // Without the icon file, symbols are still merged into every font.
        EXPECT_NE(font->FindGlyphNoFallback(u'√'), nullptr);
      }
    } else {
      for (ImFont* font : all(f)) {
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->FindGlyphNoFallback(u'⏩'), nullptr);
        // This symbol is still found without the symbols file, so it comes from another file that
        // still loads.
        EXPECT_NE(font->FindGlyphNoFallback(u'⚙'), nullptr);
      }
    }
  }
}

TEST(GuiFonts, NoFontFolderLeavesImGuisDefaultFont) {
  testing::ImGuiTestFrame imgui;
  testing::TempRoot empty;
  testing::LogCapture log;
  // The sizes equal loadAt14's, written out because there is no FontRoot here.
  const GuiFonts f = loadGuiFonts(empty.path(), 14.0f, 18.2f, 12.6f);
  for (ImFont* font : all(f)) EXPECT_EQ(font, nullptr);
  // One error line per font, all six failing.
  EXPECT_EQ(log.lines().size(), 6u);
  imgui.frame([] { ImGui::Text("still drawn"); });
  // The atlas holds a single font: ImGui's default, added when none of the six load.
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 1);
}

// A copy of a real font file, damaged: its table directory overwritten, or cut off after 4 KiB.
enum class Damage { Header, Truncated, NotAFont };

// Reads the whole file into a string, alters it in memory, then rewrites the file in place.
void damage(const fs::path& file, Damage how) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  switch (how) {
    case Damage::Header:
      // Overwrites the first 64 bytes with one repeated byte value.
      std::fill_n(bytes.begin(), 64, '\xA5');
      break;
    case Damage::Truncated:
      bytes.resize(4096);
      break;
    case Damage::NotAFont:
      bytes = "not a font at all";
      break;
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A damaged file falls back as a missing one does: only the fonts built from it, and the others keep
// their faces, icons and symbols (ImGui cannot build an atlas holding a font FreeType cannot open).
TEST(GuiFonts, DamagedFileFallsBackAloneWithOneLineEach) {
  struct Case {
    const char* damaged;
    Damage how;
    std::size_t errorLines;
    std::string line;
  };
  // Regular feeds baseFont, smallFont and bigFont, hence 3 lines; Italic feeds only italicFont,
  // hence 1.
  const Case cases[] = {
      {"NotoSans-Regular.ttf", Damage::Header, 3, "Failed to load base font: {}. Replacing with default font"},
      {"NotoSans-Regular.ttf", Damage::Truncated, 3, "Failed to load base font: {}. Replacing with default font"},
      {"NotoSans-Italic.ttf", Damage::NotAFont, 1, "Failed to load base font: {}. Replacing with default font"},
      {"fa-solid.otf", Damage::Header, 6, "Failed to merge icon font: {}"},
      {"NotoSansSymbols2-Regular.ttf", Damage::Truncated, 6, "Failed to merge symbol font: {}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.damaged << " damaged " << static_cast<int>(c.how));
    testing::ImGuiTestFrame imgui;
    FontRoot fonts;
    damage(fonts.font(c.damaged), c.how);
    testing::LogCapture log;
    const GuiFonts f = loadAt14(fonts);
    std::string line = c.line;
    line.replace(line.find("{}"), 2, fonts.font(c.damaged).string());
    EXPECT_EQ(log.count("error|" + line), c.errorLines);
    EXPECT_EQ(log.lines().size(), c.errorLines);
    imgui.frame([] { ImGui::Text("%s", "Camera Mode: Orbit \xef\x80\x8d"); });

    const std::string file = c.damaged;
    const bool regular = file == "NotoSans-Regular.ttf";
    const bool italic = file == "NotoSans-Italic.ttf";
    const struct {
      ImFont* font;
      bool fallsBack;
    } expected[] = {{f.baseFont, regular}, {f.smallFont, regular}, {f.bigFont, regular},
                    {f.boldFont, false},   {f.bigBoldFont, false}, {f.italicFont, italic}};
    for (const auto& e : expected) {
      if (e.fallsBack) {
        EXPECT_EQ(e.font, nullptr);
        continue;
      }
      if (e.font == nullptr) {
        ADD_FAILURE() << "a font that does not come from the damaged file fell back";
        continue;
      }
      // The icon glyph is missing only when the icon file is the damaged one; likewise the symbol
      // below.
      EXPECT_EQ(e.font->FindGlyphNoFallback(0xF00D) != nullptr, file != "fa-solid.otf");
      EXPECT_EQ(e.font->FindGlyphNoFallback(u'⏩') != nullptr, file != "NotoSansSymbols2-Regular.ttf");
      EXPECT_NE(e.font->FindGlyphNoFallback(u'⚙'), nullptr);
      EXPECT_NE(e.font->FindGlyphNoFallback('A'), nullptr);
    }
  }
}

TEST(GuiTheme, SizesAreAbsoluteAndColoursSet) {
  testing::ImGuiTestFrame imgui;
  // Scaling by 2 first shows that the sizes the theme sets are fixed values, not multiples of the
  // current style.
  ImGui::GetStyle().ScaleAllSizes(2.0f);
  applyTheme();
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_EQ(style.WindowPadding.x, 12.0f);
  EXPECT_EQ(style.WindowPadding.y, 12.0f);
  EXPECT_EQ(style.FramePadding.x, 8.0f);
  EXPECT_EQ(style.FramePadding.y, 6.0f);
  EXPECT_EQ(style.ItemSpacing.y, 6.0f);
  EXPECT_EQ(style.WindowRounding, 6.0f);
  EXPECT_EQ(style.TabRounding, 1.0f);
  // Sizes the theme leaves alone keep the start-up scaling.
  EXPECT_EQ(style.ItemInnerSpacing.x, 8.0f);
  const struct {
    ImGuiCol colour;
    ImVec4 rgba;
  } colours[] = {
      {ImGuiCol_Text, {0.95f, 0.96f, 0.98f, 1.0f}},
      {ImGuiCol_WindowBg, {0.08f, 0.09f, 0.11f, 1.0f}},
      {ImGuiCol_PopupBg, {0.11f, 0.12f, 0.14f, 0.80f}},
      {ImGuiCol_Button, {0.15f, 0.25f, 0.35f, 1.0f}},
      {ImGuiCol_TabActive, {0.00f, 0.48f, 1.00f, 1.0f}},
      {ImGuiCol_TabUnfocused, {0.11f, 0.12f, 0.14f, 1.0f}},
      {ImGuiCol_TabUnfocusedActive, {0.21f, 0.35f, 0.44f, 1.0f}},
  };
  for (const auto& c : colours) {
    SCOPED_TRACE(ImGui::GetStyleColorName(c.colour));
    const ImVec4 actual = style.Colors[c.colour];
    // Exact comparisons: the theme's constants must match these floats bit for bit.
    EXPECT_EQ(actual.x, c.rgba.x);
    EXPECT_EQ(actual.y, c.rgba.y);
    EXPECT_EQ(actual.z, c.rgba.z);
    EXPECT_EQ(actual.w, c.rgba.w);
  }
}

}  // namespace
}  // namespace aerovant::gfx
