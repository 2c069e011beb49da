// What a paragraph asks of the engine, and the set lines it gets back: plain data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/layout/fonts.h"

namespace tansel::exports::layout {

struct Colour {
  double red = 0, green = 0, blue = 0;
  bool operator==(const Colour&) const = default;
};

// 0xRRGGBB.
constexpr Colour rgb(std::uint32_t value) {
  return {((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}

// Family names in order of preference; a character missing from one is taken from the next.
// Shared, since every span of a style names the same list.
using FamilyList = std::shared_ptr<const std::vector<std::string>>;

inline FamilyList family_list(std::vector<std::string> names) {
  return std::make_shared<const std::vector<std::string>>(std::move(names));
}

struct TextStyle {
  FamilyList families;
  double size = 10;  // points
  bool bold = false;
  bool italic = false;
  Colour colour;
  double tracking = 0;  // extra space after each character, in em
};

struct Span {
  std::string text;  // a line feed is a forced line break
  TextStyle style;
};

enum class Alignment { Justified, Left, Centre, Right };
enum class Breaking { Optimal, FirstFit };

struct ParagraphRequest {
  std::vector<Span> spans;
  std::string language;  // primary code, selects the hyphenation dictionary
  bool hyphenate = false;
  Alignment alignment = Alignment::Left;
  Breaking breaking = Breaking::FirstFit;
  double indent = 0;   // first-line indent, points
  double leading = 0;  // space between the line boxes of two lines, points
};

struct PositionedGlyph {
  unsigned id;
  double x;  // from the line's start, points
  double y;  // offset from the baseline, points, downwards
};

// Glyphs of one face, size and colour, with the text they show (for search and copy).
struct DrawRun {
  const Face* face;
  double size;
  Colour colour;
  std::vector<PositionedGlyph> glyphs;
  std::string text;
  // Pairs of (bytes of text, glyphs) in order, covering `text` and `glyphs` exactly.
  std::vector<std::pair<int, int>> clusters;
  // Every glyph is the face's own glyph of one character (the SVG writer draws such runs in
  // one call per page).
  bool plain = true;
  // Letter-spaced: the PDF's text layer gives the run's text as it stands, not letter by letter.
  bool tracked = false;
};

struct SetLine {
  double height;  // the line box: its top lies 0.8 of it above the baseline
  std::vector<DrawRun> runs;
  bool justified = false;   // set to the measure (not a paragraph's last line)
  bool hyphenated = false;  // ends with a hyphen the breaking added
};

// A paragraph broken into lines at one measure.
struct SetParagraph {
  std::vector<SetLine> lines;
  double leading = 0;
};

}  // namespace tansel::exports::layout
