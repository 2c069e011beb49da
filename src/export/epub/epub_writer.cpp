/*
 * Builds an EPUB 3 package in memory as a list of named entries. write_epub derives the book-wide
 * texts, then splits the model's blocks into sections; both results feed the package document, the
 * navigation document and one XHTML document per section, so file names and ids agree among them.
 * Publication texts and section bodies are already escaped markup, while a section's navigation
 * text stays raw until it is written. The classes set on headings and paragraphs get their look
 * from the style sheet, so the two have to change together.
 */
#include "export/epub/epub_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "export/document_texts.h"

namespace tansel::exports {
namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The path named here has to match the entry write_epub adds for the package document, since a
// reader finds the book through it.
constexpr std::string_view kContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
    "media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
constexpr std::string_view kStyleLink =
    "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n";
// A book whose title is only white space still needs a title wherever readers show one.
constexpr std::string_view kUntitled = "Untitled";

enum class SectionKind { TitlePage, Front, Part, Chapter };

struct EpubSection {
  std::string file;
  std::string body;
  // Unescaped text of the navigation entry. No value keeps the section out of the navigation; an
  // empty string is a heading without text, which is listed under the book's title.
  std::optional<std::string> nav;
  std::optional<std::uint32_t> depth;
  SectionKind kind;
};

std::string_view section_start(SectionKind kind) {
  switch (kind) {
    case SectionKind::TitlePage:
      return "<section epub:type=\"titlepage\" class=\"titlepage\">\n";
    case SectionKind::Front:
      return "<section epub:type=\"bodymatter\" class=\"front\">\n";
    case SectionKind::Part:
      return "<section epub:type=\"part\" class=\"part\">\n";
    case SectionKind::Chapter:
      return "<section epub:type=\"chapter\" class=\"chapter\">\n";
  }
  return {};
}

// What the writer derives once from the model.
struct Publication {
  std::string lang;        // escaped language tag
  std::string title;       // escaped, untrimmed
  std::string page_title;  // escaped, "Untitled" for a blank title
  std::string author;      // escaped, trimmed; empty when there is none
  std::string nav_title;
};

// Escapes each model text once, so the functions below insert these fields as they are; a second
// escape would turn an ampersand into visible entity text.
Publication publication_of(const ExportModel& model) {
  Publication publication;
  publication.lang = xml_escape(language_tag(model.language));
  publication.title = xml_escape(model.title);
  // Blankness is judged on the trimmed title, yet a title with visible text keeps its outer
  // spaces: one space gives "Untitled", " Rain " stays " Rain ".
  publication.page_title =
      trim_unicode_space(model.title).empty() ? std::string(kUntitled) : publication.title;
  publication.author = xml_escape(trim_unicode_space(model.author));
  publication.nav_title = language_is_french(model.language) ? "Sommaire" : "Contents";
  return publication;
}

std::string title_page_body(const ExportModel& model, const Publication& publication) {
  std::string body;
  if (!publication.author.empty()) body += "<p class=\"author\">" + publication.author + "</p>\n";
  body += "<h1 class=\"book-title\">" + publication.title + "</h1>\n";
  body += "<p class=\"kind\">" + std::string(novel_label(model)) + "</p>\n";
  return body;
}

// The width is a minimum, padded with zeros: chapter with width 3 and number 7 gives
// chapter-007.xhtml, number 1000 gives chapter-1000.xhtml.
std::string numbered_file(std::string_view stem, int width, unsigned number) {
  return fmt::format("{}-{:0{}}.xhtml", stem, number, width);
}

// Each part or chapter heading opens a section that takes the blocks up to the next such heading;
// a scene heading stays inside the current section. The result is never empty, which
// navigation_list relies on when it falls back to the first section.
std::vector<EpubSection> sections_of(const ExportModel& model, const Publication& publication) {
  std::vector<EpubSection> sections;
  if (model.settings.title_page) {
    sections.push_back({"title.xhtml", title_page_body(model, publication), std::nullopt,
                        std::nullopt, SectionKind::TitlePage});
  }
  // The body that text goes to. Text before the first part or chapter gets one front section;
  // later calls find it at the back, which is why front.xhtml cannot occur twice. The reference is
  // good only until the next push_back, so it is used at once and not kept.
  auto current = [&]() -> std::string& {
    if (sections.empty() || sections.back().kind == SectionKind::TitlePage) {
      sections.push_back({"front.xhtml", {}, std::nullopt, std::nullopt, SectionKind::Front});
    }
    return sections.back().body;
  };
  unsigned parts = 0;
  unsigned chapters = 0;
  for (std::size_t index = 0; index < model.content.size(); ++index) {
    std::visit(
        BlockRules{
            [&](const Heading& heading) {
              std::string tag = heading_tag(heading.role, heading.label, heading.title);
              if (heading.role == HeadingRole::Scene) {
                current() += tag;
                return;
              }
              const bool part = heading.role == HeadingRole::Part;
              // Both counters run through the whole book: part, chapter, part, chapter gives
              // part-01, chapter-001, part-02, chapter-002. Restarting the chapters in a new part
              // would repeat a file name.
              std::string file = part ? numbered_file("part", 2, ++parts)
                                      : numbered_file("chapter", 3, ++chapters);
              // The heading is the first markup of the body and also the navigation text: "Chapter
              // 2" and "Rain" become "Chapter 2 Rain".
              sections.push_back({std::move(file), std::move(tag),
                                  join_texts(non_empty_texts({heading.label, heading.title}), " "),
                                  heading.depth, part ? SectionKind::Part : SectionKind::Chapter});
            },
            [&](const Paragraph& paragraph) {
              current() += epub_paragraph(model, index, paragraph.runs, false);
            },
            [&](const Dialogue& dialogue) {
              current() += epub_paragraph(model, index, dialogue.runs, true);
            },
            [&](const SceneBreak&) { current() += "<p class=\"scene-break\">* * *</p>\n"; },
        },
        model.content[index]);
  }
  if (sections.empty()) {
    sections.push_back({"front.xhtml", {}, std::nullopt, std::nullopt, SectionKind::Front});
  }
  return sections;
}

// The file name without its extension is the manifest id: part-01.xhtml gives part-01. Every
// section file has to end in .xhtml, and its id must differ from the fixed ids nav and style. The
// view points into the section and must not outlive it.
std::string_view section_id(const EpubSection& section) {
  std::string_view file = section.file;
  return file.substr(0, file.size() - std::string_view(".xhtml").size());
}

// The spine gives the reading order, which is the order of the sections. The navigation document
// is in the manifest only, so it is not a page of the book.
std::string package_document(const std::vector<EpubSection>& sections,
                             const Publication& publication, std::string_view identifier,
                             std::string_view modified) {
  std::string out(kXmlDeclaration);
  out +=
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
      "unique-identifier=\"bookid\" xml:lang=\"" +
      publication.lang + "\">\n";
  out += "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
  out += fmt::format("<dc:identifier id=\"bookid\">{}</dc:identifier>\n", identifier);
  out += "<dc:title>" + publication.page_title + "</dc:title>\n";
  if (!publication.author.empty()) out += "<dc:creator>" + publication.author + "</dc:creator>";
  out += '\n';
  out += "<dc:language>" + publication.lang + "</dc:language>\n";
  out += fmt::format("<meta property=\"dcterms:modified\">{}</meta>\n", modified);
  out += "</metadata>\n<manifest>\n";
  out +=
      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
      "properties=\"nav\"/>\n";
  out += "<item id=\"style\" href=\"style.css\" media-type=\"text/css\"/>\n";
  for (const EpubSection& section : sections) {
    out += fmt::format("<item id=\"{}\" href=\"{}\" media-type=\"application/xhtml+xml\"/>\n",
                       section_id(section), section.file);
  }
  out += "</manifest>\n<spine>\n";
  for (const EpubSection& section : sections) {
    out += fmt::format("<itemref idref=\"{}\"/>\n", section_id(section));
  }
  out += "</spine>\n</package>\n";
  return out;
}

// Lines 1 to 5 of every XHTML document: declaration, doctype, html start tag, head, charset.
std::string xhtml_opening(const Publication& publication) {
  std::string out(kXmlDeclaration);
  out += "<!DOCTYPE html>\n";
  out +=
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
      "lang=\"" +
      publication.lang + "\" xml:lang=\"" + publication.lang + "\">\n";
  out += "<head>\n<meta charset=\"utf-8\"/>\n";
  return out;
}

std::string nav_link(const EpubSection& section, std::string_view text) {
  return fmt::format("<a href=\"{}\">{}</a>", section.file, text);
}

// The nested list of the part and chapter sections, each item at most one level below the one
// before it.
std::string navigation_list(const std::vector<EpubSection>& sections,
                            const Publication& publication) {
  // Each item stays open until the next one shows whether a nested list belongs inside it. Levels
  // 0, 1, 1, 0 put two entries in a list inside the first item, then a new item beside it.
  std::string out;
  bool part_seen = false;
  std::optional<std::uint32_t> previous;
  for (const EpubSection& section : sections) {
    if (!section.nav) continue;
    const bool part = section.kind == SectionKind::Part;
    // Without a depth of its own, a part is at level 0, and a chapter at 0 before the first part
    // but at 1 after it.
    std::uint32_t level = section.depth ? *section.depth : (part || !part_seen ? 0 : 1);
    part_seen = part_seen || part;
    // The first entry starts at level 0 whatever its depth, and a later one goes down one level at
    // most: depth 3 after level 0 becomes 1. Opening two lists at once would leave an item with no
    // link.
    level = previous ? std::min(level, *previous + 1) : 0;
    // An entry with no text of its own would be an empty link: it takes the book's title.
    std::string text = section.nav->empty() ? publication.page_title : xml_escape(*section.nav);
    if (!previous) {
      out += "<li>";
    } else if (level == *previous + 1) {
      out += "\n<ol><li>";
    } else {
      out += "</li>";
      // One list and the item around it are closed for each level climbed: twice from 2 to 0, not
      // at all from 1 to 1.
      for (std::uint32_t step = level; step < *previous; ++step) out += "</ol></li>";
      out += "\n<li>";
    }
    out += nav_link(section, text);
    previous = level;
  }
  // No part or chapter: the list may not be empty, so one entry with the book's title leads to the
  // front text, or to the title page when that is the only section.
  if (!previous) {
    const auto first = std::find_if(sections.begin(), sections.end(), [](const EpubSection& s) {
      return s.kind != SectionKind::TitlePage;
    });
    const EpubSection& target = first == sections.end() ? sections.front() : *first;
    return "<li>" + nav_link(target, publication.page_title) + "</li>\n";
  }
  out += "</li>";
  // Each level still open takes one more pair of end tags, so a last entry at level 2 needs two.
  for (std::uint32_t step = 0; step < *previous; ++step) out += "</ol></li>";
  out += '\n';
  return out;
}

std::string navigation_document(const std::vector<EpubSection>& sections,
                                const Publication& publication) {
  std::string out = xhtml_opening(publication);
  out += "<title>" + publication.nav_title + "</title>\n";
  out += kStyleLink;
  out += "</head>\n<body>\n<nav epub:type=\"toc\" id=\"toc\">\n";
  out += "<h1>" + publication.nav_title + "</h1>\n<ol>\n";
  out += navigation_list(sections, publication);
  out += "</ol>\n</nav>\n</body>\n</html>\n";
  return out;
}

std::string content_document(const EpubSection& section, const Publication& publication) {
  // The title page, the front text and a heading without text take the book's title, so the title
  // element is not left empty.
  const bool own_title = section.nav && !section.nav->empty();
  std::string out = xhtml_opening(publication);
  out.reserve(out.size() + section.body.size() + 256);
  out += "<title>";
  out += own_title ? xml_escape(*section.nav) : publication.page_title;
  out += "</title>\n";
  out += kStyleLink;
  out += "</head>\n<body>\n";
  out += section_start(section.kind);
  out += section.body;
  out += "</section>\n</body>\n</html>\n";
  return out;
}

struct FaceFamily {
  std::string_view name;
  std::string_view fallbacks;
};

FaceFamily face_family(Face face) {
  constexpr std::string_view kSerif = "Georgia, \"Times New Roman\", serif";
  constexpr std::string_view kMonospace = "\"Courier New\", Courier, monospace";
  switch (face) {
    case Face::Serif:
      return {"Literata", kSerif};
    case Face::Sans:
      return {"Inter", "\"Helvetica Neue\", Arial, sans-serif"};
    case Face::Slab:
      return {"Bitter", kSerif};
    case Face::Mono:
      return {"iA Writer Duo S", kMonospace};
    case Face::Machine:
      return {"Courier Prime", kMonospace};
  }
  return {"Literata", kSerif};
}

// The description goes into a comment of the style sheet, so it must not contain the mark that
// ends a CSS comment.
struct ParagraphScheme {
  std::string_view description;
  std::string_view indent;
};

// English and French share the indent; they differ in epub_paragraph, which marks openers as first
// only for English.
ParagraphScheme paragraph_scheme(Paragraphs paragraphs) {
  switch (paragraphs) {
    case Paragraphs::English:
      return {"indented, the first of a run flush", "1.5em"};
    case Paragraphs::French:
      return {"all indented", "1.5em"};
    case Paragraphs::Block:
      return {"not indented, with space between", "0"};
  }
  return {"indented, the first of a run flush", "1.5em"};
}

std::string_view paragraph_gap(const Settings& settings) {
  switch (settings.spacing) {
    case Spacing::Airy:
      return "0.9";
    case Spacing::Normal:
      return "0.45";
    case Spacing::Tight:
      // Block paragraphs have no indent, so without a gap nothing would show where one ends and
      // the next begins.
      return settings.paragraphs == Paragraphs::Block ? "0.45" : "0";
  }
  return "0.45";
}

std::string style_sheet(const Settings& settings) {
  const FaceFamily family = face_family(settings.face);
  const ParagraphScheme scheme = paragraph_scheme(settings.paragraphs);
  // Placeholders are filled by position, so the arguments follow the template's order, with the
  // indent given twice, for plain paragraphs and for dialogue. Literal braces are doubled for fmt.
  // The p.dialogue.first rule is needed because p.dialogue comes after p.first with equal weight
  // and would otherwise restore the indent.
  return fmt::format(
      R"(/* The book's look. The face is named, not embedded: a reader without it uses its own font. */
html {{ font-size: 100%; }}
body {{
  margin: 0;
  font-family: "{}", {};
  line-height: 1.47;
  color: #1a1a1a;
  text-align: justify;
  hyphens: auto;
  -webkit-hyphens: auto;
}}

/* paragraphs: {} */
p {{ margin: 0 0 {}em 0; text-indent: {}; orphans: 2; widows: 2; }}
p.first {{ text-indent: 0; }}
p.dialogue {{ text-indent: {}; }}
p.dialogue.first {{ text-indent: 0; }}

/* a scene break */
p.scene-break {{ text-align: center; text-indent: 0; margin: 1.6em 0; }}

/* a part and a chapter open a new page, a third of the way down */
h1.part, h2.chapter {{
  text-align: center;
  font-weight: normal;
  font-size: 1.8em;
  line-height: 1.2;
  margin: 4em 0 1.5em 0;
  page-break-before: always;
  break-before: page;
  hyphens: none;
  -webkit-hyphens: none;
}}
h1.part .label, h2.chapter .label {{
  display: block;
  font-size: 0.5em;
  letter-spacing: 0.14em;
  text-transform: uppercase;
  color: #8e8e8a;
  margin-bottom: 0.9em;
}}
h1.part .title, h2.chapter .title {{ display: block; }}
h3.scene {{
  text-align: center;
  font-weight: normal;
  font-size: 0.93em;
  color: #8e8e8a;
  margin: 2em 0 1em 0;
  page-break-after: avoid;
}}

/* the title page */
section.titlepage {{ text-align: center; margin-top: 5em; }}
section.titlepage p {{ text-indent: 0; text-align: center; }}
section.titlepage .author {{ font-size: 0.8em; letter-spacing: 0.16em; text-transform: uppercase; color: #6e6e6a; margin-bottom: 2em; }}
section.titlepage h1.book-title {{ font-weight: normal; font-size: 2.4em; line-height: 1.15; margin: 0 0 0.5em 0; color: #111111; }}
section.titlepage .kind {{ font-style: italic; color: #8e8e8a; }}

nav h1 {{ font-weight: normal; font-size: 1.4em; text-align: center; margin: 2em 0 1em 0; }}
nav ol {{ list-style: none; padding-left: 0; }}
nav ol ol {{ padding-left: 1.2em; }}
nav li {{ margin: 0.4em 0; text-align: left; }}
nav a {{ color: inherit; text-decoration: none; }}
)",
      family.name, family.fallbacks, scheme.description, paragraph_gap(settings), scheme.indent,
      scheme.indent);
}

// 64-bit FNV-1a of the bytes from the given starting value.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash) {
  for (const char byte : bytes) {
    // Through unsigned char, since a negative char would be sign-extended and flip the upper 56
    // bits too.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace

// The author or the text can change and the book keeps its identity. A change to the trimming, the
// hash or the starting values would give books already exported a new identifier on their next
// export.
std::string epub_identifier(std::string_view title) {
  const std::string trimmed = trim_unicode_space(title);
  const std::uint64_t halves[] = {fnv1a(trimmed, 0xcbf29ce484222325ULL),
                                  fnv1a(trimmed, 0x6c62272e07bb0142ULL)};
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Most significant byte first: i = 0 shifts the first half by 56, i = 7 by 0, and i = 8 starts
    // on the second half with 56 again.
    bytes[i] = static_cast<std::uint8_t>(halves[i / 8] >> (8 * (7 - i % 8)));
  }
  // The upper four bits hold the version, 8: 0x5C becomes 0x8C.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x80);
  // The upper two bits hold the variant, binary 10: 0x5C becomes 0x9C.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  std::string out = "urn:uuid:";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += fmt::format("{:02x}", bytes[i]);
  }
  return out;
}

std::string heading_tag(HeadingRole role, std::string_view label, std::string_view title) {
  if (role == HeadingRole::Scene) {
    // Joined before escaping, and without a stray slash when one is empty: "1" and "Dawn" give "1
    // / Dawn".
    return "<h3 class=\"scene\">" + xml_escape(join_texts(non_empty_texts({label, title}), " / ")) +
           "</h3>\n";
  }
  const std::string_view open =
      role == HeadingRole::Part ? "<h1 class=\"part\">" : "<h2 class=\"chapter\">";
  const std::string_view close = role == HeadingRole::Part ? "</h1>\n" : "</h2>\n";
  std::string out(open);
  if (!label.empty()) out += "<span class=\"label\">" + xml_escape(label) + "</span>";
  if (!title.empty()) out += "<span class=\"title\">" + xml_escape(title) + "</span>";
  out += close;
  return out;
}

std::string epub_paragraph(const ExportModel& model, std::size_t index, std::span<const Run> runs,
                           bool dialogue) {
  // Only the English scheme sets openers flush; in the others the paragraph keeps the scheme's
  // indent.
  const bool first = model.settings.paragraphs == Paragraphs::English && opens_run(model, index);
  std::string out = "<p";
  if (dialogue || first) {
    out += " class=\"";
    out += dialogue && first ? "dialogue first" : dialogue ? "dialogue" : "first";
    out += '"';
  }
  out += '>';
  // An em dash and a no-break space, so that a line cannot break between the dash and the speech.
  if (dialogue) out += "\u2014\u00A0";
  for (const Run& run : runs) append_epub_run(out, run);
  out += "</p>\n";
  return out;
}

Package write_epub(const ExportModel& model, std::string_view modified) {
  const Publication publication = publication_of(model);
  const std::vector<EpubSection> sections = sections_of(model, publication);
  Package entries;
  entries.reserve(5 + sections.size());
  // EPUB requires this entry first and uncompressed, so that the file type can be recognised from
  // the first bytes; nothing may be put before it.
  entries.push_back({"mimetype", "application/epub+zip", true});
  entries.push_back({"META-INF/container.xml", std::string(kContainer), false});
  entries.push_back(
      {"OEBPS/content.opf",
       package_document(sections, publication, epub_identifier(model.title), modified), false});
  entries.push_back({"OEBPS/nav.xhtml", navigation_document(sections, publication), false});
  entries.push_back({"OEBPS/style.css", style_sheet(model.settings), false});
  for (const EpubSection& section : sections) {
    entries.push_back({"OEBPS/" + section.file, content_document(section, publication), false});
  }
  return entries;
}

Package write_epub(const ExportModel& model) {
  return write_epub(model, now_iso8601());
}

}  // namespace tansel::exports
