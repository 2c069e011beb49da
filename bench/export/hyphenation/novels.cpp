/*
 * Makes six novels, three kinds of text in French and in English, as export models with the same
 * word budget. A WordSource gives one word at a time, and BookWriter sets those words into runs,
 * paragraphs, scenes, chapters and parts until the budget is spent. The writer owns the random
 * engine and lends it to its sources, so every draw comes from one sequence: adding, dropping or
 * moving a draw changes all the text after it. Sources are held by reference and must outlive the
 * writer.
 */
#include "hyphenation/novels.h"

#include <unicode/uchar.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <span>

#include "core/utf8.h"
#include "export/novel.h"

namespace tansel::bench {

namespace {

using namespace tansel::exports;
using Random = std::mt19937;

std::size_t pick(Random& random, std::size_t count) {
  // Both bounds are inclusive, hence count - 1: a count of 6 gives 0 to 5. The count must be at
  // least 1, as 0 would wrap round to the largest size_t.
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
}

// An index drawn with the given weights.
std::size_t weighted(Random& random, std::span<const double> weights) {
  // The distribution scales the weights by their sum, so a table need not add up to 100; the
  // English lengths below add up to 99.8.
  return std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(random);
}

std::size_t letter_count(std::string_view word) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "été" counts 3 though it
  // takes 5 bytes. A hyphen counts as a letter too.
  for (unsigned char c : word) count += (c & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

class WordSource {
 public:
  virtual ~WordSource() = default;
  virtual std::string word(Random& random) = 0;
};

// Words of one to five syllables made of a language's onsets, vowels and codas, now and then
// joined into a compound with a hyphen.
class SyllableWords : public WordSource {
 public:
  explicit SyllableWords(bool french) : french_(french) {}

  std::string word(Random& random) override {
    // Index 0 stands for one syllable, hence the + 1 below: 68 words in 100 have one syllable and
    // 1 in 100 has five.
    static constexpr std::array<double, 5> kSyllables = {68, 20, 8, 3, 1};
    std::string made;
    std::size_t count = weighted(random, kSyllables) + 1;
    for (std::size_t s = 0; s < count; ++s) made += syllable(random, s + 1 == count);
    // The second half is a whole word made the same way, so it can gain a hyphen of its own.
    // BookWriter still counts the compound as one word.
    if (pick(random, 150) == 0) made += "-" + word(random);
    return made;
  }

 private:
  std::string syllable(Random& random, bool last) {
    static const std::vector<std::string> kFrenchOnsets = {
        "",  "b",  "c",  "d",  "f",  "g",  "j",  "l",  "m",  "n",  "p",  "r",  "s",  "t",
        "v", "ch", "br", "cr", "dr", "fr", "gr", "pr", "tr", "bl", "cl", "fl", "pl", "qu"};
    static const std::vector<std::string> kFrenchVowels = {
        "a", "e", "i", "o", "u", "é", "è", "ou", "ai", "eau", "an", "en", "on", "in", "oi", "ie"};
    // The repeated empty strings are weights: 4 of the 11 French codas leave the syllable open,
    // against 3 of the 14 English ones.
    static const std::vector<std::string> kFrenchCodas = {"",  "",  "",  "",  "n", "r",
                                                          "s", "l", "t", "x", "nt"};
    static const std::vector<std::string> kEnglishOnsets = {
        "",  "b", "c", "d", "f",  "g",  "h",  "j",  "k",  "l",  "m",  "n",  "p",  "r",  "s",
        "t", "v", "w", "y", "th", "sh", "ch", "st", "tr", "br", "cr", "gr", "pl", "wh", "str"};
    static const std::vector<std::string> kEnglishVowels = {
        "a", "e", "i", "o", "u", "ee", "ea", "oo", "ou", "ai", "ay", "ow", "y"};
    static const std::vector<std::string> kEnglishCodas = {"",  "",  "",   "n",  "r",  "s",  "t",
                                                           "d", "l", "ng", "ck", "st", "nd", "rt"};
    const auto& onsets = french_ ? kFrenchOnsets : kEnglishOnsets;
    const auto& vowels = french_ ? kFrenchVowels : kEnglishVowels;
    const auto& codas = french_ ? kFrenchCodas : kEnglishCodas;
    std::string made = onsets[pick(random, onsets.size())] + vowels[pick(random, vowels.size())];
    // The last syllable always draws a coda, which may be the empty one; an earlier syllable draws
    // one only 1 time in 6.
    if (last || pick(random, 6) == 0) made += codas[pick(random, codas.size())];
    return made;
  }

  bool french_;
};

// Words of a spelling dictionary (one word a line, flags after a slash), drawn at the word
// lengths of running prose: a length first, then a word of that many letters.
class DictionaryWords : public WordSource {
 public:
  DictionaryWords(const std::string& path, bool french) : french_(french) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);  // the word count
    while (std::getline(file, line)) {
      // Without a slash, space or tab the search gives npos and the whole line is kept; "chat/S"
      // becomes "chat".
      std::string entry = line.substr(0, line.find_first_of("/ \t"));
      // A length gets its key only together with its first word, so no list in the map is empty
      // and word() can pick from any it finds.
      if (is_plain_word(entry)) by_length_[letter_count(entry)].push_back(entry);
    }
  }

  // True for a file that cannot be opened as well as for one with no usable entry. Ask before
  // calling word(), whose loop would never end on an empty map.
  bool empty() const { return by_length_.empty(); }

  std::string word(Random& random) override {
    // Shares of words of 1 to 15 letters in English and French novels.
    static constexpr std::array<double, 15> kEnglish = {3.5, 17,  20,  16,  11,  8.5, 7.5, 5.5,
                                                        4,   2.8, 1.8, 1.1, 0.6, 0.3, 0.2};
    static constexpr std::array<double, 15> kFrench = {4,   19, 13,  12,  11,  9,   8.5, 7,
                                                       5.5, 4,  2.8, 1.8, 1.2, 0.7, 0.5};
    // A length the dictionary has no words for is drawn again, which shares its weight among the
    // lengths present in proportion. Words longer than 15 letters are loaded but never drawn.
    for (;;) {
      std::size_t length = weighted(random, french_ ? kFrench : kEnglish) + 1;
      auto found = by_length_.find(length);
      if (found != by_length_.end()) return found->second[pick(random, found->second.size())];
    }
  }

 private:
  // Lower-case Latin letters, with hyphens inside compounds: no names, abbreviations, numbers
  // or symbols.
  static bool is_plain_word(const std::string& entry) {
    if (entry.empty() || entry.front() == '-' || entry.back() == '-') return false;
    for (char32_t c : tansel::decode_utf8_lossy(entry)) {
      auto letter = static_cast<UChar32>(c);
      // Code points below U+0250 take in é and œ; the letter tests then turn away capitals, digits
      // and apostrophes, so "Paris" is left out.
      bool latin = c < 0x250;
      if (c != U'-' && !(latin && u_isalpha(letter) && u_islower(letter))) return false;
    }
    return true;
  }

  bool french_;
  std::map<std::size_t, std::vector<std::string>> by_length_;
};

std::string capitalised(std::string word) {
  // Only a to z are changed, by the ASCII distance of 32. A word starting with "é" stays as it is,
  // since its first byte lies outside that range.
  if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
  return word;
}

// Parts of five chapters, chapters of three scenes (the second after a scene break, the third
// under a scene title), paragraphs of 20 to 180 words with dialogue between them, italic
// phrases, and now and then a paragraph in the other language.
class BookWriter {
 public:
  BookWriter(WordSource& main, WordSource& other, bool french, int words, unsigned seed)
      : main_(main), other_(other), french_(french), words_(words), random_(seed) {}

  ExportModel write(std::string title) {
    ExportModel model;
    model.format = 1;
    model.title = std::move(title);
    model.author = "Ada Marsh";
    model.language = french_ ? "fr" : "en";
    model.words = static_cast<std::uint64_t>(words_);
    model.settings = {Style::Book,
                      true,
                      PageSize::A4,
                      Face::Serif,
                      french_ ? Paragraphs::French : Paragraphs::English,
                      Spacing::Normal};
    int chapter = 0;
    // Each nested loop checks the budget again and headings do not count towards it, so the book
    // stops at the exact word and every heading or scene break is followed by some text.
    for (int part = 1; written_ < words_; ++part) {
      heading(model, HeadingRole::Part, (french_ ? "Partie " : "Part ") + std::to_string(part), "");
      for (int c = 0; c < 5 && written_ < words_; ++c) {
        // Chapters are numbered through the whole book while c restarts in each part: the second
        // part holds chapters 6 to 10, of which 6, 8 and 10 get a title.
        ++chapter;
        heading(model, HeadingRole::Chapter,
                (french_ ? "Chapitre " : "Chapter ") + std::to_string(chapter),
                c % 2 == 0 ? capitalised(main_.word(random_)) : "");
        for (int scene = 0; scene < 3 && written_ < words_; ++scene) {
          if (scene == 1) model.content.emplace_back(SceneBreak{});
          if (scene == 2) heading(model, HeadingRole::Scene, "", capitalised(main_.word(random_)));
          int paragraphs = 5 + static_cast<int>(pick(random_, 5));
          for (int p = 0; p < paragraphs && written_ < words_; ++p) paragraph(model);
        }
      }
    }
    return model;
  }

 private:
  void heading(ExportModel& model, HeadingRole role, std::string label, std::string title) {
    model.content.emplace_back(Heading{role, std::nullopt, std::move(label), std::move(title)});
  }

  void paragraph(ExportModel& model) {
    // A quarter of the blocks are dialogue. The second draw is made only for the rest, so 7.5% are
    // in the other language and 67.5% are ordinary paragraphs.
    if (pick(random_, 4) == 0) {
      model.content.emplace_back(Dialogue{runs(1 + static_cast<int>(pick(random_, 2)), main_)});
    } else if (pick(random_, 10) == 0) {
      // A letter or a song in the other language, often set in italics.
      auto quoted = runs(2 + static_cast<int>(pick(random_, 3)), other_, !french_);
      if (pick(random_, 2) == 0) {
        for (Run& run : quoted) run.italic = true;
      }
      model.content.emplace_back(Paragraph{std::move(quoted)});
    } else {
      model.content.emplace_back(Paragraph{runs(1 + static_cast<int>(pick(random_, 9)), main_)});
    }
  }

  // Sentences of 5 to 24 words, with commas, now and then a quotation and an italic phrase.
  std::vector<Run> runs(int sentences, WordSource& source, std::optional<bool> french = {}) {
    bool in_french = french.value_or(french_);
    std::vector<Run> out{Run{}};
    // A function and not a stored reference, because start_run can append a run, which changes the
    // last element and may move the vector's storage.
    auto text = [&]() -> std::string& { return out.back().text; };
    // Reuses a last run that is still empty, so an italic phrase on the very first word leaves no
    // empty run before it.
    auto start_run = [&](bool italic) {
      if (out.back().text.empty()) {
        out.back().italic = italic;
      } else {
        out.push_back(Run{"", italic, false});
      }
    };
    for (int s = 0; s < sentences && written_ < words_; ++s) {
      int length = 5 + static_cast<int>(pick(random_, 20));
      bool quoted = pick(random_, 6) == 0;
      // -1 matches no word index, so the sentence starts no italic phrase. With a start at 3 and a
      // draw of 2 below, italic_to is 6 and words 3, 4 and 5 are italic.
      int italic_from = pick(random_, 5) == 0 ? static_cast<int>(pick(random_, length)) : -1;
      int italic_to = italic_from + 1 + static_cast<int>(pick(random_, 4));
      for (int w = 0; w < length && written_ < words_; ++w, ++written_) {
        // The space stays in the run before an italic phrase and after it.
        if (s > 0 || w > 0) text() += ' ';
        if (w == italic_from) start_run(true);
        if (w == italic_to) start_run(false);
        std::string next = source.word(random_);
        if (w == 0) next = capitalised(next);
        // The quotation opens at the middle word, word 5 of 11, after any change of run, so the
        // mark takes the style of the word it precedes. French puts a narrow no-break space inside
        // the marks.
        if (quoted && w == length / 2) text() += in_french ? "«\u202F" : "\u201C";
        text() += next;
        // A mark follows every eighth word but never the last, which gets the sentence end
        // instead: 16 words have one mark, after the eighth.
        if (w % 8 == 7 && w + 1 < length) {
          text() += in_french && pick(random_, 3) == 0 ? "\u202F;" : ",";
        }
      }
      if (quoted) text() += in_french ? "\u202F»" : "\u201D";
      static const char* kFrenchEnds[] = {".", ".", ".", ".", "\u202F!", "\u202F?", "\u202F:"};
      static const char* kEnglishEnds[] = {".", ".", ".", ".", "!", "?", ":"};
      // Both tables must keep seven entries to match the draw; four of the seven are full stops.
      text() += (in_french ? kFrenchEnds : kEnglishEnds)[pick(random_, 7)];
    }
    if (out.back().text.empty() && out.size() > 1) out.pop_back();
    return out;
  }

  WordSource& main_;
  WordSource& other_;
  bool french_;
  int words_;
  // Never reset, so a writer makes one book: a second write() would find the budget spent and
  // return no content.
  int written_ = 0;
  Random random_;
};

}  // namespace

std::vector<BenchText> bench_texts(int words) {
  std::vector<BenchText> texts;
  for (const char* language : {"fr", "en"}) {
    texts.push_back({"fixture", language, exports::testing::novel(language, words)});
  }
  // Named variables, because each writer keeps references to both sources; the pair is swapped
  // between the French and the English book.
  SyllableWords french_syllables(true), english_syllables(false);
  texts.push_back({"syllables", "fr",
                   BookWriter(french_syllables, english_syllables, true, words, 7)
                       .write("Les Quatre Saisons")});
  texts.push_back(
      {"syllables", "en",
       BookWriter(english_syllables, french_syllables, false, words, 8).write("The Four Seasons")});
  DictionaryWords french_words("/usr/share/hunspell/fr.dic", true);
  DictionaryWords english_words("/usr/share/hunspell/en_US.dic", false);
  // One missing list gives up the whole set, the four texts already made included, so the caller
  // can take an empty result as failure.
  if (french_words.empty() || english_words.empty()) {
    std::fprintf(stderr, "the hunspell-fr and hunspell-en-us word lists are missing\n");
    return {};
  }
  texts.push_back({"dictionary", "fr",
                   BookWriter(french_words, english_words, true, words, 9).write("Le Lexique")});
  texts.push_back({"dictionary", "en",
                   BookWriter(english_words, french_words, false, words, 10).write("The Lexicon")});
  return texts;
}

}  // namespace tansel::bench
