// Choosing where the lines of a paragraph end, over boxes, glue and penalties.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tansel::exports::layout {

inline constexpr double kInfinitePenalty = 10000;  // never break here; its negative forces a break
inline constexpr double kFillStretch = 1e7;        // the stretch of the glue that ends a paragraph

enum class ItemKind : std::uint8_t { Box, Glue, Penalty };

struct Item {
  ItemKind kind = ItemKind::Box;
  bool flagged = false;  // a hyphen: two flagged breaks in a row cost extra
  double width = 0;      // a penalty's width is what it adds at the end of a line it ends
  double stretch = 0;
  double shrink = 0;
  double penalty = 0;
  // The glyphs the item shows (for a penalty: none; its hyphen is drawn by the line setter).
  std::uint32_t glyph_begin = 0;
  std::uint32_t glyph_end = 0;
};

// The sequence must end with a forced break (a penalty of -kInfinitePenalty).

// One pass of whole-paragraph breaking: the breaks (indices of glue or penalty items, the last
// being the final item) that minimise the total demerits with every line's adjustment ratio at
// most `max_ratio`; empty when there are none. `rescue_overfull` lets a word wider than the
// line make an overfull line rather than no answer. `allow_hyphens` lets a line end at a
// hyphenation point (a flagged penalty that adds a hyphen); the breaks after a hard hyphen or a
// dash (flagged, of no width) are open to every pass.
// `cap_hyphens` refuses a third hyphenated line in a row.
struct BreakPass {
  double max_ratio;
  bool allow_hyphens;
  bool rescue_overfull;
  bool cap_hyphens;
};
std::vector<std::size_t> break_pass(std::span<const Item> items, double line_width, BreakPass pass);

// What ending a line on a hyphen costs, as a penalty (TeX's \hyphenpenalty, set high): a line is
// hyphenated only where that spares a line whose spaces would stretch to about three times their
// stretch, or a hyphen on the line next to it.
inline constexpr double kHyphenPenalty = 3000;

// A paragraph whose spaces need stretch at most twice their stretch is set without a hyphen.
inline constexpr BreakPass kFirstPass{2.0, false, false, true};
// Then hyphens may end lines, each at its penalty.
inline constexpr BreakPass kSecondPass{10.0, true, false, true};
inline constexpr BreakPass kFinalPass{1e300, true, true, true};    // as loose as it takes
inline constexpr BreakPass kLastResort{1e300, true, true, false};  // hyphens in a row too

inline constexpr BreakPass kAllPasses[] = {kFirstPass, kSecondPass, kFinalPass, kLastResort};

// The passes in turn over the same items, until one finds breaks.
std::vector<std::size_t> break_optimal(std::span<const Item> items, double line_width,
                                       std::span<const BreakPass> passes = kAllPasses);

// Line by line: each line takes as much as fits at natural width.
std::vector<std::size_t> break_first_fit(std::span<const Item> items, double line_width);

// The index of the first item that starts the line after a break at `index`: glue and
// penalties right after a break are dropped.
std::size_t line_start_after(std::span<const Item> items, std::size_t index);

}  // namespace tansel::exports::layout
