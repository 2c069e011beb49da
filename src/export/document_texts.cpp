/*
 * Supplies the wording and markup that exported documents are built from. Labels and number
 * grouping follow the book's language, French or else English. Text reaches the XML through
 * escape_into, which both run writers use after split_each has cut a run at its line breaks, and
 * for DOCX at its tabs too. The writers append to a caller's string, so a document can grow in one
 * buffer.
 */
#include "export/document_texts.h"

#include <cmath>
#include <string>

#include "core/timestamps.h"

namespace tansel::exports {
namespace {

constexpr std::string_view kNoBreakSpace = "\u00A0";

// Escapes `text` onto `out`; carriage returns stay only when `keep_carriage_returns`.
void escape_into(std::string& out, std::string_view text, bool keep_carriage_returns) {
  out.reserve(out.size() + text.size() + 8);
  std::size_t plain = 0;  // start of the bytes not yet copied, which need nothing
  // Copies the pending plain bytes, then the substitute; an empty substitute drops the bytes. In
  // "a<b" the "<" flushes "a", adds the entity and sets plain to 2, and the final append brings
  // "b".
  auto replace = [&](std::size_t at, std::size_t length, std::string_view with) {
    out.append(text, plain, at - plain);
    out += with;
    plain = at + length;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '"':
        replace(i, 1, "&quot;");
        break;
      case '&':
        replace(i, 1, "&amp;");
        break;
      case '\'':
        replace(i, 1, "&apos;");
        break;
      case '<':
        replace(i, 1, "&lt;");
        break;
      case '>':
        replace(i, 1, "&gt;");
        break;
      case '\t':
      case '\n':
        break;
      case '\r':
        // The run writers drop carriage returns, so "\r\n" leaves a single line break; xml_escape
        // and append_xml_escaped keep them.
        if (!keep_carriage_returns) replace(i, 1, "");
        break;
      case 0xEF:
        // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are not characters XML may carry.
        if (i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
          replace(i, 3, "");
          // With the loop's own increment this passes all three bytes.
          i += 2;
        }
        break;
      default:
        // XML 1.0 does not allow the other control characters even as references, so they are
        // removed. Bytes from 0x80 up belong to UTF-8 sequences and pass unchanged.
        if (byte < 0x20) replace(i, 1, "");
    }
  }
  out.append(text, plain);
}

bool has_text_besides_carriage_returns(std::string_view piece) {
  return piece.find_first_not_of('\r') != std::string_view::npos;
}

// Calls `each` with every piece of `text` between separators and `between` at each separator.
template <typename Each, typename Between>
void split_each(std::string_view text, char separator, Each each, Between between) {
  // Empty pieces are reported too: "a\n\nb" gives "a", "" and "b" with two separators, and an
  // empty text still gives one empty piece.
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    each(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return;
    between();
    start = end + 1;
  }
}

std::string group_thousands(std::string digits, std::string_view separator) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 * separator.size());
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // In "12300" three digits remain at index 2, so it becomes "12,300".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

}  // namespace

bool language_is_french(std::string_view language) {
  const std::string trimmed = trim_unicode_space(language);
  if (trimmed.size() < 2) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Only the first two letters count, in either case, so "FR-ca" is French as well.
  return lower(trimmed[0]) == 'f' && lower(trimmed[1]) == 'r';
}

std::string language_tag(std::string_view language) {
  std::string trimmed = trim_unicode_space(language);
  return trimmed.empty() ? "en" : trimmed;
}

std::string format_word_count(const ExportModel& model) {
  const bool french = language_is_french(model.language);
  // Counted in hundreds so that no count can overflow once multiplied back.
  const auto hundreds =
      static_cast<std::uint64_t>(std::round(static_cast<double>(model.words) / 100.0));
  // The zeros are appended as text: 1,250 words round to 13 hundreds and give "1300". Zero needs
  // its own case, or it would read "000".
  std::string digits = hundreds == 0 ? "0" : std::to_string(hundreds) + "00";
  std::string figure = group_thousands(std::move(digits), french ? kNoBreakSpace : ",");
  return french ? "Environ " + figure + " mots" : "About " + figure + " words";
}

std::optional<std::string> by_label(const ExportModel& model) {
  std::string author = trim_unicode_space(model.author);
  // A blank author gives nothing instead of a bare "by ".
  if (author.empty()) return std::nullopt;
  return (language_is_french(model.language) ? "par " : "by ") + author;
}

std::string_view novel_label(const ExportModel& model) {
  return language_is_french(model.language) ? "roman" : "a novel";
}

std::string iso8601_at(std::chrono::system_clock::time_point time) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
  // format_iso_utc takes an unsigned count, so times before 1970 are shown as its first second.
  return format_iso_utc(seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds));
}

std::string now_iso8601() {
  return iso8601_at(std::chrono::system_clock::now());
}

std::string xml_escape(std::string_view text) {
  std::string out;
  escape_into(out, text, true);
  return out;
}

void append_xml_escaped(std::string& out, std::string_view text) {
  escape_into(out, text, true);
}

// The result holds views, not copies, so the texts behind them must outlive it.
std::vector<std::string_view> non_empty_texts(std::initializer_list<std::string_view> texts) {
  std::vector<std::string_view> kept;
  for (std::string_view text : texts) {
    if (!text.empty()) kept.push_back(text);
  }
  return kept;
}

std::string join_texts(const std::vector<std::string_view>& texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += separator;
    out += texts[i];
  }
  return out;
}

// True for the first block and for one that follows a heading or scene break; the block's own kind
// plays no part.
bool opens_run(const ExportModel& model, std::size_t index) {
  if (index == 0) return true;
  // An index equal to the block count is still accepted; anything beyond it makes at throw.
  const Block& before = model.content.at(index - 1);
  return std::visit(BlockRules{
                        [](const Heading&) { return true; },
                        [](const Paragraph&) { return false; },
                        [](const Dialogue&) { return false; },
                        [](const SceneBreak&) { return true; },
                    },
                    before);
}

void append_epub_run(std::string& out, const Run& run) {
  if (run.bold) out += "<strong>";
  if (run.italic) out += "<em>";
  split_each(
      run.text, '\n', [&](std::string_view line) { escape_into(out, line, false); },
      [&] { out += "<br/>"; });
  // Closed in the reverse of the opening order, so that the elements nest properly.
  if (run.italic) out += "</em>";
  if (run.bold) out += "</strong>";
}

std::string epub_runs(std::span<const Run> runs) {
  std::string out;
  for (const Run& run : runs) append_epub_run(out, run);
  return out;
}

// `italic` comes before `bold`, and both are bool, so swapped arguments would compile unnoticed.
void append_docx_run(std::string& out, std::string_view text, bool italic, bool bold,
                     std::optional<std::string_view> style) {
  out += "<w:r>";
  // The properties element must come before the run's content, and is left out when there is
  // nothing to set. Inside it the style reference goes first, then bold, then italic, the order
  // the WordprocessingML schema expects.
  if (style || bold || italic) {
    out += "<w:rPr>";
    if (style) {
      out += "<w:rStyle w:val=\"";
      out += *style;
      out += "\"/>";
    }
    if (bold) out += "<w:b/><w:bCs/>";
    if (italic) out += "<w:i/><w:iCs/>";
    out += "</w:rPr>";
  }
  auto piece = [&](std::string_view part) {
    // Avoids empty text elements between adjacent tabs or breaks, and for pieces that escaping
    // would leave empty.
    if (!has_text_besides_carriage_returns(part)) return;
    // Without the preserve attribute, spaces at the ends of a piece could be lost.
    out += "<w:t xml:space=\"preserve\">";
    escape_into(out, part, false);
    out += "</w:t>";
  };
  auto line = [&](std::string_view part) {
    split_each(part, '\t', piece, [&] { out += "<w:tab/>"; });
  };
  // Lines are split first and tabs within each line: "a\tb\nc" gives text a, a tab, text b, a
  // break and text c, all in one run.
  split_each(text, '\n', line, [&] { out += "<w:br/>"; });
  out += "</w:r>";
}

std::string write_docx_runs(std::string_view text, bool italic, bool bold,
                            std::optional<std::string_view> style) {
  std::string out;
  append_docx_run(out, text, italic, bold, style);
  return out;
}

std::string docx_runs(std::span<const Run> runs) {
  std::string out;
  for (const Run& run : runs) append_docx_run(out, run.text, run.italic, run.bold);
  return out;
}

}  // namespace tansel::exports
