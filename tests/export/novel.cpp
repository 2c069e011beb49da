/*
 * Generates a long, made-up novel in French or English as an export model, for tests that need a
 * whole book. A writer object builds parts, chapters and scenes and fills them with random
 * sentences until the requested number of words is reached. One running count links the structure
 * to the sentences, and both stop on it. The random source starts from a fixed seed for each book,
 * so the same arguments give the same text on the same standard library. The word lists are
 * constructed at program start, so a book must not be requested from another source file's static
 * initialiser.
 */
#include "novel.h"

#include <random>
#include <vector>

namespace tansel::exports::testing {

namespace {

// Short words make about half of running text, as in real prose; long ones are rarer than
// words of middle length.
const std::vector<std::string> kEnglishShort = {
    "the",  "and",  "of",  "to",   "a",    "in",   "was", "he", "she", "it",
    "that", "his",  "her", "they", "had",  "with", "for", "on", "at",  "not",
    "but",  "from", "by",  "as",   "were", "all",  "one", "so", "up",  "out",
    "then", "them", "we",  "you",  "I",    "him",  "is",  "be", "or",  "an"};
// Like the English list, this one holds each word once, so every entry is equally likely when the
// list is drawn from.
const std::vector<std::string> kFrenchShort = {
    "le",   "la",   "les", "de",   "des", "et",   "un",   "une",  "il",  "elle",
    "ils",  "à",    "au",  "dans", "sur", "pour", "par",  "qui",  "que", "ne",
    "pas",  "son",  "sa",  "ses",  "en",  "se",   "du",   "on",   "y",   "mais",
    "nous", "vous", "je",  "lui",  "est", "ce",   "plus", "tout", "si",  "ou"};

// These words are about five to eight letters long. They fill the middle share of the draws,
// between the short words and the mixed vocabulary.
const std::vector<std::string> kEnglishMedium = {
    "house",   "road",    "night",    "people",  "little",  "looked",  "never",   "again",
    "under",   "began",   "large",    "hands",   "heart",   "round",   "small",   "young",
    "going",   "stood",   "place",    "white",   "black",   "horse",   "table",   "mouth",
    "voice",   "every",   "fields",   "river",   "along",   "among",   "reached", "father",
    "sister",  "letter",  "chair",    "dress",   "field",   "paper",   "stone",   "spring",
    "summer",  "winter",  "yellow",   "quiet",   "listen",  "follow",  "opened",  "closed",
    "across",  "though",  "enough",   "almost",  "himself", "herself", "perhaps", "towards",
    "against", "moment",  "village",  "morning", "fingers", "shadow",  "promise", "travel",
    "bright",  "narrow",  "gentle",   "slowly",  "laughed", "smiled",  "waited",  "walked",
    "carried", "trouble", "stranger", "sudden"};
// Repeated entries act as weights: a draw from this list is three times as likely to give "the" as
// "caravan". The long words that offer several hyphenation points are here, so changing the list
// changes how often lines end in a hyphen. Its order matters too, because headings take their
// titles by index.
const std::vector<std::string> kEnglish = {"the",
                                           "the",
                                           "the",
                                           "and",
                                           "and",
                                           "of",
                                           "of",
                                           "to",
                                           "to",
                                           "a",
                                           "a",
                                           "in",
                                           "in",
                                           "was",
                                           "was",
                                           "he",
                                           "she",
                                           "it",
                                           "that",
                                           "his",
                                           "her",
                                           "they",
                                           "had",
                                           "with",
                                           "for",
                                           "on",
                                           "at",
                                           "not",
                                           "but",
                                           "from",
                                           "by",
                                           "as",
                                           "were",
                                           "all",
                                           "one",
                                           "would",
                                           "there",
                                           "their",
                                           "what",
                                           "so",
                                           "up",
                                           "out",
                                           "into",
                                           "than",
                                           "then",
                                           "them",
                                           "could",
                                           "only",
                                           "over",
                                           "after",
                                           "before",
                                           "caravan",
                                           "salt",
                                           "dawn",
                                           "ground",
                                           "camels",
                                           "walked",
                                           "without",
                                           "complaint",
                                           "noon",
                                           "light",
                                           "turned",
                                           "whole",
                                           "plain",
                                           "single",
                                           "glittering",
                                           "sheet",
                                           "hurt",
                                           "eyes",
                                           "nobody",
                                           "spoke",
                                           "well",
                                           "heard",
                                           "remembered",
                                           "drivers",
                                           "locusts",
                                           "counsel",
                                           "water",
                                           "evening",
                                           "wind",
                                           "unexpectedly",
                                           "carrying",
                                           "somewhere",
                                           "mountains",
                                           "children",
                                           "between",
                                           "shouting",
                                           "weather",
                                           "changing",
                                           "extraordinary",
                                           "understanding",
                                           "responsibility",
                                           "nevertheless",
                                           "conversation",
                                           "particularly",
                                           "disappointment",
                                           "imagination",
                                           "circumstances",
                                           "immediately",
                                           "uncomfortable",
                                           "afternoon",
                                           "remarkable",
                                           "mother",
                                           "brother",
                                           "window",
                                           "kitchen",
                                           "garden",
                                           "silence",
                                           "morning",
                                           "thought",
                                           "believed",
                                           "whispered",
                                           "answered",
                                           "remembering",
                                           "everything",
                                           "something",
                                           "nothing",
                                           "beautiful",
                                           "unquestionably",
                                           "determination",
                                           "independently",
                                           "photographs",
                                           "neighbourhood",
                                           "intelligence",
                                           "embarrassment",
                                           "anniversary",
                                           "questioning",
                                           "considerable",
                                           "recognition",
                                           "temperature",
                                           "possibility",
                                           "travelled",
                                           "lantern"};

// Some entries, such as "peut-être", carry a hyphen of their own. They are drawn and counted as
// one word.
const std::vector<std::string> kFrenchMedium = {
    "maison",    "route",    "nuit",    "gens",     "petit",     "regarda", "jamais",   "encore",
    "sous",      "grand",    "mains",   "cœur",     "rond",      "jeune",   "allait",   "place",
    "blanc",     "noir",     "cheval",  "table",    "bouche",    "voix",    "chaque",   "champs",
    "rivière",   "père",     "sœur",    "lettre",   "chaise",    "robe",    "papier",   "pierre",
    "printemps", "été",      "hiver",   "jaune",    "calme",     "écouter", "suivre",   "ouvrit",
    "ferma",     "assez",    "presque", "lui-même", "peut-être", "vers",    "contre",   "moment",
    "village",   "doigts",   "ombre",   "promesse", "voyage",    "clair",   "étroit",   "doux",
    "lentement", "rit",      "sourit",  "attendit", "porta",     "ennui",   "étranger", "soudain",
    "longtemps", "toujours", "chemin",  "fleuve",   "ciel",      "terre",   "visage",   "regard",
    "porte",     "chambre",  "femme",   "homme"};
// Common words are repeated here as weights as well, and the front of the list again supplies
// titles: index 1 is "le" and index 3 is "la". Some entries begin with an accented letter, which
// matters where a sentence's first letter is raised.
const std::vector<std::string> kFrench = {"le",
                                          "le",
                                          "la",
                                          "la",
                                          "les",
                                          "les",
                                          "de",
                                          "de",
                                          "des",
                                          "et",
                                          "et",
                                          "un",
                                          "une",
                                          "il",
                                          "elle",
                                          "ils",
                                          "à",
                                          "au",
                                          "dans",
                                          "sur",
                                          "pour",
                                          "par",
                                          "avec",
                                          "sans",
                                          "qui",
                                          "que",
                                          "ne",
                                          "pas",
                                          "plus",
                                          "son",
                                          "sa",
                                          "ses",
                                          "leur",
                                          "était",
                                          "avait",
                                          "fut",
                                          "comme",
                                          "mais",
                                          "tout",
                                          "caravane",
                                          "salines",
                                          "aube",
                                          "sol",
                                          "chameaux",
                                          "marchaient",
                                          "plaine",
                                          "lumière",
                                          "midi",
                                          "nappe",
                                          "étincelante",
                                          "yeux",
                                          "personne",
                                          "puits",
                                          "entendu",
                                          "chameliers",
                                          "souvenaient",
                                          "sauterelles",
                                          "pensées",
                                          "outres",
                                          "soir",
                                          "vent",
                                          "inopinément",
                                          "pluie",
                                          "contrée",
                                          "lointaine",
                                          "montagnes",
                                          "enfants",
                                          "tentes",
                                          "criant",
                                          "temps",
                                          "changeait",
                                          "enfin",
                                          "extraordinairement",
                                          "malheureusement",
                                          "incontestablement",
                                          "responsabilité",
                                          "conversation",
                                          "particulièrement",
                                          "déception",
                                          "imagination",
                                          "circonstances",
                                          "immédiatement",
                                          "inconfortable",
                                          "après-midi",
                                          "remarquable",
                                          "mère",
                                          "frère",
                                          "fenêtre",
                                          "cuisine",
                                          "jardin",
                                          "silence",
                                          "matin",
                                          "pensée",
                                          "croyait",
                                          "murmura",
                                          "répondit",
                                          "souvenirs",
                                          "quelque",
                                          "chose",
                                          "rien",
                                          "magnifique",
                                          "détermination",
                                          "indépendamment",
                                          "photographies",
                                          "voisinage",
                                          "intelligence",
                                          "embarras",
                                          "anniversaire",
                                          "interrogations",
                                          "considérable",
                                          "reconnaissance",
                                          "température",
                                          "possibilité",
                                          "voyageait",
                                          "lanterne",
                                          "compagnons",
                                          "habituellement",
                                          "recommencer",
                                          "invraisemblable",
                                          "méticuleusement"};

// Writes one book and is then spent. The word count and the random source both move on as text is
// made, so a second write() would find the count already reached and return a model without
// content. Every draw comes from the one random source in a fixed order, so adding, removing or
// moving a draw changes all the text after it, and with it the figures measured on the laid-out
// book.
class Writer {
 public:
  // Any language but "fr" gives an English book. The lists are chosen by french_, which is ready
  // in time because it is declared before them: members are initialised in the order of their
  // declaration, not in the order written here.
  Writer(const std::string& language, int words)
      : french_(language == "fr"),
        words_(words),
        short_words_(french_ ? kFrenchShort : kEnglishShort),
        medium_words_(french_ ? kFrenchMedium : kEnglishMedium),
        vocabulary_(french_ ? kFrench : kEnglish) {}

  // Every level of the loops tests the word count again, and only sentences() raises it. A part,
  // chapter or scene heading, or a scene break, is therefore added only while words are still due,
  // and at least one paragraph follows it. A request for zero words gives the title and settings
  // with no content.
  ExportModel write() {
    ExportModel model;
    model.format = 1;
    model.title = french_ ? "La Route du sel" : "The Salt Road";
    model.author = "Ada Marsh";
    model.language = french_ ? "fr" : "en";
    // This is the requested count, which the body text meets exactly for a positive request. Words
    // in headings are not part of it.
    model.words = static_cast<std::uint64_t>(words_);
    model.settings = {Style::Book,         true,           PageSize::A4, Face::Serif,
                      Paragraphs::English, Spacing::Normal};
    // About 5 parts of 6 chapters, each of 3 scenes of 6 paragraphs of 110 words.
    int part = 0;
    // Chapters are numbered through the whole book and don't start again with each part: part 2
    // opens with chapter 7.
    std::size_t chapter = 0;
    // A sentence averages 14 words, so a scene of four paragraphs and two dialogue lines has about
    // 4 * 70 + 2 * 14 = 308, and a part of 18 scenes about 5,500. A book of 100,000 words thus
    // runs to about 18 parts.
    while (written_ < words_) {
      heading(model, HeadingRole::Part, (french_ ? "Partie " : "Part ") + std::to_string(++part),
              "");
      for (int c = 0; c < 6 && written_ < words_; ++c) {
        ++chapter;
        // Every other chapter has a title, so that headings with and without one both occur. With
        // six chapters to a part these are the odd-numbered ones: chapter 1 takes entry 1, "the"
        // or "le", and chapter 3 takes entry 3, "and" or "la". The remainder keeps the index
        // inside the list however many chapters there are.
        std::string title = c % 2 == 0 ? vocabulary_[chapter % vocabulary_.size()] : "";
        heading(model, HeadingRole::Chapter,
                (french_ ? "Chapitre " : "Chapter ") + std::to_string(chapter), title);
        for (int scene = 0; scene < 3 && written_ < words_; ++scene) {
          // The three scenes of a chapter start in three ways: the first directly under the
          // chapter heading, the second after a scene break, the third under a heading of its own.
          if (scene == 1) model.content.emplace_back(SceneBreak{});
          // The index is the constant 2 here, so all scene headings in a book share one title,
          // "the" in English and "la" in French.
          if (scene == 2) heading(model, HeadingRole::Scene, "", vocabulary_[scene]);
          for (int p = 0; p < 6 && written_ < words_; ++p) {
            // Paragraphs 2 and 5 of the six are dialogue, so each full scene has two dialogue
            // lines, each following two ordinary paragraphs.
            if (p % 3 == 2) {
              // The text carries no opening dash, since the block's kind already marks it as
              // dialogue.
              model.content.emplace_back(Dialogue{{Run{sentences(1), false, false}}});
            } else {
              // Five sentences of 6 to 22 words make 30 to 110 words, unless the book's count is
              // reached first.
              model.content.emplace_back(Paragraph{{Run{sentences(5), false, false}}});
            }
          }
        }
      }
    }
    return model;
  }

 private:
  // Either text may be empty: parts pass only a label, scenes only a title, and chapters a label
  // with or without a title. Both are taken by value and moved into the block.
  void heading(ExportModel& model, HeadingRole role, std::string label, std::string title) {
    model.content.emplace_back(Heading{role, std::nullopt, std::move(label), std::move(title)});
  }

  // Takes two draws, the first to choose a list and the second to choose a word from it. The
  // number of draws is the same in both languages, so the French and English books have the same
  // sentence lengths, quotations and paragraph structure although their words differ.
  std::string word() {
    std::size_t share = pick_(random_) % 100;
    // Shares 0 to 54 take a short word, 55 to 78 one of middle length and 79 to 99 one from the
    // mixed vocabulary, which is 55, 24 and 21 in a hundred. As the vocabulary also repeats common
    // short words, the short ones' real share is above 55.
    const std::vector<std::string>& list = share < 55   ? short_words_
                                           : share < 79 ? medium_words_
                                                        : vocabulary_;
    return list[pick_(random_) % list.size()];
  }

  // Sentences of 6 to 22 words, with commas, now and then a quotation in guillemets and French
  // or English closing punctuation.
  std::string sentences(int count) {
    // The text of all the sentences gathers in one string, so the test for an empty string below
    // puts a space between sentences as well as between words, and none at the start of the
    // paragraph.
    std::string text;
    // The count is tested here as well as in the word loop, so that no new sentence starts once
    // the book is full.
    for (int s = 0; s < count && written_ < words_; ++s) {
      // The remainder is 0 to 16, which gives the 6 to 22 words.
      int length = 6 + static_cast<int>(pick_(random_) % 17);
      // About one sentence in five holds a quotation. The draw is made for every sentence, quoted
      // or not, which keeps the order of draws the same.
      bool quoted = pick_(random_) % 5 == 0;
      // The book's count rises with each word, not with each sentence, so the last sentence may be
      // cut short and the total doesn't overshoot the request.
      for (int w = 0; w < length && written_ < words_; ++w, ++written_) {
        std::string next = word();
        // The cast is needed because toupper is undefined for negative values, which the bytes of
        // accented letters have where char is signed. Only the first byte is changed: "le" becomes
        // "Le", while in the default C locale a word such as "été", whose first letter takes two
        // bytes in UTF-8, stays as it is.
        if (w == 0) next[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(next[0])));
        if (!text.empty()) text += ' ';
        // The quotation opens at the middle word and runs to the sentence's end: in a sentence of
        // 6 words it starts before the fourth, in one of 22 before the twelfth.
        if (quoted && w == length / 2) text += french_ ? "« " : "\u201C";
        text += next;
        // A mark follows the 7th, 14th and 21st words, but not the sentence's last word, which
        // gets closing punctuation instead. In French the 7th and 21st (w = 6 and 20) take a
        // semicolon and the 14th (w = 13) a comma; English has commas throughout. A sentence of
        // exactly 7 words has none.
        if (w % 7 == 6 && w + 1 < length) text += french_ && w % 2 == 0 ? " ;" : ",";
      }
      // The closing sign comes before the end punctuation, so the full stop or question mark
      // stands outside the quotation.
      if (quoted) text += french_ ? " »" : "\u201D";
      // The full stop is listed three times so that half the sentences end with it. Both arrays
      // must keep six entries, the number that the draw below is reduced to.
      static const char* kFrenchEnds[] = {".", ".", ".", " !", " ?", " :"};
      static const char* kEnglishEnds[] = {".", ".", ".", "!", "?", ":"};
      text += (french_ ? kFrenchEnds : kEnglishEnds)[pick_(random_) % 6];
    }
    return text;
  }

  bool french_;
  int words_;
  // Words of body text written so far in the whole book, raised only in sentences() and read by
  // every loop that adds content.
  int written_ = 0;
  // The three lists are references to the constants above, so building a writer copies no words.
  const std::vector<std::string>& short_words_;
  const std::vector<std::string>& medium_words_;
  const std::vector<std::string>& vocabulary_;
  // The fixed seed makes runs repeatable. The engine's sequence is set by the C++ standard but the
  // distribution's method is not, so another standard library may produce a different book.
  std::mt19937 random_{20261215};
  // One wide range serves every draw, and each use takes a remainder of it. The range is so much
  // larger than any divisor used here that the unevenness this brings is negligible.
  std::uniform_int_distribution<std::size_t> pick_{0, 1u << 20};
};

}  // namespace

// Each call builds a new writer, so the count and the random source start afresh and earlier calls
// have no effect on the book.
ExportModel novel(const std::string& language, int words) {
  return Writer(language, words).write();
}

}  // namespace tansel::exports::testing
