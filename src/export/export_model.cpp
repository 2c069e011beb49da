/*
 * Turns JSON into an ExportModel and an ExportModel back into JSON text. Reading goes down from
 * read_export_model through settings, blocks and runs, and the first complaint is passed up
 * unchanged as the result. Unknown keys are skipped, and optional ones that are missing leave the
 * field as constructed. Both directions use the same name tables, so the name read is the name
 * written. Trimming and language reduction happen on the way out, not on the way in.
 */
#include "export/export_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/json_value_text.h"
#include "export/layout/utf8.h"

namespace tansel::exports {

namespace {

using nlohmann::json;
using Complaint = tl::unexpected<std::string>;
template <class T>
using Read = tl::expected<T, std::string>;

// In each table a name's position is the numeric value of its enumerator, because readers and
// writers convert with a plain cast. The order has to follow the enumeration's declaration; a swap
// would still compile and silently exchange two meanings.
constexpr std::array<std::string_view, 2> kStyles{"manuscript", "book"};
constexpr std::array<std::string_view, 2> kPageSizes{"a4", "letter"};
constexpr std::array<std::string_view, 5> kFaces{"serif", "sans", "slab", "mono", "machine"};
constexpr std::array<std::string_view, 3> kParagraphs{"english", "french", "block"};
constexpr std::array<std::string_view, 3> kSpacings{"tight", "normal", "airy"};
constexpr std::array<std::string_view, 3> kRoles{"part", "chapter", "scene"};
constexpr std::array<std::string_view, 4> kFormats{"pdf", "docx", "epub", "md"};

Complaint invalid_type(const json& value, std::string_view wanted) {
  return Complaint(
      fmt::format("invalid type: {}, expected {}", describe_json_value(value), wanted));
}
Complaint missing(std::string_view field) {
  return Complaint(fmt::format("missing field `{}`", field));
}

template <std::size_t N>
std::string allowed_values(const std::array<std::string_view, N>& names) {
  if (N == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string text = "one of ";
  for (std::size_t i = 0; i < N; ++i) {
    text += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i]);
  }
  return text;
}

// The comparison is exact, so "A4" does not match "a4". The position returned is what callers cast
// to the enumeration or use as a table index.
template <std::size_t N>
Read<std::size_t> variant_index(std::string_view name,
                                const std::array<std::string_view, N>& names) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return i;
  }
  return Complaint(fmt::format("unknown variant `{}`, expected {}", name, allowed_values(names)));
}

// A unit enumeration value: its name as a string, or a map whose single key is the name.
template <class E, std::size_t N>
Read<E> read_enum(const json& value, const std::array<std::string_view, N>& names) {
  if (value.is_string()) {
    auto index = variant_index(value.get_ref<const std::string&>(), names);
    if (!index) return Complaint(index.error());
    return static_cast<E>(*index);
  }
  if (value.is_object()) {
    // Has to come before the entry is read, as an empty map has none.
    if (value.size() != 1) return Complaint("invalid value: map, expected map with a single key");
    auto entry = value.begin();
    auto index = variant_index(entry.key(), names);
    if (!index) return Complaint(index.error());
    // The map form carries no data: {"a4": null} is read as a4, {"a4": 1} is refused.
    if (!entry.value().is_null()) return invalid_type(entry.value(), "unit variant");
    return static_cast<E>(*index);
  }
  return invalid_type(value, "string or map");
}

Read<std::string> read_text(const json& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get<std::string>();
}

Read<bool> read_bool(const json& value) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  return value.get<bool>();
}

// The range is checked at full width before the cast, so 4294967296 for a 32-bit field is refused
// and not cut to 0. A number stored as floating point, 3.0 included, is refused by its type.
template <class T>
Read<T> read_unsigned(const json& value, std::string_view wanted) {
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > std::numeric_limits<T>::max()) {
      return Complaint(fmt::format("invalid value: integer `{}`, expected {}", number, wanted));
    }
    return static_cast<T>(number);
  }
  // is_number_integer is also true for unsigned values, so this comes second. It handles signed
  // storage, which a value built in code may have even when not negative: a stored int 5 is
  // accepted, -1 is not.
  if (value.is_number_integer()) {
    auto number = value.get<std::int64_t>();
    if (number >= 0 && static_cast<std::uint64_t>(number) <= std::numeric_limits<T>::max()) {
      return static_cast<T>(number);
    }
    return Complaint(fmt::format("invalid value: integer `{}`, expected {}", number, wanted));
  }
  return invalid_type(value, wanted);
}

// Reads into `target`, or returns the complaint that ends the record's reading.
#define TANSEL_READ_FIELD(target, expression)                         \
  do {                                                                \
    auto read_value = (expression);                                   \
    if (!read_value) return Complaint(std::move(read_value.error())); \
    target = std::move(*read_value);                                  \
  } while (false)

// The text is required but may be empty; italic and bold may be missing. One bad run discards the
// whole list.
Read<std::vector<Run>> read_runs(const json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<Run> runs;
  runs.reserve(value.size());
  for (const json& item : value) {
    if (!item.is_object()) return invalid_type(item, "struct Run");
    Run run;
    bool has_text = false;
    for (const auto& [key, field] : item.items()) {
      if (key == "text") {
        TANSEL_READ_FIELD(run.text, read_text(field));
        has_text = true;
      } else if (key == "italic") {
        TANSEL_READ_FIELD(run.italic, read_bool(field));
      } else if (key == "bold") {
        TANSEL_READ_FIELD(run.bold, read_bool(field));
      }
    }
    if (!has_text) return missing("text");
    runs.push_back(std::move(run));
  }
  return runs;
}

// read_block has already made sure that value is an object. Role and label must be present, though
// the label may be empty; title may be missing, and a null depth means the same as none.
Read<Block> read_heading(const json& value) {
  Heading heading;
  bool has_role = false, has_label = false;
  for (const auto& [key, field] : value.items()) {
    if (key == "role") {
      TANSEL_READ_FIELD(heading.role, (read_enum<HeadingRole>(field, kRoles)));
      has_role = true;
    } else if (key == "depth") {
      if (field.is_null()) {
        heading.depth.reset();
      } else {
        TANSEL_READ_FIELD(heading.depth, read_unsigned<std::uint32_t>(field, "u32"));
      }
    } else if (key == "label") {
      TANSEL_READ_FIELD(heading.label, read_text(field));
      has_label = true;
    } else if (key == "title") {
      TANSEL_READ_FIELD(heading.title, read_text(field));
    }
  }
  if (!has_role) return missing("role");
  if (!has_label) return missing("label");
  return heading;
}

// Shared by the kinds whose only content is runs. The type key passes through the loop unread,
// since read_block has already used it to choose this reader.
template <class Body>
Read<Block> read_body(const json& value) {
  Body body;
  bool has_runs = false;
  for (const auto& [key, field] : value.items()) {
    if (key == "runs") {
      TANSEL_READ_FIELD(body.runs, read_runs(field));
      has_runs = true;
    }
  }
  if (!has_runs) return missing("runs");
  return body;
}

// The fields of each kind of block, read from the object that names it.
template <class Kind>
struct KindTag {};
// The tag is an empty value whose type selects the overload, so the table below can pick a reader
// without first building a block.
Read<Block> read_kind(KindTag<Heading>, const json& value) {
  return read_heading(value);
}
Read<Block> read_kind(KindTag<Paragraph>, const json& value) {
  return read_body<Paragraph>(value);
}
Read<Block> read_kind(KindTag<Dialogue>, const json& value) {
  return read_body<Dialogue>(value);
}
Read<Block> read_kind(KindTag<SceneBreak>, const json&) {
  return SceneBreak{};
}

// One row per alternative of `Block`, in declared order: its name and its reader. A kind
// without a `read_kind` does not compile.
struct BlockReader {
  std::string_view type;
  Read<Block> (*read)(const json&);
};
// Expands to one row for each index of the variant. The lambda captures nothing, so it converts to
// the plain function pointer that BlockReader holds, and the table can be built at compile time.
template <std::size_t... I>
constexpr std::array<BlockReader, sizeof...(I)> block_readers(std::index_sequence<I...>) {
  return {{{std::variant_alternative_t<I, Block>::kType, [](const json& value) {
              return read_kind(KindTag<std::variant_alternative_t<I, Block>>{}, value);
            }}...}};
}
constexpr auto kBlockReaders =
    block_readers(std::make_index_sequence<std::variant_size_v<Block>>{});

// The names alone, in the order of the readers: variant_index takes an array of names, and its
// result then indexes kBlockReaders.
template <std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> block_names(std::index_sequence<I...>) {
  return {kBlockReaders[I].type...};
}
constexpr auto kBlockTypes = block_names(std::make_index_sequence<kBlockReaders.size()>{});

// Checks from the outside in: an object, a type key, a string, a known name. Only then does the
// reader for that name see the object.
Read<Block> read_block(const json& value) {
  if (!value.is_object()) return invalid_type(value, "internally tagged enum Block");
  auto tag = value.find("type");
  if (tag == value.end()) return missing("type");
  if (!tag->is_string()) return invalid_type(*tag, "variant identifier");
  auto index = variant_index(tag->get_ref<const std::string&>(), kBlockTypes);
  if (!index) return Complaint(index.error());
  return kBlockReaders[*index].read(value);
}

Read<std::vector<Block>> read_content(const json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<Block> blocks;
  blocks.reserve(value.size());
  for (const json& item : value) {
    auto block = read_block(item);
    if (!block) return Complaint(std::move(block.error()));
    blocks.push_back(std::move(*block));
  }
  return blocks;
}

// All six settings are required. Missing ones are reported in the order of kKeys, not of the
// input: without face and style the complaint names style.
Read<Settings> read_settings(const json& value) {
  if (!value.is_object()) return invalid_type(value, "struct Settings");
  Settings settings;
  // present[i] belongs to kKeys[i]. A new setting needs a larger size for both arrays, a branch
  // with its own index and a line in write_book_json.
  std::array<bool, 6> present{};
  constexpr std::array<std::string_view, 6> kKeys{"style", "titlePage",  "pageSize",
                                                  "face",  "paragraphs", "spacing"};
  for (const auto& [key, field] : value.items()) {
    if (key == "style") {
      TANSEL_READ_FIELD(settings.style, (read_enum<Style>(field, kStyles)));
      present[0] = true;
    } else if (key == "titlePage") {
      TANSEL_READ_FIELD(settings.title_page, read_bool(field));
      present[1] = true;
    } else if (key == "pageSize") {
      TANSEL_READ_FIELD(settings.page_size, (read_enum<PageSize>(field, kPageSizes)));
      present[2] = true;
    } else if (key == "face") {
      TANSEL_READ_FIELD(settings.face, (read_enum<Face>(field, kFaces)));
      present[3] = true;
    } else if (key == "paragraphs") {
      TANSEL_READ_FIELD(settings.paragraphs, (read_enum<Paragraphs>(field, kParagraphs)));
      present[4] = true;
    } else if (key == "spacing") {
      TANSEL_READ_FIELD(settings.spacing, (read_enum<Spacing>(field, kSpacings)));
      present[5] = true;
    }
  }
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (!present[i]) return missing(kKeys[i]);
  }
  return settings;
}

}  // namespace

// The library keeps object keys sorted, so a wrong value in content is reported before one in
// format, wherever they stand in the text. Missing keys are looked for only after those present
// were read without complaint. The format number is stored but not compared with
// kExportModelFormat here; run_export_file does that.
tl::expected<ExportModel, std::string> read_export_model(const json& value) {
  if (!value.is_object()) return invalid_type(value, "struct ExportModel");
  ExportModel model;
  bool has_format = false, has_title = false, has_language = false, has_settings = false,
       has_content = false;
  for (const auto& [key, field] : value.items()) {
    if (key == "format") {
      TANSEL_READ_FIELD(model.format, read_unsigned<std::uint32_t>(field, "u32"));
      has_format = true;
    } else if (key == "title") {
      TANSEL_READ_FIELD(model.title, read_text(field));
      has_title = true;
    } else if (key == "author") {
      TANSEL_READ_FIELD(model.author, read_text(field));
    } else if (key == "surname") {
      TANSEL_READ_FIELD(model.surname, read_text(field));
    } else if (key == "language") {
      TANSEL_READ_FIELD(model.language, read_text(field));
      has_language = true;
    } else if (key == "words") {
      TANSEL_READ_FIELD(model.words, read_unsigned<std::uint64_t>(field, "u64"));
    } else if (key == "settings") {
      TANSEL_READ_FIELD(model.settings, read_settings(field));
      has_settings = true;
    } else if (key == "content") {
      TANSEL_READ_FIELD(model.content, read_content(field));
      has_content = true;
    }
  }
  if (!has_format) return missing("format");
  if (!has_title) return missing("title");
  if (!has_language) return missing("language");
  if (!has_settings) return missing("settings");
  if (!has_content) return missing("content");
  return model;
}

#undef TANSEL_READ_FIELD

tl::expected<Format, std::string> read_format(const json& value) {
  return read_enum<Format>(value, kFormats);
}

// The names read_format accepts are also the file extensions, so renaming one here renames the
// exported files.
std::string_view format_extension(Format format) {
  return kFormats[static_cast<std::size_t>(format)];
}

std::string unreadable_format_text(std::uint32_t found) {
  return fmt::format("export model format {} (this Tansel reads {})", found, kExportModelFormat);
}

namespace {

// The length in bytes of the code point that ends at `end`.
std::size_t length_before(std::string_view text, std::size_t end) {
  // end must be above 0. Steps back over continuation bytes to the lead byte: for a text ending in
  // a two-byte character, start moves back once more and the length is 2.
  std::size_t start = end - 1;
  while (start > 0 && layout::is_continuation_byte(text[start])) --start;
  return end - start;
}

// Copies stretches of plain characters in one go and stops at those JSON wants escaped. In a"b the
// quote at i = 1 first copies a, sets plain to 2 and adds its escape; b is copied after the loop.
// UTF-8 sequences pass unchanged.
void append_escaped(std::string& out, std::string_view text) {
  out += '"';
  std::size_t plain = 0;  // start of the characters not yet copied, which need no escape
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because with a signed char the bytes from 0x80 up would look smaller than 0x20 and
    // be escaped.
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += fmt::format("\\u{:04x}", c);
    }
  }
  out.append(text, plain, text.size() - plain);
  out += '"';
}

// The key is not escaped, so only names without quotes, backslashes or control characters may be
// passed. Set first for the key right after an opening brace, where a comma would break the JSON.
void append_key(std::string& out, std::string_view key, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += key;
  out += "\":";
}

template <std::size_t N, class E>
void append_enum(std::string& out, std::string_view key,
                 const std::array<std::string_view, N>& names, E value) {
  // Style is the first member of the settings object and gets no comma before it. Writing another
  // setting ahead of it would break the JSON.
  append_key(out, key, key == "style");
  append_escaped(out, names[static_cast<std::size_t>(value)]);
}

// Begins with a comma, so the object must already have a member; append_block has written the type
// by then. False flags are left out, which keeps the text of a long book shorter.
void append_runs(std::string& out, const std::vector<Run>& runs) {
  append_key(out, "runs");
  out += '[';
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) out += ',';
    out += '{';
    append_key(out, "text", true);
    append_escaped(out, runs[i].text);
    if (runs[i].italic) out += ",\"italic\":true";
    if (runs[i].bold) out += ",\"bold\":true";
    out += '}';
  }
  out += ']';
}

// The keys must match those the readers look for. The label is written even when empty because
// read_heading requires it; depth is left out when there is none.
void append_block(std::string& out, const Block& block) {
  out += '{';
  append_key(out, "type", true);
  append_escaped(out, block_type(block));
  std::visit(BlockRules{
                 [&](const Heading& heading) {
                   append_key(out, "role");
                   append_escaped(out, kRoles[static_cast<std::size_t>(heading.role)]);
                   if (heading.depth) {
                     append_key(out, "depth");
                     out += std::to_string(*heading.depth);
                   }
                   append_key(out, "label");
                   append_escaped(out, heading.label);
                   append_key(out, "title");
                   append_escaped(out, heading.title);
                 },
                 [&](const Paragraph& paragraph) { append_runs(out, paragraph.runs); },
                 [&](const Dialogue& dialogue) { append_runs(out, dialogue.runs); },
                 [](const SceneBreak&) {},
             },
             block);
  out += '}';
}

}  // namespace

std::string_view block_type(const Block& block) {
  return std::visit([](const auto& kind) { return std::decay_t<decltype(kind)>::kType; }, block);
}

// A view into the block, valid while the block lives and its runs are not changed. Headings and
// scene breaks give an empty span, so callers can loop without asking for the kind.
std::span<const Run> block_runs(const Block& block) {
  return std::visit(
      BlockRules{
          [](const Heading&) { return std::span<const Run>(); },
          [](const Paragraph& paragraph) { return std::span<const Run>(paragraph.runs); },
          [](const Dialogue& dialogue) { return std::span<const Run>(dialogue.runs); },
          [](const SceneBreak&) { return std::span<const Run>(); },
      },
      block);
}

// The characters with the Unicode White_Space property. The no-break spaces 0xA0 and 0x202F count;
// the zero-width space 0x200B, just past the range ending at 0x200A, does not.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Works on whole code points, first from the front, then from the back: the bytes 20 41 C2 A0 lose
// the space, then the two-byte no-break space, and leave 41.
std::string trim_unicode_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto [c, length] = layout::decode_utf8(text, start);
    if (!is_unicode_space(c)) break;
    start += length;
  }
  std::size_t end = text.size();
  // start bounds this loop, so a text of nothing but spaces, which moved start to the end, gives
  // an empty string.
  while (end > start) {
    std::size_t length = length_before(text, end);
    if (!is_unicode_space(layout::decode_utf8(text, end - length).first)) break;
    end -= length;
  }
  return std::string(text.substr(start, end - start));
}

// Reduces a tag to its lower-case first part: "pt-BR" gives "pt", "FR_ca" gives "fr". A first part
// that is not two or three ASCII letters gives "en", as an empty tag and "english" do.
std::string primary_language(std::string_view language) {
  std::string primary(language.substr(0, language.find_first_of("-_")));
  for (char& c : primary) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  bool letters =
      std::all_of(primary.begin(), primary.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return (primary.size() == 2 || primary.size() == 3) && letters ? primary : "en";
}

// The author is trimmed and the language reduced here, so reading the text back may give a model
// that differs in those two fields. The format number is the model's own, not the constant.
std::string write_book_json(const ExportModel& model) {
  std::size_t expected = 256 + model.title.size() + model.author.size() + model.surname.size();
  for (const Block& block : model.content) {
    expected += 96;
    if (const auto* heading = std::get_if<Heading>(&block))
      expected += heading->label.size() + heading->title.size();
    // The fixed text of a run is at most 38 bytes, with both flags and the comma, so 40 covers it.
    // Escapes can exceed the estimate; the string then grows as usual.
    for (const Run& run : block_runs(block)) expected += run.text.size() + 40;
  }
  std::string out;
  out.reserve(expected);  // one allocation for a book of any size, escapes aside
  out += '{';
  append_key(out, "format", true);
  out += std::to_string(model.format);
  append_key(out, "title");
  append_escaped(out, model.title);
  append_key(out, "author");
  append_escaped(out, trim_unicode_space(model.author));
  append_key(out, "surname");
  append_escaped(out, model.surname);
  append_key(out, "language");
  append_escaped(out, primary_language(model.language));
  append_key(out, "words");
  out += std::to_string(model.words);
  append_key(out, "settings");
  out += '{';
  const Settings& settings = model.settings;
  append_enum(out, "style", kStyles, settings.style);
  append_key(out, "titlePage");
  out += settings.title_page ? "true" : "false";
  append_enum(out, "pageSize", kPageSizes, settings.page_size);
  append_enum(out, "face", kFaces, settings.face);
  append_enum(out, "paragraphs", kParagraphs, settings.paragraphs);
  append_enum(out, "spacing", kSpacings, settings.spacing);
  out += '}';
  append_key(out, "content");
  out += '[';
  for (std::size_t i = 0; i < model.content.size(); ++i) {
    if (i > 0) out += ',';
    append_block(out, model.content[i]);
  }
  out += "]}";
  return out;
}

}  // namespace tansel::exports
