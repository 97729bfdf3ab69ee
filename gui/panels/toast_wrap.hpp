#pragma once

// Line breaks of a notification's text: between words only, so that a number such as "13.54" or a
// path stays on one line; a word wider than a whole line is cut where it must.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace aerovant::gui {

namespace toastwrap {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Length in bytes of the UTF-8 character that starts at text[at].
inline std::size_t characterLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(length, text.size() - at);
}

}  // namespace toastwrap

// Writes into `out` the text with a line break ('\n') wherever the next word would make the line
// wider than `width`; the blanks at such a break are dropped, the text's own line breaks are kept.
// `measure(std::string_view)` gives the drawn width of a piece of one line. `out` keeps its storage.
template <typename Measure>
void wrapBetweenWords(std::string_view text, float width, Measure&& measure, std::string& out) {
  out.clear();
  std::size_t lineStart = 0;  // in out
  const auto lineFits = [&] { return measure(std::string_view(out).substr(lineStart)) <= width; };
  const auto newLine = [&] {
    out += '\n';
    lineStart = out.size();
  };
  std::size_t at = 0;  // in text
  while (at < text.size()) {
    if (text[at] == '\n') {
      newLine();
      ++at;
      continue;
    }
    // The blanks before the next word, and the word.
    std::size_t wordStart = at;
    while (wordStart < text.size() && toastwrap::isBlank(text[wordStart])) ++wordStart;
    std::size_t wordEnd = wordStart;
    while (wordEnd < text.size() && text[wordEnd] != '\n' && !toastwrap::isBlank(text[wordEnd])) ++wordEnd;
    const std::string_view blanks = text.substr(at, wordStart - at);
    std::string_view word = text.substr(wordStart, wordEnd - wordStart);
    at = wordEnd;

    const std::size_t mark = out.size();
    const bool lineEmpty = mark == lineStart;
    out += blanks;
    out += word;
    if (word.empty() || lineFits()) continue;
    out.resize(mark);
    // The word goes to the next line, without the blanks before it; on a line of its own it may
    // still be too wide.
    if (lineEmpty) {
      out += blanks;
    } else {
      newLine();
    }
    while (!word.empty()) {
      const std::size_t before = out.size();
      out += word;
      if (lineFits()) break;
      out.resize(before);
      // As many whole characters as fit, at least one.
      std::size_t fit = toastwrap::characterLength(word, 0);
      while (fit < word.size()) {
        const std::size_t next = fit + toastwrap::characterLength(word, fit);
        out += word.substr(0, next);
        const bool fits = lineFits();
        out.resize(before);
        if (!fits) break;
        fit = next;
      }
      out += word.substr(0, fit);
      word.remove_prefix(fit);
      if (!word.empty()) newLine();
    }
  }
}

}  // namespace aerovant::gui
