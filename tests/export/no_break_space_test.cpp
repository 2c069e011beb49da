// The narrow no-break space and the no-break space hold their neighbours together on the laid-out
// page, in every language and style: no line of the PDF begins with ; : ! ? » or ends with «.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "pdf_support.h"

namespace tansel::exports::testing {
namespace {

using nlohmann::json;

// Paragraphs dense with French punctuation behind narrow no-break spaces, and dialogue lines
// whose dash holds to the first word with a no-break space, so that many fall at a line's end.
json punctuated(int count) {
  const char* sentences[] = {
      "Il ouvrit la porte\u202F; la nuit entrait déjà dans la chambre\u202F! ",
      "\u00AB\u202FQui vient\u202F?\u202F\u00BB demanda-t-elle, sans lever les yeux. ",
      "Elle répondit\u202F: \u00AB\u202Fpersonne, sinon le vent du soir\u202F\u00BB. ",
      "The caravan left\u202F; the salt was loaded\u202F! ",
      "\u00AB\u202FWho goes there\u202F?\u202F\u00BB the old driver called out\u202F: nobody. ",
  };
  json content = json::array();
  for (int p = 0; p < count; ++p) {
    std::string text;
    for (int s = 0; s < 14; ++s) text += sentences[(p + s * 3) % std::size(sentences)];
    text.pop_back();
    std::string type = p % 3 == 2 ? "dialogue" : "paragraph";
    content.push_back({{"type", type}, {"runs", {{{"text", text}}}}});
  }
  return content;
}

std::string trimmed(const std::string& line) {
  return std::regex_replace(line, std::regex("^(\\s|\u00A0|\u202F)+|(\\s|\u00A0|\u202F)+$"), "");
}

TEST(NoBreakSpaces, HoldInEveryLanguageAndStyle) {
  TempFolder folder;
  json content = punctuated(24);
  for (const char* language : {"fr", "en"}) {
    for (const char* style : {"book", "manuscript"}) {
      auto pdf = write_pdf_of(model_from(model_json(style, false, language, content)), folder);
      int lines = 0, guillemets = 0, dashes = 0;
      for (const std::string& page : page_texts(pdf, true)) {
        std::size_t start = 0;
        while (start < page.size()) {
          std::size_t end = page.find('\n', start);
          if (end == std::string::npos) end = page.size();
          std::string line = trimmed(page.substr(start, end - start));
          start = end + 1;
          if (line.empty()) continue;
          ++lines;
          guillemets += line.find("\u00AB") != std::string::npos;
          dashes += line.starts_with("\u2014");
          SCOPED_TRACE(std::string(language) + " " + style + ": " + line);
          EXPECT_FALSE(std::regex_search(line, std::regex("^([;:!?]|\u00BB)")));
          EXPECT_FALSE(line.ends_with("\u00AB"));
          EXPECT_FALSE(line.ends_with("\u2014"));
        }
      }
      EXPECT_GT(lines, 150) << language << " " << style;
      EXPECT_GT(guillemets, 40) << language << " " << style;
      EXPECT_GT(dashes, 5) << language << " " << style;
    }
  }
}

}  // namespace
}  // namespace tansel::exports::testing
