/*
 * Turns the styled spans of a paragraph into positioned glyphs, then into the boxes, glue and
 * penalties that line breaking works on. Shaper joins the span texts into one string and shapes it
 * in segments of one face; ItemBuilder walks the resulting glyph clusters and looks up, by byte
 * offset in that string, where a line may break. The first build leaves hyphenation out; a later
 * one can add it from the same glyphs and the stored line breaks, without shaping again. The
 * line-break iterator and the HarfBuzz buffer are kept per thread and reused.
 */
#include "export/layout/shaping.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>

#include "export/layout/hyphenation.h"
#include "export/layout/utf8.h"

namespace tansel::exports::layout {

namespace {

// A break after a hard hyphen or a dash costs what TeX's \exhyphenpenalty does.
constexpr double kExplicitBreakPenalty = 50;

// Unicode counts these among the space separators too, so is_space has to exclude them by name.
// ItemBuilder puts an infinite penalty before their glue.
bool is_fixed_space(char32_t c) {
  return c == 0x00A0 || c == 0x202F || c == 0x2007;
}
// Any space a writer may type, but the no-break ones.
bool is_space(char32_t c) {
  // ASCII is settled without an ICU lookup. A newline is no space here: ItemBuilder turns it into
  // a forced break.
  if (c < 0x80) return c == U' ' || c == U'\t';
  return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR && !is_fixed_space(c);
}

// French sets a no-break space before these signs and after the opening guillemet, whatever
// space was typed.
bool french_no_break_before(char32_t c) {
  return c == U';' || c == U':' || c == U'!' || c == U'?' || c == U'\u00BB';
}

// Whether a line may end at the space that starts at `offset`: ICU's line-break rules must allow
// a break before the text that follows the spaces, and in French no sign of the no-break rule
// may stand beside them.
bool may_break_at_space(const std::string& text, std::size_t offset,
                        const std::vector<bool>& breaks, bool french) {
  std::size_t after = offset;
  while (after < text.size()) {
    auto [c, length] = decode_utf8(text, after);
    if (!is_space(c)) break;
    after += length;
  }
  // ICU puts the opportunity after a whole row of spaces: in "a  b" the space at byte 1 is judged
  // by the flag at byte 3. The flags have one entry more than the text has bytes, so spaces at the
  // very end can be looked up too.
  if (!breaks[after]) return false;
  if (!french) return true;
  if (after < text.size() && french_no_break_before(decode_utf8(text, after).first)) return false;
  // Steps back over spaces to the nearest other character. In "« mot" the space at byte 2 leads
  // back to the guillemet at byte 0, and the break is refused.
  std::size_t before = offset;
  while (before > 0) {
    std::size_t start = before - 1;
    while (start > 0 && is_continuation_byte(text[start])) --start;
    char32_t c = decode_utf8(text, start).first;
    if (!is_space(c)) return c != U'\u00AB';
    before = start;
  }
  return true;
}

char32_t code_point_at(const std::string& text, std::size_t offset) {
  return decode_utf8(text, offset).first;
}

// One line-break iterator per thread: creating one is costly, and one may not be shared.
icu::BreakIterator* line_breaker() {
  // Made on the thread's first call. If ICU fails, the null is kept for the life of the thread and
  // its texts get no break flags.
  thread_local std::unique_ptr<icu::BreakIterator> breaker = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  return breaker.get();
}

// Byte flags: a line may break before this byte without a hyphen.
std::vector<bool> break_opportunities(const std::string& text) {
  // One entry past the last byte, because ICU reports the end of the text as a boundary as well.
  std::vector<bool> flags(text.size() + 1, false);
  icu::BreakIterator* breaker = line_breaker();
  if (breaker == nullptr) return flags;
  UErrorCode status = U_ZERO_ERROR;
  // Over a UTF-8 UText the iterator reports byte offsets, which index the flags directly.
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) return flags;
  // The iterator keeps a shallow clone, so the UText can be closed below. The clone still points
  // at this text, which is why each call sets a new one before iterating.
  breaker->setText(utext, status);
  if (U_SUCCESS(status)) {
    for (std::int32_t p = breaker->first(); p != icu::BreakIterator::DONE; p = breaker->next()) {
      flags[static_cast<std::size_t>(p)] = true;
    }
  }
  utext_close(utext);
  return flags;
}

// Byte flags: a hyphen may break the word before this byte.
std::vector<bool> hyphenation_points(const std::string& text, const Hyphenator& hyphenator) {
  std::vector<bool> flags(text.size() + 1, false);
  std::size_t word_start = 0;
  // The hyphenator counts from the start of the word, so its points are moved to paragraph
  // offsets: point 3 of a word at byte 4 sets flag 7. Two separators in a row give an empty word,
  // which is skipped.
  auto finish_word = [&](std::size_t word_end) {
    if (word_end <= word_start) return;
    std::string_view word(text.data() + word_start, word_end - word_start);
    for (std::size_t point : hyphenator.points(word)) {
      flags[word_start + point] = true;
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    auto [c, length] = decode_utf8(text, i);
    // Setting bit 0x20 folds ASCII capitals onto small letters, so one range test serves both.
    bool letter = c < 0x80 ? (c | 0x20) >= U'a' && (c | 0x20) <= U'z'
                           : u_isUAlphabetic(static_cast<UChar32>(c));
    if (!letter) {
      finish_word(i);
      word_start = i + length;
    }
    i += length;
  }
  // A word that runs to the end of the text has no separator to close it.
  finish_word(text.size());
  return flags;
}

// One HarfBuzz buffer per thread, emptied for each segment: making one for each costs more
// than shaping a short segment.
hb_buffer_t* shaping_buffer() {
  struct Destroy {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
  };
  thread_local std::unique_ptr<hb_buffer_t, Destroy> buffer(hb_buffer_create());
  // Clearing also resets direction, script and language, so shape_segment sets them each time.
  // Glyph arrays taken from the buffer do not outlast the next call.
  hb_buffer_clear_contents(buffer.get());
  return buffer.get();
}

// The order of the list is the order of preference. A character that no face covers goes to the
// first face, which shows its missing-glyph shape; null comes back only for an empty list.
const Face* face_for(const std::vector<const Face*>& faces, char32_t c) {
  for (const Face* face : faces) {
    if (face->covers(c)) return face;
  }
  return faces.empty() ? nullptr : faces.front();
}

// Good for one run: the result is moved out at its end.
class Shaper {
 public:
  explicit Shaper(const ParagraphRequest& paragraph_request) : request_(paragraph_request) {}

  ShapedParagraph run() {
    for (const Span& span : request_.spans) {
      std::string text = span.text;
      for (char& c : text) {
        // One byte replaces one byte, so offsets stay the same, and later tests for a space need
        // not know about tabs.
        if (c == '\t') c = ' ';
      }
      shape_span(text, span.style);
    }
    if (!request_.spans.empty()) out_.first_size = request_.spans.front().style.size;
    return std::move(out_);
  }

 private:
  void shape_span(const std::string& text, const TextStyle& style) {
    std::vector<const Face*> faces;
    const FontBook& book = FontBook::shared();
    for (const std::string& family :
         style.families ? *style.families : std::vector<std::string>{}) {
      if (const Face* face = book.select(family, style.bold, style.italic)) faces.push_back(face);
    }
    if (faces.empty() && book.size() > 0) faces.push_back(book.face(0));
    // Leaves before the text is appended, so the paragraph never holds text of a span that got no
    // glyphs.
    if (faces.empty()) return;
    auto base = static_cast<std::uint32_t>(out_.text.size());
    out_.text += text;
    // Segments of one face; white space and marks stay with the face before them.
    std::size_t length = out_.text.size();
    std::size_t segment_start = base;
    const Face* segment_face = nullptr;
    for (std::size_t at = base; at < length;) {
      auto [cp, bytes] = decode_utf8(out_.text, at);
      bool neutral = cp == U' ' || cp == U'\n' || is_fixed_space(cp) ||
                     (cp >= 0x300 && u_getCombiningClass(static_cast<UChar32>(cp)) != 0);
      // A space the face lacks is set by HarfBuzz as a space of its width in that face: no
      // other face is brought in for it.
      const Face* face = !neutral                  ? face_for(faces, cp)
                         : segment_face != nullptr ? segment_face
                                                   : faces.front();
      // Cuts just before the character that needs another face, so spaces in between belong to the
      // earlier segment.
      if (segment_face != nullptr && face != segment_face) {
        shape_segment(segment_start, at, segment_face, style);
        segment_start = at;
      }
      segment_face = face;
      at += bytes;
    }
    if (segment_face != nullptr && segment_start < length) {
      shape_segment(segment_start, length, segment_face, style);
    }
  }

  void shape_segment(std::size_t start, std::size_t end, const Face* face, const TextStyle& style) {
    hb_buffer_t* buffer = shaping_buffer();
    // The paragraph's text so far is passed with the segment's range, so HarfBuzz sees the context
    // before it and its cluster values are offsets in the paragraph, not in the segment.
    hb_buffer_add_utf8(buffer, out_.text.data(), static_cast<int>(out_.text.size()),
                       static_cast<unsigned>(start), static_cast<int>(end - start));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_language(buffer, hb_language_from_string(request_.language.c_str(), -1));
    // Fills in only what is still unset, here the script; the direction and language above stand.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face->hb_font(), buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    // Font units to points: at size 12 with 1000 units per em, an advance of 500 becomes 6 points.
    double scale = style.size / face->units_per_em();
    auto run = static_cast<std::uint16_t>(out_.runs.size());
    out_.runs.push_back(
        {face, style.size, style.colour, static_cast<std::uint32_t>(end), style.tracking != 0});
    // Tracking is a fraction of the size: 0.05 at size 12 adds 0.6 points to each glyph's advance.
    double tracking = style.tracking * style.size;
    for (unsigned g = 0; g < count; ++g) {
      // After shaping, codepoint holds the glyph id. HarfBuzz's y axis points up and the page's
      // down, hence the minus.
      out_.glyphs.push_back({infos[g].codepoint, positions[g].x_advance * scale + tracking,
                             positions[g].x_offset * scale, -positions[g].y_offset * scale,
                             infos[g].cluster, run});
    }
  }

  const ParagraphRequest& request_;
  ShapedParagraph out_;
};

class ItemBuilder {
 public:
  ItemBuilder(ShapedParagraph& out, const ParagraphRequest& paragraph_request)
      : out_(out), request_(paragraph_request) {}

  void build(bool hyphenate) {
    out_.items.clear();
    out_.hyphens.clear();
    build_items(hyphenate);
  }

 private:
  // Keeps the two vectors parallel. Glyph 0 in the pair means that the item has no hyphen.
  void push(Item item, std::pair<std::uint16_t, unsigned> hyphen = {0, 0}) {
    out_.items.push_back(item);
    out_.hyphens.push_back(hyphen);
  }

  // Does nothing but reset when no glyphs were gathered, so callers need not check first.
  void close_box() {
    if (box_.glyph_end > box_.glyph_begin) push(box_);
    box_ = Item{};
  }

  void build_items(bool hyphenate) {
    const std::string& text = out_.text;
    // Once filled it has at least one entry, so the hyphenation pass finds it and does not ask ICU
    // again.
    if (out_.line_breaks.empty()) out_.line_breaks = break_opportunities(text);
    const std::vector<bool>& breaks = out_.line_breaks;
    std::vector<bool> hyphens(text.size() + 1, false);
    const Hyphenator* hyphenator =
        hyphenate ? Hyphenator::for_language(request_.language) : nullptr;
    if (hyphenator != nullptr) hyphens = hyphenation_points(text, *hyphenator);
    const bool french = request_.language == "fr";
    if (request_.indent > 0) push({ItemKind::Box, false, request_.indent});
    const auto& glyphs = out_.glyphs;
    std::size_t g = 0;
    while (g < glyphs.size()) {
      // Glyphs of one cluster, such as a letter and its mark, stay together. Flags are read only
      // at cluster starts, so a hyphenation point inside a ligature is passed over.
      std::size_t cluster_end = g + 1;
      while (cluster_end < glyphs.size() && glyphs[cluster_end].cluster == glyphs[g].cluster)
        ++cluster_end;
      double width = 0;
      for (std::size_t k = g; k < cluster_end; ++k) width += glyphs[k].advance;
      std::uint32_t offset = glyphs[g].cluster;
      char32_t c = code_point_at(text, offset);
      auto begin = static_cast<std::uint32_t>(g);
      auto end = static_cast<std::uint32_t>(cluster_end);
      if (c == U'\n') {
        close_box();
        // The infinite penalty forbids a break at the fill glue, the glue takes up the rest of the
        // line, and the last penalty forces the break.
        push({ItemKind::Penalty, false, 0, 0, 0, kInfinitePenalty});
        push({ItemKind::Glue, false, 0, kFillStretch});
        push({ItemKind::Penalty, false, 0, 0, 0, -kInfinitePenalty});
      } else if (is_space(c) || is_fixed_space(c)) {
        close_box();
        bool fixed = is_fixed_space(c);
        if (fixed || !may_break_at_space(text, offset, breaks, french)) {
          push({ItemKind::Penalty, false, 0, 0, 0, kInfinitePenalty});
        }
        bool narrow = c == 0x202F;
        // A space 3 points wide may grow by 1.5 and shrink by 1; the narrow no-break space keeps
        // its width.
        push({ItemKind::Glue, false, width, narrow ? 0 : width / 2, narrow ? 0 : width / 3, 0,
              begin, end});
      } else {
        // Requires glyphs in the open box, so no penalty is added at the start of the text or
        // right after a space.
        if (box_.glyph_end > box_.glyph_begin && (hyphens[offset] || breaks[offset])) {
          // The hyphen takes the face and size of the glyph before the break; a filled box ensures
          // there is one.
          std::uint16_t run = glyphs[g - 1].run;
          close_box();
          if (hyphens[offset]) {
            const ShapedRun& shaped = out_.runs[run];
            unsigned hyphen = shaped.face->glyph(U'-');
            // Without a hyphen glyph no penalty is pushed, and the word goes on as two boxes side
            // by side with no break between them.
            if (hyphen != 0) {
              push({ItemKind::Penalty, true, shaped.face->advance(hyphen, shaped.size), 0, 0,
                    kHyphenPenalty},
                   {run, hyphen});
            }
          } else {
            // Zero width, since a hyphen or dash typed there is already in the box before it.
            push({ItemKind::Penalty, true, 0, 0, 0, kExplicitBreakPenalty});
          }
        }
        if (box_.glyph_end == box_.glyph_begin) {
          box_.glyph_begin = begin;
        }
        box_.glyph_end = end;
        box_.width += width;
      }
      g = cluster_end;
    }
    close_box();
    // Runs for empty text too, so the item list ends with a forced break in every case.
    push({ItemKind::Penalty, false, 0, 0, 0, kInfinitePenalty});
    push({ItemKind::Glue, false, 0, kFillStretch});
    push({ItemKind::Penalty, false, 0, 0, 0, -kInfinitePenalty});
  }

  ShapedParagraph& out_;
  const ParagraphRequest& request_;
  Item box_;
};

}  // namespace

ShapedParagraph shape_paragraph(const ParagraphRequest& paragraph_request) {
  ShapedParagraph shaped = Shaper(paragraph_request).run();
  ItemBuilder(shaped, paragraph_request).build(false);
  return shaped;
}

// Expects the result of shape_paragraph for the same request. Glyphs and runs stay as they are,
// but words are split into more boxes, so item indices taken earlier no longer hold.
void add_hyphenation_points(ShapedParagraph& shaped, const ParagraphRequest& paragraph_request) {
  ItemBuilder(shaped, paragraph_request).build(true);
}

}  // namespace tansel::exports::layout
