/*
 * Turns laid-out pages into one PDF held in a string. Worker threads first write and deflate the
 * content stream of each page, noting in that page's own slot which glyph stands for which text.
 * The calling thread then merges these notes by face; they decide the font subsets and the
 * ToUnicode maps, so all pages must be done before a font is prepared. Fonts are prepared in
 * parallel too, but objects are numbered and filled in on the calling thread alone. The last step
 * joins the objects and writes the table of their byte offsets.
 */
#include "export/pdf/pdf_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <unordered_map>

#include "export/layout/fonts.h"
#include "export/pdf/font_program.h"
#include "export/pdf/pdf_syntax.h"

namespace tansel::exports::pdf {

namespace {

using namespace layout;

// For each face, the glyphs drawn and the text each stands for, first seen first kept.
using GlyphTexts = std::vector<std::unordered_map<unsigned, std::string>>;

// One slot per page, written by the one worker that takes the page, so no lock is needed. It
// starts as an empty success and is replaced by the deflated stream or its error.
struct PageStream {
  Result<std::string> deflated = std::string();
  GlyphTexts glyphs;
};

// Index of each face in the font book: the name of its font resource.
class FaceIndex {
 public:
  FaceIndex() {
    const FontBook& book = FontBook::shared();
    // The position in the book serves as the number in the /F resource name and as the index into
    // each per-face vector, so all of them must use this one numbering.
    for (std::size_t i = 0; i < book.size(); ++i) indices_[book.face(i)] = i;
  }
  // A face that is not in the font book makes at() throw std::out_of_range.
  std::size_t operator()(const Face* face) const { return indices_.at(face); }
  std::size_t size() const { return indices_.size(); }

 private:
  std::unordered_map<const Face*, std::size_t> indices_;
};

// The content stream of one page: text only, every glyph at its laid-out position.
class ContentWriter {
 public:
  // `glyphs` must already have one entry per face, as note_texts indexes it without growing it.
  ContentWriter(const Page& page, const FaceIndex& faces, GlyphTexts& glyphs)
      : page_(page), faces_(faces), glyphs_(glyphs), seen_(faces.size()) {}

  // Moves the buffer out at the end, so a writer serves for one call.
  std::string write() {
    out_.reserve(page_.lines.size() * 400);
    out_ += "BT\n";
    for (const PlacedLine& placed : page_.lines) {
      for (const DrawRun& run : placed.set_line().runs) {
        if (!run.glyphs.empty()) write_run(run, placed.x, placed.baseline);
      }
    }
    out_ += "ET\n";
    return std::move(out_);
  }

 private:
  // Font, size and colour stay in force in PDF from one run to the next, so they are written only
  // on a change. The position is not carried over: each run starts with a text matrix of its own.
  void write_run(const DrawRun& run, double line_x, double baseline) {
    std::size_t face = faces_(run.face);
    note_texts(run, face);
    if (run.tracked) {
      // Letter-spaced capitals extract as the words they are.
      out_ += "/Span<</ActualText<FEFF";
      append_utf16_hex(out_, run.text);
      out_ += ">>>BDC\n";
    }
    if (face != font_ || run.size != size_) {
      fmt::format_to(std::back_inserter(out_), "/F{} ", face);
      append_number(out_, run.size);
      out_ += " Tf\n";
      font_ = face;
      size_ = run.size;
    }
    if (!(run.colour == colour_)) {
      for (double part : {run.colour.red, run.colour.green, run.colour.blue}) {
        append_number(out_, part);
        out_ += ' ';
      }
      out_ += "rg\n";
      colour_ = run.colour;
    }
    bool open = false;
    double pen = 0, y = 0;
    for (const PositionedGlyph& glyph : run.glyphs) {
      double x = line_x + glyph.x;
      // Layout measures down from the top of the page and PDF up from the bottom: on a page 500
      // high, a baseline at 100 lands at 400. A positive glyph.y lowers the glyph.
      double glyph_y = page_.height - baseline - glyph.y;
      // A TJ array can only shift glyphs along the line, so a change of height closes it and sets
      // a new matrix.
      if (!open || glyph_y != y) {
        if (open) out_ += "]TJ\n";
        out_ += "1 0 0 1 ";
        append_number(out_, x);
        out_ += ' ';
        append_number(out_, glyph_y);
        out_ += " Tm[";
        pen = x;
        y = glyph_y;
        open = true;
      } else {
        // The distance from where the last glyph's width leaves the pen, in thousandths of the
        // em, rounded as written so that no error builds up along the line.
        double adjust = std::round((pen - x) * 10000 / run.size) / 10;
        // TJ subtracts its numbers, so a negative one moves right. At size 10 with the pen at 105
        // and the glyph due at 105.5, adjust is -50 and the pen moves by 0.5. The pen follows the
        // rounded number, not x, to stay where the reader's pen is.
        if (adjust != 0) {
          append_number(out_, adjust, 1);
          pen -= adjust * run.size / 1000;
        }
      }
      append_glyph(glyph.id);
      // The same glyph_width fills the /W array in add_font, from which a reader advances its own
      // pen. If the two differed, the adjustments would start from the wrong place.
      pen += glyph_width(*run.face, glyph.id) * run.size / 1000;
    }
    // write() skips runs without glyphs, so the loop has opened an array by now.
    out_ += "]TJ\n";
    if (run.tracked) out_ += "EMC\n";
  }

  // Identity-H reads codes of two bytes, so an id is always four digits: 42 becomes <002A>. Bits
  // above the low 16 are dropped.
  void append_glyph(unsigned id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char text[6] = {
        '<', kHex[(id >> 12) & 15], kHex[(id >> 8) & 15], kHex[(id >> 4) & 15], kHex[id & 15], '>'};
    out_.append(text, sizeof text);
  }

  // A ligature's glyph stands for all its letters; further glyphs of one cluster for nothing.
  void note_texts(const DrawRun& run, std::size_t face) {
    std::vector<bool>& seen = seen_[face];
    // The table of 65536 flags is made on a face's first run on the page, so unused faces cost
    // nothing. It spares a map lookup and a substring for glyphs already noted.
    if (seen.empty()) seen.resize(1 << 16);
    std::size_t text_at = 0, glyph_at = 0;
    // Each cluster gives a count of text bytes and a count of glyphs, and both positions move on
    // together. In "office" with an ffi ligature, the second cluster starts at byte 1, takes 3
    // bytes and maps one glyph to "ffi".
    for (auto [bytes, count] : run.clusters) {
      unsigned id = run.glyphs[glyph_at].id;
      if (id < seen.size() && !seen[id]) {
        seen[id] = true;
        glyphs_[face].try_emplace(id, run.text.substr(text_at, bytes));
      }
      text_at += static_cast<std::size_t>(bytes);
      glyph_at += static_cast<std::size_t>(count);
    }
  }

  const Page& page_;
  const FaceIndex& faces_;
  GlyphTexts& glyphs_;
  std::vector<std::vector<bool>> seen_;  // by face: the glyphs already in `glyphs_`
  std::string out_;
  // No face has this index, so the first run always writes a Tf, which PDF needs before text is
  // shown.
  std::size_t font_ = static_cast<std::size_t>(-1);
  double size_ = 0;
  Colour colour_;
};

// Runs `work(i)` for i below `count` on up to `threads` threads.
template <class Work>
void in_parallel(std::size_t count, unsigned threads, const Work& work) {
  // Each index is handed out once, and a thread that finishes early takes the next, so long and
  // short pages even out. `work` must touch only what belongs to its index.
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> helpers;
  // The calling thread works as well, so four threads mean three helpers. With a count of 0 or 1
  // none is started.
  for (unsigned t = 1; t < threads && t < count; ++t) helpers.emplace_back(worker);
  worker();
  // The helpers hold references to locals of this call and must end before it returns. The joins
  // also make their results visible to the caller.
  for (std::thread& helper : helpers) helper.join();
}

constexpr unsigned kMaxThreads = 4;

std::string to_unicode_cmap(const std::map<unsigned, std::string>& texts) {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
      "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
  // Points into `texts` rather than copying; the map does not change during the call.
  std::vector<std::pair<unsigned, const std::string*>> entries;
  for (const auto& [glyph, text] : texts) {
    if (!text.empty()) entries.emplace_back(glyph, &text);
  }
  // The CMap format allows at most 100 entries in one bfchar block, so 250 entries become blocks
  // of 100, 100 and 50.
  for (std::size_t start = 0; start < entries.size(); start += 100) {
    std::size_t end = std::min(entries.size(), start + 100);
    fmt::format_to(std::back_inserter(cmap), "{} beginbfchar\n", end - start);
    for (std::size_t i = start; i < end; ++i) {
      fmt::format_to(std::back_inserter(cmap), "<{:04X}><", entries[i].first);
      append_utf16_hex(cmap, *entries[i].second);
      cmap += ">\n";
    }
    cmap += "endbfchar\n";
  }
  return cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Six capitals from the glyph set: the same subset gets the same tag.
std::string subset_tag(const std::map<unsigned, std::string>& texts, std::size_t face) {
  std::size_t hash = std::hash<std::size_t>{}(face);
  // The map is sorted by glyph, so the same set always hashes in the same order. The face index
  // starts the hash, so that faces with equal glyph sets start apart.
  for (const auto& entry : texts) hash = hash * 1000003u ^ entry.first;
  std::string tag;
  // Takes base-26 digits, lowest first: a hash of 27 gives BBAAAA.
  for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);
  return tag;
}

// The objects of the file, numbered from 1, and their assembly with the cross-reference table.
class ObjectFile {
 public:
  // Hands out a number before its object exists, so that objects can refer to each other whatever
  // order they are filled in.
  int reserve() { return static_cast<int>(++count_); }
  void set(int number, std::string body) {
    // Bodies may arrive in any order; object n lives at n - 1, so numbers start at 1.
    if (bodies_.size() < static_cast<std::size_t>(number)) bodies_.resize(number);
    bodies_[number - 1] = std::move(body);
  }
  void set_stream(int number, std::string_view dictionary, const std::string& deflated) {
    set(number,
        fmt::format("<<{}/Length {}/Filter/FlateDecode>>\nstream\n", dictionary, deflated.size()) +
            deflated + "\nendstream");
  }

  // Call it once every reserved number has its body: a gap below the highest one set would come
  // out as an empty object.
  std::string assemble(int root, int info) const {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
      // The offset is where the "n 0 obj" line starts, so it is taken before that line is added.
      offsets.push_back(out.size());
      fmt::format_to(std::back_inserter(out), "{} 0 obj\n", i + 1);
      out += bodies_[i];
      out += "\nendobj\n";
    }
    std::size_t xref = out.size();
    fmt::format_to(std::back_inserter(out), "xref\n0 {}\n0000000000 65535 f \n",
                   bodies_.size() + 1);
    // PDF fixes each entry at 20 bytes, including the space before the line end, because readers
    // find entries by multiplying. Entry 0 heads the free list, hence the + 1 in both sizes.
    for (std::size_t offset : offsets)
      fmt::format_to(std::back_inserter(out), "{:010} 00000 n \n", offset);
    fmt::format_to(std::back_inserter(out),
                   "trailer\n<</Size {}/Root {} 0 R/Info {} 0 R>>\nstartxref\n{}\n%%EOF\n",
                   bodies_.size() + 1, root, info, xref);
    return out;
  }

 private:
  std::size_t count_ = 0;
  std::vector<std::string> bodies_;
};

std::string numbers(std::initializer_list<double> values) {
  std::string out;
  for (double value : values) {
    if (!out.empty()) out += ' ';
    append_number(out, value);
  }
  return out;
}

// What one embedded face writes, made apart from the file so that faces are made at once.
struct PreparedFont {
  FontProgram program;
  std::string font_file;   // deflated
  std::string to_unicode;  // deflated
};

// Runs on a worker and only reads `texts`. An error from the subsetter or from either deflate
// comes back as the result, for write_pdf to report.
Result<PreparedFont> prepare_font(const Face& face, const std::map<unsigned, std::string>& texts) {
  std::vector<unsigned> glyphs;
  for (const auto& entry : texts) glyphs.push_back(entry.first);
  auto program = subset_font(face, glyphs);
  if (!program) return fail(program.error());
  auto font_file = deflate(program->bytes);
  auto cmap = deflate(to_unicode_cmap(texts));
  if (!font_file) return fail(font_file.error());
  if (!cmap) return fail(cmap.error());
  return PreparedFont{std::move(*program), std::move(*font_file), std::move(*cmap)};
}

// The five objects of one embedded face; answers the number of its Type0 font.
int add_font(ObjectFile& file, const Face& face, std::size_t index,
             const std::map<unsigned, std::string>& texts, const PreparedFont& prepared) {
  const FontProgram& program = prepared.program;
  std::string name = subset_tag(texts, index) + "+" + program.postscript_name;

  // Reserved together because the first objects name the later ones before those are filled in.
  int type0 = file.reserve(), cid_font = file.reserve(), descriptor = file.reserve(),
      program_object = file.reserve(), to_unicode = file.reserve();
  file.set(type0, fmt::format("<</Type/Font/Subtype/Type0/BaseFont/{}/Encoding/Identity-H"
                              "/DescendantFonts[{} 0 R]/ToUnicode {} 0 R>>",
                              name, cid_font, to_unicode));
  // Each glyph gets its own width entry, such as 36[612.5]. The key is the glyph id itself, as
  // Identity-H and the Identity map leave codes unchanged.
  std::string widths;
  for (const auto& [glyph, text] : texts) {
    fmt::format_to(std::back_inserter(widths), "{}[", glyph);
    append_number(widths, glyph_width(face, glyph), 1);
    widths += ']';
  }
  file.set(cid_font,
           fmt::format("<</Type/Font/Subtype/CIDFontType2/BaseFont/{}"
                       "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                       "/FontDescriptor {} 0 R/CIDToGIDMap/Identity/W[{}]>>",
                       name, descriptor, widths));
  const auto& box = program.bounding_box;
  // In PDF's font flags 32 means nonsymbolic and 64 italic, so an italic face gets 96.
  file.set(
      descriptor,
      fmt::format("<</Type/FontDescriptor/FontName/{}/Flags {}/FontBBox[{}]/ItalicAngle {}"
                  "/Ascent {}/Descent {}/CapHeight {}/StemV 80/FontFile2 {} 0 R>>",
                  name, program.italic ? 32 + 64 : 32, numbers({box[0], box[1], box[2], box[3]}),
                  numbers({program.italic_angle}), numbers({program.ascent}),
                  numbers({program.descent}), numbers({program.cap_height}), program_object));
  // /Length1 is the size of the font before compression, which is why the program is kept beside
  // its deflated copy.
  file.set_stream(program_object, fmt::format("/Length1 {}", program.bytes.size()),
                  prepared.font_file);
  file.set_stream(to_unicode, "", prepared.to_unicode);
  return type0;
}

}  // namespace

Result<std::string> write_pdf(const Document& document) {
  // hardware_concurrency may answer 0, which the clamp raises to one thread; eight cores give
  // four.
  static const unsigned threads =
      std::clamp(std::thread::hardware_concurrency() / 2, 1u, kMaxThreads);
  const FaceIndex faces;
  std::vector<PageStream> streams(document.pages.size());
  in_parallel(streams.size(), threads, [&](std::size_t i) {
    // The per-face entries must exist before the ContentWriter starts to fill them.
    streams[i].glyphs.resize(faces.size());
    streams[i].deflated =
        deflate(ContentWriter(document.pages[i], faces, streams[i].glyphs).write());
  });

  // The glyphs of each face in page order, so the first text a glyph stood for is kept.
  std::vector<std::map<unsigned, std::string>> used(faces.size());
  for (PageStream& stream : streams) {
    // Checked after all workers are done, so the error returned is that of the first failing page
    // in page order.
    if (!stream.deflated) return fail(stream.deflated.error());
    for (std::size_t face = 0; face < faces.size(); ++face) {
      for (auto& [glyph, text] : stream.glyphs[face])
        used[face].try_emplace(glyph, std::move(text));
    }
  }

  ObjectFile file;
  // These come out as objects 1 to 4, so the first page is 5 and its content 6. The pages name
  // their parent and resources here, though both are filled in at the end.
  int catalog = file.reserve(), pages = file.reserve(), info = file.reserve(),
      resources = file.reserve();
  std::vector<int> page_objects;
  for (std::size_t i = 0; i < document.pages.size(); ++i) {
    int page_object = file.reserve(), content = file.reserve();
    const Page& page = document.pages[i];
    file.set(page_object,
             fmt::format("<</Type/Page/Parent {} 0 R/MediaBox[0 0 {}]/Resources {} 0 R"
                         "/Contents {} 0 R>>",
                         pages, numbers({page.width, page.height}), resources, content));
    file.set_stream(content, "", *streams[i].deflated);
    page_objects.push_back(page_object);
  }
  std::vector<std::size_t> drawn;  // the faces the pages use, in font book order
  for (std::size_t face = 0; face < faces.size(); ++face) {
    if (!used[face].empty()) drawn.push_back(face);
  }
  std::vector<Result<PreparedFont>> prepared(drawn.size(), PreparedFont{});
  in_parallel(drawn.size(), threads, [&](std::size_t k) {
    prepared[k] = prepare_font(*FontBook::shared().face(drawn[k]), used[drawn[k]]);
  });
  std::vector<std::pair<std::size_t, int>> font_objects;
  // The objects are added one after another in font book order, so their numbers do not depend on
  // which worker finished first.
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    if (!prepared[k]) return fail(prepared[k].error());
    std::size_t face = drawn[k];
    font_objects.emplace_back(
        face, add_font(file, *FontBook::shared().face(face), face, used[face], *prepared[k]));
  }

  std::string font_entries;
  for (auto [face, object] : font_objects) {
    fmt::format_to(std::back_inserter(font_entries), "/F{} {} 0 R", face, object);
  }
  // All pages share this one dictionary, so a font's /F name means the same face throughout the
  // file.
  file.set(resources, "<</Font<<" + font_entries + ">>>>");
  std::string kids;
  for (int page_object : page_objects)
    fmt::format_to(std::back_inserter(kids), "{} 0 R ", page_object);
  file.set(pages, fmt::format("<</Type/Pages/Kids[{}]/Count {}>>", kids, page_objects.size()));
  file.set(catalog, fmt::format("<</Type/Catalog/Pages {} 0 R>>", pages));
  std::string information = "<</Title" + text_string(document.title);
  if (!document.author.empty()) information += "/Author" + text_string(document.author);
  file.set(info, information + "/Creator" + text_string("Tansel") + ">>");
  return file.assemble(catalog, info);
}

}  // namespace tansel::exports::pdf
