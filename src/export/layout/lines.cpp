/*
 * Turns a shaped paragraph into lines of positioned glyphs. `set_paragraph` shapes the text, picks
 * the breaks and passes both to `set_lines`, which goes over each line's items twice: once to
 * measure them and fix the glue ratio, once to place their glyphs. The glyphs go through a
 * `LineSetter`, made afresh for each line, which groups them into draw runs along with their text.
 * Breaks are indices into `shaped.items`, so the items must not change between breaking and
 * setting.
 */
#include "export/layout/lines.h"

#include <algorithm>

#include "export/layout/utf8.h"

namespace tansel::exports::layout {

namespace {

class LineSetter {
 public:
  LineSetter(const ShapedParagraph& shaped, SetLine& line) : shaped_(shaped), line_(line) {}

  // `x` is the pen position in the line; the glyph's own offsets move only its drawing, and the
  // caller advances the pen.
  void add_glyph(std::size_t g, double x) {
    const ShapedGlyph& glyph = shaped_.glyphs[g];
    DrawRun& run = run_for(glyph.run);
    run.glyphs.push_back({glyph.id, x + glyph.x_offset, glyph.y_offset});
    // Glyphs of one cluster share its text; a new cluster brings the text up to the next one.
    if (!run.clusters.empty() && last_cluster_ == glyph.cluster && last_run_ == glyph.run) {
      // A letter drawn as two glyphs turns its pair (1, 1) into (1, 2): the text is already there,
      // only the glyph count grows.
      run.clusters.back().second += 1;
      run.plain = false;
      return;
    }
    std::uint32_t end = cluster_end(g);
    auto [code_point, length] = decode_utf8(shaped_.text, glyph.cluster);
    // A ligature of "f" and "i" covers two bytes but decodes to one, so its run is not plain; nor
    // is a run where the face maps the character to another glyph.
    if (length != end - glyph.cluster || run.face->glyph(code_point) != glyph.id) run.plain = false;
    run.text.append(shaped_.text, glyph.cluster, end - glyph.cluster);
    run.clusters.emplace_back(static_cast<int>(end - glyph.cluster), 1);
    last_cluster_ = glyph.cluster;
    last_run_ = glyph.run;
  }

  void add_hyphen(std::uint16_t run_index, unsigned glyph, double x) {
    DrawRun& run = run_for(run_index);
    run.glyphs.push_back({glyph, x, 0});
    run.text += '-';
    run.clusters.emplace_back(1, 1);
    // The hyphen has no cluster in the shaped text, so no later glyph may join its pair.
    last_run_ = 0xffff;
  }

 private:
  // Going back to an earlier run opens a new draw run, which keeps the glyphs in line order. The
  // reference holds only until the next run is added.
  DrawRun& run_for(std::uint16_t index) {
    const ShapedRun& shaped = shaped_.runs[index];
    if (line_.runs.empty() || current_ != index) {
      line_.runs.push_back(
          {shaped.face, shaped.size, shaped.colour, {}, {}, {}, true, shaped.tracked});
      current_ = index;
      last_run_ = 0xffff;
    }
    return line_.runs.back();
  }

  // Where the text of the glyph's cluster ends: at the next cluster of the same run.
  std::uint32_t cluster_end(std::size_t g) const {
    const ShapedGlyph& glyph = shaped_.glyphs[g];
    for (std::size_t k = g + 1; k < shaped_.glyphs.size(); ++k) {
      if (shaped_.glyphs[k].run != glyph.run) break;
      if (shaped_.glyphs[k].cluster != glyph.cluster) {
        // Where clusters descend, the next one starts earlier; the maximum then gives an empty
        // text instead of an unsigned wrap-around.
        return std::max(shaped_.glyphs[k].cluster, glyph.cluster);
      }
    }
    return shaped_.runs[glyph.run].text_end;
  }

  const ShapedParagraph& shaped_;
  SetLine& line_;
  std::uint16_t current_ = 0xffff;
  std::uint32_t last_cluster_ = 0;
  std::uint16_t last_run_ = 0xffff;
};

}  // namespace

// `breaks` must be in ascending order; without breaks the paragraph has no lines.
SetParagraph set_lines(const ShapedParagraph& shaped, const std::vector<std::size_t>& breaks,
                       double width, Alignment alignment, double leading) {
  SetParagraph paragraph;
  paragraph.leading = leading;
  std::span<const Item> items = shaped.items;
  std::size_t start = 0;
  for (std::size_t b : breaks) {
    const Item& end_item = items[b];
    double natural = 0, stretch = 0, shrink = 0;
    // The break item itself is left out, so glue at a line's end takes no room.
    for (std::size_t i = start; i < b; ++i) {
      if (items[i].kind == ItemKind::Penalty) continue;
      natural += items[i].width;
      if (items[i].kind == ItemKind::Glue) {
        stretch += items[i].stretch;
        shrink += items[i].shrink;
      }
    }
    bool hyphenated = end_item.kind == ItemKind::Penalty && end_item.width > 0;
    if (hyphenated) natural += end_item.width;
    double ratio = 0;
    if (alignment == Alignment::Justified) {
      // For a measure of 300 and a natural width of 290 with stretch 20, the ratio is 0.5 and each
      // space grows by half its stretch. Shrinking stops at -1: a line of 310 with shrink 5 stays
      // 5 too wide.
      if (natural < width && stretch > 0) ratio = (width - natural) / stretch;
      if (natural > width && shrink > 0) ratio = std::max(-1.0, (width - natural) / shrink);
    }
    double line_width = natural;
    if (ratio > 0) line_width += ratio * stretch;
    if (ratio < 0) line_width += ratio * shrink;
    double x = 0;
    if (alignment == Alignment::Centre) x = (width - line_width) / 2;
    if (alignment == Alignment::Right) x = width - line_width;

    SetLine line;
    // The starting value gives a line without glyphs its height, as between two forced breaks in a
    // row.
    line.height = shaped.first_size;
    line.hyphenated = hyphenated;
    bool forced = end_item.kind == ItemKind::Penalty && end_item.penalty <= -kInfinitePenalty;
    // This only records the state: the ratio above is worked out for forced lines too. Glue of
    // `kFillStretch` keeps their spaces natural, as a gap of 100 points then gives a ratio of
    // about 0.00001.
    line.justified = alignment == Alignment::Justified && !forced;
    LineSetter setter(shaped, line);
    for (std::size_t i = start; i < b; ++i) {
      const Item& item = items[i];
      if (item.kind == ItemKind::Penalty) continue;
      double advance = item.width;
      if (item.kind == ItemKind::Glue) {
        advance += ratio > 0 ? ratio * item.stretch : ratio * item.shrink;
      }
      double glyph_x = x;
      // Glyphs inside glue spread with it: a space of 3 set to 4 scales their advances by 4/3.
      // Glue of no width keeps a scale of 1, which avoids a division by zero.
      double glyph_scale = item.kind == ItemKind::Glue && item.width > 0 ? advance / item.width : 1;
      for (std::uint32_t g = item.glyph_begin; g < item.glyph_end; ++g) {
        setter.add_glyph(g, glyph_x);
        glyph_x += shaped.glyphs[g].advance * glyph_scale;
      }
      // The pen moves by the item's width, not by its glyphs' advances, so an item without glyphs
      // still takes its room.
      x += advance;
    }
    if (hyphenated) {
      auto [run, glyph] = shaped.hyphens[b];
      setter.add_hyphen(run, glyph, x);
    }
    for (const DrawRun& run : line.runs) line.height = std::max(line.height, run.size);
    paragraph.lines.push_back(std::move(line));
    start = line_start_after(items, b);
  }
  return paragraph;
}

SetParagraph set_paragraph(const ParagraphRequest& paragraph_request, double width) {
  ShapedParagraph shaped = shape_paragraph(paragraph_request);
  std::vector<std::size_t> breaks;
  if (paragraph_request.breaking == Breaking::FirstFit) {
    breaks = break_first_fit(shaped.items, width);
  } else {
    // Most of the choice is settled here without hyphenation points; they are added only once this
    // pass finds no breaks, and before the items are broken again. First-fit breaking does not add
    // them here.
    breaks = break_pass(shaped.items, width, kFirstPass);
    if (breaks.empty()) {
      if (paragraph_request.hyphenate) add_hyphenation_points(shaped, paragraph_request);
      // The first pass takes no hyphen: it has already failed.
      breaks = break_optimal(shaped.items, width, std::span(kAllPasses).subspan(1));
    }
  }
  return set_lines(shaped, breaks, width, paragraph_request.alignment, paragraph_request.leading);
}

}  // namespace tansel::exports::layout
