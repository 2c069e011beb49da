/*
 * Runs whole files and raw bytes through the importer and compares what comes back: a format with
 * its text or parts, or the display text of a refusal. Most tests are tables whose rows go to
 * read_document_at as paths or to read_document as bytes with a file name. Helpers turn each
 * result into one string, so a wrong success and a wrong refusal both show up in the failure
 * message. Fixture files stand for whole documents, literals for short inputs, and make_zip builds
 * small packages in memory. The exact JSON made from a document is checked as well.
 */
#include "import/sniffing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/test_folder.h"
#include "import/limits.h"
#include "import/zip_maker.h"

namespace tansel::imports {
namespace {

namespace fs = std::filesystem;
using testing::make_zip;
using testing::read_file;
using testing::TestFolder;
using testing::write_file;

const fs::path kFixtures = fs::path(TANSEL_FIXTURES) / "import";
// The DOCX and ODT fixtures that are read must hold this phrase unbroken in their main part. The
// checks search the raw XML, so formatting that splits the phrase with tags would make them fail.
const std::string kPhrase = "The lighthouse keeper counted the waves";

// The span only views the string's memory, so the string has to live, and keep its buffer, for as
// long as the span is read. The cast is needed because std::string stores char.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A success gives a text such as "read as markdown", which equals no refusal, so a row that
// expects a refusal fails and tells which format was read instead. The symbolic link test uses the
// same text to expect a success.
std::string refusal_of(const Result<ImportedDocument>& result) {
  return result ? "read as " + std::string(serialize_import_format(result->format))
                : result.error().display();
}

bool has_part(const ImportedDocument& document, const std::string& name) {
  return document.parts.contains(name);
}

// What a fixture must give: a format with the checks of its answer, or a refusal text.
struct Expected {
  // Empty means that the file must be refused. Then only the refusal is compared, and the name and
  // the check stay unused.
  std::optional<ImportFormat> format;
  std::string refusal;
  std::string name;
  // Called without a null test whenever a format is set, so a row that expects a format must bring
  // a function.
  void (*check)(const ImportedDocument&) = nullptr;
};

void check_docx(const ImportedDocument& document) {
  // A failed ASSERT leaves only this function, and the calling test goes on. It has to come before
  // at(), which throws for a part that is not there.
  ASSERT_TRUE(has_part(document, "word/document.xml"));
  EXPECT_NE(document.parts.at("word/document.xml").find(kPhrase), std::string::npos);
  for (const char* kept : {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                           "word/styles.xml", "docProps/core.xml"}) {
    EXPECT_TRUE(has_part(document, kept)) << kept;
  }
  // Media and thumbnails are passed over, and a DOCX keeps no mimetype.
  for (const auto& [name, text] : document.parts) {
    EXPECT_TRUE(name.ends_with(".xml") || name.ends_with(".rels")) << name;
  }
  // A package answers through its parts alone. This is the mirror of check_text, which wants the
  // text and no parts.
  EXPECT_TRUE(document.text.empty());
}

void check_odt(const ImportedDocument& document) {
  ASSERT_TRUE(has_part(document, "content.xml"));
  EXPECT_NE(document.parts.at("content.xml").find(kPhrase), std::string::npos);
  // The value is compared whole, so white space kept around the type would fail here.
  EXPECT_EQ(document.parts.at("mimetype"), testing::kOdtMimetype);
  EXPECT_TRUE(has_part(document, "META-INF/manifest.xml"));
  EXPECT_TRUE(has_part(document, "styles.xml"));
  for (const auto& [name, text] : document.parts) {
    // The mimetype has neither ending and needs its own exception, which check_docx does not
    // grant.
    EXPECT_TRUE(name == "mimetype" || name.ends_with(".xml") || name.ends_with(".rels")) << name;
  }
}

// The expected text is a template argument so that each instance is a plain function that fits the
// pointer in Expected; a lambda that captured the text would not convert to it. Such an argument
// needs static storage, so the texts are named arrays at namespace scope and not literals in the
// table.
template <const char* kText>
void check_text(const ImportedDocument& document) {
  EXPECT_EQ(document.text, kText);
  EXPECT_TRUE(document.parts.empty());
}

constexpr char kUtf8[] = "Première ligne\nseconde\ntroisième\n";
constexpr char kEte[] = "Été\n";
// The wave is U+1F30A, beyond the first 65,536 code points, so both UTF-16 fixtures must have the
// surrogate pair D83C DF0A joined in their own byte order.
constexpr char kEteWave[] = "Été 🌊\n";
// The curly quotes, the dash and the euro sign lie between 80 and 9F in windows-1252, where
// Latin-1 has control characters. Decoding the fixture as Latin-1 would therefore fail.
constexpr char kWindows1252[] = "“Déjà” – 5 €\n";
constexpr char kRoman[] = "# Un\n\nÉté.\n";
constexpr char kNotes[] = "*Notes*\n";

Expected reads(ImportFormat format, std::string name, void (*check)(const ImportedDocument&)) {
  return {format, "", std::move(name), check};
}

Expected refused(std::string text) {
  return {std::nullopt, std::move(text), "", nullptr};
}

// Every kind of file the import meets, made by office programs and by hand (see the fixture
// folder's README), read by path as a dropped file is.
TEST(ReadDocument, RecognisesEachFixtureByItsFirstBytes) {
  // The expected name is the file name without its extension, and the extension is matched in any
  // case: Notes.MARKDOWN gives the name Notes and the format Markdown. The content can overrule
  // the extension, as renamed-pdf.docx shows by being refused as a PDF.
  const std::vector<std::pair<std::string, Expected>> cases = {
      {"novel.docx", reads(ImportFormat::Docx, "novel", check_docx)},
      {"novel.odt", reads(ImportFormat::Odt, "novel", check_odt)},
      // The media entry's data is no deflate stream at all: it is never decompressed.
      {"damaged-media.docx", reads(ImportFormat::Docx, "damaged-media", check_docx)},
      {"Roman.md", reads(ImportFormat::Markdown, "Roman", check_text<kRoman>)},
      {"Notes.MARKDOWN", reads(ImportFormat::Markdown, "Notes", check_text<kNotes>)},
      {"utf8.txt", reads(ImportFormat::Text, "utf8", check_text<kUtf8>)},
      {"utf8-bom.txt", reads(ImportFormat::Text, "utf8-bom", check_text<kEte>)},
      {"utf16le-bom.txt", reads(ImportFormat::Text, "utf16le-bom", check_text<kEteWave>)},
      {"utf16be-bom.txt", reads(ImportFormat::Text, "utf16be-bom", check_text<kEteWave>)},
      {"windows-1252.txt", reads(ImportFormat::Text, "windows-1252", check_text<kWindows1252>)},
      {"utf16le-no-bom.txt", refused("import:unsupported")},
      {"renamed-pdf.docx", refused("import:pdf")},
      {"Roman.pages", refused("import:pages")},
      {"pages-inside.zip", refused("import:pages")},
      {"encrypted.odt", refused("import:encrypted")},
      {"locked.docx", refused("import:encrypted")},
      {"novel.doc", refused("import:legacyDoc")},
      {"damaged.docx", refused("import:corrupt")},
      // The media before the part is damaged too: the size is refused without touching it.
      {"too-large-part.docx", refused("import:tooLarge")},
      {"no-entries.docx", refused("import:unsupported")},
      {"no-entries.pages", refused("import:pages")},
  };
  for (const auto& [file, expected] : cases) {
    SCOPED_TRACE(file);
    const fs::path path = kFixtures / file;
    const auto by_path = read_document_at(path);
    if (!expected.format) {
      EXPECT_EQ(refusal_of(by_path), expected.refusal);
      // Refused files are tried by path only; the comparison of the two ways in is for files that
      // can be read.
      continue;
    }
    // Going on without a value would dereference an empty result. This ASSERT ends the whole test,
    // so the rows after a failing one are not run.
    ASSERT_TRUE(by_path) << by_path.error().display();
    EXPECT_EQ(by_path->format, *expected.format);
    EXPECT_EQ(by_path->name, expected.name);
    expected.check(*by_path);
    // A picked file's bytes with its name read alike.
    const std::string bytes = read_file(path);
    // The bare file name stands here where the first read had a full path, so the folders must
    // leave no trace in the document.
    EXPECT_EQ(read_document(bytes_of(bytes), file), *by_path);
  }
}

TEST(ReadDocument, TheInputLimitIsExactlyTwoHundredMebibytes) {
  // One buffer, a byte longer than the limit, serves both sides of the boundary: its first
  // kMaxInputBytes bytes are just allowed, and the whole is one byte too many.
  std::string input(kMaxInputBytes + 1, '\0');
  input.replace(0, 4, "%PDF");
  const auto all = bytes_of(input);
  // The PDF refusal shows that the size was accepted and the first bytes were looked at.
  EXPECT_EQ(refusal_of(read_document(all.first(kMaxInputBytes), "a.txt")), "import:pdf");
  // One byte more and the size decides, although the PDF start is still there.
  EXPECT_EQ(refusal_of(read_document(all, "a.txt")), "import:tooLarge");
  // Four bytes replace four, so the length stays the same and the view sees the new start. Without
  // a known signature the answer must still be the size, not the bytes 00 that follow.
  input.replace(0, 4, "abcd");
  EXPECT_EQ(refusal_of(read_document(all, "a.txt")), "import:tooLarge");
}

TEST(ReadDocumentAt, RefusesAFileOverTheLimitAndReportsDiskFailures) {
  TestFolder folder;
  const fs::path big = folder / "big.md";
  write_file(big, "# Title\n");
  // Growing the file by its size alone writes no data; the added bytes read as zeros, and on a
  // file system with sparse files they take almost no space.
  fs::resize_file(big, kMaxInputBytes + 1);
  EXPECT_EQ(refusal_of(read_document_at(big)), "import:tooLarge");
  // The words after "disk: " are the system's own for ENOENT and, in the next check, for EISDIR.
  EXPECT_EQ(refusal_of(read_document_at(folder / "missing.docx")),
            "disk: No such file or directory");
  EXPECT_EQ(refusal_of(read_document_at(folder.path())), "disk: Is a directory");
}

// A named pipe would hold the reading thread until a writer came, and a device such as
// /dev/zero would be read up to the limit: neither is opened for reading.
TEST(ReadDocumentAt, RefusesWhatIsNoRegularFileWithoutWaitingForIt) {
  TestFolder folder;
  const fs::path pipe = folder / "manuscript.txt";
  // No writer ever opens this pipe, so an ordinary blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(refusal_of(read_document_at(pipe)), "import:unsupported");
  EXPECT_EQ(refusal_of(read_document_at("/dev/zero")), "import:unsupported");
  const fs::path link = folder / "link.md";
  fs::create_symlink(kFixtures / "Roman.md", link);
  // The link is followed and its target is a regular file. What counts is where the path leads,
  // not that a link stands there.
  EXPECT_EQ(refusal_of(read_document_at(link)), "read as markdown");
}

struct BytesCase {
  const char* what;
  std::string bytes;
  std::string file_name;
  std::string answer;  // the text, or the refusal's display text
  // The default serves the rows of plain text and the refused rows, whose format is never
  // compared.
  ImportFormat format = ImportFormat::Text;
};

// The recognition by the first bytes and the decoding of text, on inputs too small for files.
TEST(ReadDocument, FirstBytesAndTextDecoding) {
  // Inputs with a byte 00 give their length, because a string built from a bare literal ends at
  // the first 00. The ELF literal is split because \x7F would otherwise take the E as a further
  // hex digit. In the row of a mark then windows-1252, E9 alone is not valid UTF-8, so the mark is
  // dropped and the rest is decoded as windows-1252, giving é. Four of the eight compound file
  // bytes are no signature either: D0 CF 11 E0 comes out as ÐÏ, the control character 11 and à.
  const BytesCase cases[] = {
      {"an empty text file", "", "a.txt", "", ImportFormat::Text},
      {"an empty Markdown file", "", "a.md", "", ImportFormat::Markdown},
      {"the last extension counts", "x", "notes.md.txt", "x", ImportFormat::Text},
      {"a lone leading dot is no extension", "x", ".md", "x", ImportFormat::Text},
      {"the extension in capitals", "x", "C:\\Drafts\\Roman.MD", "x", ImportFormat::Markdown},
      {"line ends", "a\r\nb\rc\r\r\nd", "a.txt", "a\nb\nc\n\nd"},
      {"UTF-16 little-endian", std::string("\xFF\xFEh\0i\0", 6), "a.txt", "hi"},
      {"UTF-16 with an odd last byte", std::string("\xFF\xFEh\0i\0!", 7), "a.txt", "hi"},
      {"UTF-16 keeps a byte 00", std::string("\xFE\xFF\0\0\0a", 6), "a.txt", std::string("\0a", 2)},
      {"a byte 00 without a mark", std::string("ab\0c", 4), "a.txt", "import:unsupported"},
      {"a mark then windows-1252", "\xEF\xBB\xBF\xE9", "a.txt", "é"},
      {"the bytes 80 and 81", "\x80\x81", "a.txt", "€\xC2\x81"},
      {"four bytes of an RTF start", "{\\rt", "a.txt", "{\\rt"},
      {"an RTF start", "{\\rtf1", "a.txt", "import:rtf"},
      {"a PDF start", "%PDF", "a.txt", "import:pdf"},
      {"a compound file", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "a.doc", "import:legacyDoc"},
      {"a compound file named docx", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "a.DOCX",
       "import:encrypted"},
      {"a short compound start is text", "\xD0\xCF\x11\xE0", "a.txt", "ÐÏ\x11à"},
      {"a local header alone", "PK\x03\x04", "a.docx", "import:corrupt"},
      // Binary files by their signatures, even with no byte 00 to give them away.
      {"a PNG named txt", "\x89PNG\r\n\x1A\n\x01\x02", "a.txt", "import:unsupported"},
      {"a JPEG named md", "\xFF\xD8\xFF\xE0\x10JFIF", "a.md", "import:unsupported"},
      {"a GIF", "GIF89a\x01\x01\x01\x01", "a.txt", "import:unsupported"},
      {"a gzip archive", "\x1F\x8B\x08\x08", "a.txt", "import:unsupported"},
      {"a program",
       "\x7F"
       "ELF\x02\x01",
       "a.txt", "import:unsupported"},
      {"a text that begins like a signature", "GIF8 is a word", "a.txt", "GIF8 is a word"},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = read_document(bytes_of(c.bytes), c.file_name);
    // The prefix alone tells a refusal from a text, so no row can expect a decoded text that
    // begins with "import:".
    if (c.answer.starts_with("import:")) {
      EXPECT_EQ(refusal_of(result), c.answer);
      continue;
    }
    ASSERT_TRUE(result) << result.error().display();
    EXPECT_EQ(result->format, c.format);
    // An empty answer therefore means a successful read with empty text: a file of no bytes is not
    // refused.
    EXPECT_EQ(result->text, c.answer);
  }
}

struct PackageCase {
  const char* what;
  // Entries are stored in the order given, so a row can put unreadable content ahead of the
  // manifest that marks it as encrypted.
  std::vector<testing::ZipEntry> entries;
  std::string file_name;
  std::string answer;  // the format, or the refusal's display text
};

// Gives the bare format word, without the "read as" of refusal_of, so that one answer column can
// hold either outcome.
std::string format_or_refusal(const Result<ImportedDocument>& result) {
  return result ? std::string(serialize_import_format(result->format)) : result.error().display();
}

TEST(ReadDocument, PackageRecognition) {
  using testing::kDocxContentTypes;
  using testing::kOdtMimetype;
  // The rows fix which sign wins. The content types come before the mimetype, and both before the
  // file name: a DOCX named a.pages is a DOCX, while .PAGES decides for an archive that nothing
  // inside identifies. The mimetype is compared whole once the white space around it is gone, so
  // U+2003 before it and U+00A0 after it do no harm, but "-template" makes it another type.
  // Encryption data counts only in the manifest of an ODT, and that manifest may also carry a
  // document type, which the other parts tried here may not.
  const PackageCase cases[] = {
      {"a DOCX by its content types, whatever its name",
       {{"[Content_Types].xml", kDocxContentTypes}},
       "a.pages",
       "docx"},
      {"a DOCX before an ODT",
       {{"mimetype", kOdtMimetype}, {"[Content_Types].xml", kDocxContentTypes}},
       "a.odt",
       "docx"},
      {"content types without the word fall to the ODT test",
       {{"[Content_Types].xml", "<Types/>"}, {"mimetype", kOdtMimetype}},
       "a.docx",
       "odt"},
      {"an ODT mimetype with a line end", {{"mimetype", kOdtMimetype + "\r\n"}}, "a", "odt"},
      {"an ODT mimetype in Unicode white space",
       {{"mimetype", "\xE2\x80\x83" + kOdtMimetype + "\xC2\xA0"}},
       "a",
       "odt"},
      {"an ODT template",
       {{"mimetype", kOdtMimetype + "-template"}},
       "a.ott",
       "import:unsupported"},
      {"a spreadsheet",
       {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}},
       "a.ods",
       "import:unsupported"},
      {"any other archive", {{"readme.txt", "hello"}}, "a.zip", "import:unsupported"},
      {"another archive named pages", {{"readme.txt", "hello"}}, "a.PAGES", "import:pages"},
      {"a Pages document by its index", {{"Index/Document.iwa", "x"}}, "a.zip", "import:pages"},
      {"an index entry must end with .iwa",
       {{"Index/Document.xml", "x"}},
       "a.zip",
       "import:unsupported"},
      {"a kept part that is not UTF-8",
       {{"[Content_Types].xml", kDocxContentTypes}, {"word/document.xml", "<w:t>\xE9</w:t>"}},
       "a.docx",
       "import:corrupt"},
      {"a part not kept may hold anything",
       {{"[Content_Types].xml", kDocxContentTypes}, {"word/media/a.bin", "\xFF\xFE\x00"}},
       "a.docx",
       "docx"},
      {"a manifest with encryption data",
       {{"mimetype", kOdtMimetype}, {"META-INF/manifest.xml", "<manifest:encryption-data/>"}},
       "a.odt",
       "import:encrypted"},
      {"encryption data outside the manifest",
       {{"mimetype", kOdtMimetype}, {"content.xml", "<manifest:encryption-data/>"}},
       "a.odt",
       "odt"},
      {"a DOCX is never refused as encrypted",
       {{"[Content_Types].xml", kDocxContentTypes},
        {"META-INF/manifest.xml", "<manifest:encryption-data/>"}},
       "a.docx",
       "docx"},
      // The page's parser would expand what a document type declares: none is let through.
      {"a DOCX part with a document type",
       {{"[Content_Types].xml", kDocxContentTypes},
        {"word/document.xml", "<?xml version=\"1.0\"?><!DOCTYPE w:document><w:document/>"}},
       "a.docx",
       "import:corrupt"},
      {"nested entities in a DOCX part",
       {{"[Content_Types].xml", kDocxContentTypes},
        {"word/styles.xml", "<!DOCTYPE s [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;\">]><s>&b;</s>"}},
       "a.docx",
       "import:corrupt"},
      {"an entity declared in the content types",
       {{"[Content_Types].xml", kDocxContentTypes + "<!ENTITY a \"a\">"}},
       "a.docx",
       "import:corrupt"},
      {"an external entity in an ODT's content",
       {{"mimetype", kOdtMimetype},
        {"content.xml",
         "<!DOCTYPE c [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><office:document-content>&x;"
         "</office:document-content>"}},
       "a.odt",
       "import:corrupt"},
      {"a document type in an ODT's styles",
       {{"mimetype", kOdtMimetype}, {"styles.xml", "<!DOCTYPE office:document-styles><s/>"}},
       "a.odt",
       "import:corrupt"},
      {"the ODT manifest of older suites keeps its document type",
       {{"mimetype", kOdtMimetype},
        {"META-INF/manifest.xml",
         "<!DOCTYPE manifest:manifest PUBLIC \"-//OpenOffice.org//DTD Manifest 1.0//EN\" "
         "\"Manifest.dtd\"><manifest:manifest/>"}},
       "a.odt",
       "odt"},
      {"a parser's entity reference alone is plain XML",
       {{"[Content_Types].xml", kDocxContentTypes},
        {"word/document.xml", "<w:t>&amp;&#x41;</w:t>"}},
       "a.docx",
       "docx"},
      // Cipher text after the manifest: refused for the encryption, not as damaged.
      {"an encrypted ODT's parts are not UTF-8",
       {{"mimetype", kOdtMimetype},
        {"content.xml", "\xC8\x01\xC0\xBF"},
        {"META-INF/manifest.xml", "<manifest:encryption-data/>"}},
       "a.odt",
       "import:encrypted"},
  };
  for (const PackageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string zip = make_zip(c.entries);
    // Only the outcome is compared here; the next test looks at the names and contents of the
    // parts.
    EXPECT_EQ(format_or_refusal(read_document(bytes_of(zip), c.file_name)), c.answer);
  }
}

TEST(ReadDocument, UnpacksTheKeptPartsByName) {
  using testing::kOdtMimetype;
  const std::string zip = make_zip({{"mimetype", kOdtMimetype},
                                    {"Pictures/", ""},
                                    {"Pictures/a.png", "\x89PNG"},
                                    {"content.xml", "\xEF\xBB\xBF<office/>"},
                                    {"caf\x82.xml", "<x/>"},
                                    {"Thumbnails/thumbnail.png", "png"},
                                    {"_rels/a.rels", "<r/>"},
                                    {"styles.XML", "<s/>"},
                                    {"folder.xml\\", ""}});
  const auto document = read_document(bytes_of(zip), "/home/w/Le Roman.odt");
  ASSERT_TRUE(document) << document.error().display();
  EXPECT_EQ(document->name, "Le Roman");
  // The mark is dropped, a code page 437 name is decoded, and names are compared as stored.
  const std::map<std::string, std::string> expected = {{"_rels/a.rels", "<r/>"},
                                                       {"café.xml", "<x/>"},
                                                       {"content.xml", "<office/>"},
                                                       {"mimetype", kOdtMimetype}};
  // Comparing the whole map also proves that nothing beyond the four expected parts was kept.
  EXPECT_EQ(document->parts, expected);
  // The parts appear sorted by name and not in archive order: _rels/a.rels was stored after
  // content.xml but is written first. The é stays as UTF-8 and is not escaped.
  EXPECT_EQ(imported_document_to_json(*document),
            "{\"format\":\"odt\",\"name\":\"Le Roman\",\"parts\":{\"_rels/a.rels\":\"<r/>\","
            "\"café.xml\":\"<x/>\",\"content.xml\":\"<office/>\",\"mimetype\":\"" +
                kOdtMimetype + "\"}}");
}

TEST(ReadDocument, KeptPartsHaveAnAllowanceEachAndTogether) {
  // A quarter must itself stay within kMaxPartBytes. Both limits give the same refusal, so
  // otherwise the last row would pass on the limit for one part and say nothing about the total.
  constexpr std::size_t kQuarter = kMaxPartsBytes / 4;
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::size_t>> part_sizes;
    std::string answer;
  };
  const Case cases[] = {
      {"one part at its limit", {{"word/document.xml", kMaxPartBytes}}, "docx"},
      {"one part a byte over", {{"word/document.xml", kMaxPartBytes + 1}}, "import:tooLarge"},
      // With the content types, the four quarters are the allowance and a little more.
      {"all parts over the total",
       {{"a.xml", kQuarter}, {"b.xml", kQuarter}, {"c.xml", kQuarter}, {"d.xml", kQuarter}},
       "import:tooLarge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<testing::ZipEntry> entries = {{"[Content_Types].xml", testing::kDocxContentTypes}};
    // Runs of spaces deflate to very little, so the archive stays small and it is the unpacked
    // size that is put to the test.
    for (const auto& [name, size] : c.part_sizes) entries.push_back({name, std::string(size, ' ')});
    const std::string zip = make_zip(entries);
    // The archive no longer needs the unpacked data, so its memory is released before the reader
    // makes its own copies.
    entries.clear();
    EXPECT_EQ(format_or_refusal(read_document(bytes_of(zip), "a.docx")), c.answer);
  }
}

TEST(ImportedDocumentJson, TextFormatsCarryTheTextAndNoParts) {
  EXPECT_EQ(imported_document_to_json({ImportFormat::Markdown, "", {}, "# \"A\"\n"}),
            R"({"format":"markdown","name":"","text":"# \"A\"\n"})");
  // The format decides which key is written, not what is filled: a DOCX without parts still has an
  // empty object, and its empty text is left out.
  EXPECT_EQ(imported_document_to_json({ImportFormat::Docx, "n", {}, ""}),
            R"({"format":"docx","name":"n","parts":{}})");
}

}  // namespace
}  // namespace tansel::imports
