// The export model: the book's exportable text and layout choices, as the front end sends them.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <variant>
#include <vector>

namespace tansel::exports {

inline constexpr std::uint32_t kExportModelFormat = 1;

enum class Style { Manuscript, Book };
enum class PageSize { A4, Letter };
enum class Face { Serif, Sans, Slab, Mono, Machine };
enum class Paragraphs { English, French, Block };
enum class Spacing { Tight, Normal, Airy };
enum class HeadingRole { Part, Chapter, Scene };
enum class Format { Pdf, Docx, Epub, Md };

struct Settings {
  Style style = Style::Manuscript;
  bool title_page = false;
  PageSize page_size = PageSize::A4;
  Face face = Face::Serif;
  Paragraphs paragraphs = Paragraphs::English;
  Spacing spacing = Spacing::Normal;
};

struct Run {
  std::string text;
  bool italic = false;
  bool bold = false;
};

// The kinds of block, one struct each with its name in the model. Every reader and writer of the
// model handles a block through `std::visit` with one rule per kind and no catch-all, so a kind
// added to `Block` without its rule in every one of them does not compile.
struct Heading {
  static constexpr std::string_view kType = "heading";
  HeadingRole role = HeadingRole::Chapter;
  std::optional<std::uint32_t> depth;
  std::string label;
  std::string title;
};
struct Paragraph {
  static constexpr std::string_view kType = "paragraph";
  std::vector<Run> runs;
};
struct Dialogue {
  static constexpr std::string_view kType = "dialogue";
  std::vector<Run> runs;
};
struct SceneBreak {
  static constexpr std::string_view kType = "sceneBreak";
};

using Block = std::variant<Heading, Paragraph, Dialogue, SceneBreak>;

// A visitor made of one lambda per kind: `std::visit(BlockRules{...}, block)`.
template <class... Rules>
struct BlockRules : Rules... {
  using Rules::operator()...;
};
template <class... Rules>
BlockRules(Rules...) -> BlockRules<Rules...>;

// The block's name in the model ("heading", "sceneBreak", ...).
std::string_view block_type(const Block& block);
// The runs of a paragraph or a dialogue; none for a heading or a scene break.
std::span<const Run> block_runs(const Block& block);

struct ExportModel {
  std::uint32_t format = 0;
  std::string title;
  std::string author;
  std::string surname;
  std::string language;
  std::uint64_t words = 0;
  Settings settings;
  std::vector<Block> content;
};

// The record read from the argument's JSON value, or the reader's complaint naming the key or
// value at fault ("missing field `title`", "unknown variant `legal`, expected `a4` or
// `letter`", ...). The command-argument error wraps the complaint.
tl::expected<ExportModel, std::string> read_export_model(const nlohmann::json& value);
tl::expected<Format, std::string> read_format(const nlohmann::json& value);

std::string_view format_extension(Format format);

// "export model format {found} (this Tansel reads 1)".
std::string unreadable_format_text(std::uint32_t found);

// The bytes of book.json: one compact object, keys in a fixed order, the author trimmed of
// white space and the language cut to its primary code.
std::string write_book_json(const ExportModel& model);

// White space in the Unicode sense: tab to carriage return, space, U+0085, U+00A0, U+1680,
// U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_unicode_space(char32_t c);
// The white space of the Unicode sense removed at both ends.
std::string trim_unicode_space(std::string_view text);
// The primary language code ("fr-CA" gives "fr"), "en" when it is not 2 or 3 letters a to z.
std::string primary_language(std::string_view language);

}  // namespace tansel::exports
