// Layout and PDF of a 100,000-word novel, its first preview and the re-layout after a
// one-paragraph change, each against shaping the same text with HarfBuzz alone in the same run.
// Targets: the whole PDF within 2x the bare shaping, the layout within 1.5x (wall time; the
// processor time is shown beside it); the re-layout under 10% of the first layout.
#include <hb.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "export/commands.h"
#include "export/layout/fonts.h"
#include "export/layout/paragraph_cache.h"
#include "export/typeset.h"

namespace {

using namespace tansel::exports;
using Clock = std::chrono::steady_clock;

constexpr int kWords = 100000;
constexpr int kRounds = 7;

// Sentences of ordinary word lengths from a fixed seed, about 110 words a paragraph.
ExportModel novel() {
  static const char* vocabulary[] = {
      "the",           "caravan",  "left",         "salt",     "before",
      "dawn",          "when",     "ground",       "was",      "still",
      "hard",          "and",      "camels",       "walked",   "without",
      "complaint",     "by",       "noon",         "light",    "had",
      "turned",        "whole",    "plain",        "into",     "single",
      "glittering",    "sheet",    "that",         "hurt",     "eyes",
      "nobody",        "spoke",    "of",           "well",     "they",
      "all",           "heard",    "it",           "dry",      "old",
      "drivers",       "who",      "remembered",   "year",     "locusts",
      "kept",          "their",    "counsel",      "water",    "skins",
      "close",         "in",       "evening",      "wind",     "rose",
      "out",           "east",     "unexpectedly", "carrying", "smell",
      "rain",          "from",     "somewhere",    "far",      "beyond",
      "mountains",     "children", "ran",          "between",  "tents",
      "shouting",      "weather",  "changing",     "at",       "last",
      "extraordinary", "a",        "to",           "her",      "his"};
  std::mt19937 random(20261215);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(vocabulary) - 1);
  std::uniform_int_distribution<int> sentence_length(6, 22);
  ExportModel model;
  model.format = 1;
  model.title = "The Salt Road";
  model.author = "Ada Marsh";
  model.language = "en";
  model.words = kWords;
  model.settings = {Style::Book,         true,           PageSize::A4, Face::Serif,
                    Paragraphs::English, Spacing::Normal};
  int words = 0;
  int chapter = 0;
  while (words < kWords) {
    // Parts of ten chapters of 3,500 words, scenes of about 600 words between scene breaks.
    if (words % 3500 < 110) {
      if (chapter % 10 == 0) {
        model.content.emplace_back(Heading{HeadingRole::Part, std::nullopt,
                                           "Part " + std::to_string(chapter / 10 + 1), ""});
      }
      model.content.emplace_back(
          Heading{HeadingRole::Chapter, std::nullopt, "Chapter " + std::to_string(++chapter), ""});
    } else if (words % 600 < 110) {
      model.content.emplace_back(SceneBreak{});
    }
    std::string text;
    for (int sentence = 0; sentence < 6 && words < kWords; ++sentence) {
      int length = sentence_length(random);
      for (int w = 0; w < length; ++w, ++words) {
        std::string word = vocabulary[pick(random)];
        if (w == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        text += word;
        text += w + 1 == length ? ". " : w % 7 == 6 ? ", " : " ";
      }
    }
    text.pop_back();
    Paragraph paragraph;
    paragraph.runs.push_back(Run{std::move(text), false, false});
    model.content.emplace_back(std::move(paragraph));
  }
  return model;
}

// Wall and processor time of one piece of work: the layout sets paragraphs on several threads,
// the baseline runs on one, so the processor time says what the threads cost.
struct Times {
  double wall = 0;
  double cpu = 0;
};

double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Times timed(const std::function<void()>& work) {
  auto start = Clock::now();
  double cpu = process_cpu_seconds();
  work();
  return {std::chrono::duration<double>(Clock::now() - start).count(), process_cpu_seconds() - cpu};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The medians of the work, of the baseline and of their ratio, the two measured by turns in
// each round and in the other order the next round, so that a change of the machine's load
// weighs on both alike.
struct Paired {
  Times work, baseline;
  double wall_ratio, cpu_ratio;
};

Paired paired(const std::function<void()>& work, const std::function<void()>& baseline,
              const std::function<void()>& before = {}) {
  std::vector<double> work_wall, work_cpu, base_wall, base_cpu, wall_ratios, cpu_ratios;
  for (int round = 0; round < kRounds; ++round) {
    Times measured, base;
    auto measure_work = [&] {
      if (before) before();
      measured = timed(work);
    };
    if (round % 2 == 0) {
      measure_work();
      base = timed(baseline);
    } else {
      base = timed(baseline);
      measure_work();
    }
    work_wall.push_back(measured.wall);
    work_cpu.push_back(measured.cpu);
    base_wall.push_back(base.wall);
    base_cpu.push_back(base.cpu);
    wall_ratios.push_back(measured.wall / base.wall);
    cpu_ratios.push_back(measured.cpu / base.cpu);
  }
  return {{median(work_wall), median(work_cpu)},
          {median(base_wall), median(base_cpu)},
          median(wall_ratios),
          median(cpu_ratios)};
}

// The bare baseline: every paragraph shaped once with the body face, nothing else.
void shape_only(const ExportModel& model, const tansel::exports::layout::Face& face) {
  hb_buffer_t* buffer = hb_buffer_create();
  for (const Block& block : model.content) {
    const auto* paragraph = std::get_if<Paragraph>(&block);
    if (paragraph == nullptr) continue;
    for (const Run& run : paragraph->runs) {
      hb_buffer_clear_contents(buffer);
      hb_buffer_add_utf8(buffer, run.text.data(), static_cast<int>(run.text.size()), 0, -1);
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(face.hb_font(), buffer, nullptr, 0);
    }
  }
  hb_buffer_destroy(buffer);
}

void clear_cache() {
  tansel::exports::layout::ParagraphCache::shared().evict(1);
}

void must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "export_bench: %s failed\n", what);
    std::exit(1);
  }
}

}  // namespace

int main() {
  ExportModel model = novel();
  const auto& book = tansel::exports::layout::FontBook::shared();
  const auto* face = book.select("Literata", false, false);
  must(face != nullptr, "finding Literata");
  must(compile_book(model).has_value(), "warming up");

  auto shaping = [&] { shape_only(model, *face); };
  std::size_t pages = 0;
  Paired pdf = paired(
      [&] {
        auto laid_out = compile_book(model);
        must(laid_out.has_value(), "the layout");
        pages = (*laid_out)->pages.size();
        must(export_pdf(**laid_out).has_value(), "the PDF");
      },
      shaping, clear_cache);
  auto kept = compile_book(model);
  must(kept.has_value(), "the layout");
  Paired writing = paired([&] { must(export_pdf(**kept).has_value(), "the PDF"); }, shaping);
  PreviewState state;
  Paired preview = paired(
      [&] {
        auto info = export_preview(state, model);
        must(info.has_value(), "the preview");
        must(export_page_svg(state, info->id, 0).has_value(), "the first page");
      },
      shaping, clear_cache);
  Paired first_layout =
      paired([&] { must(compile_book(model).has_value(), "the layout"); }, shaping, clear_cache);
  ExportModel changed = model;
  int round = 0;
  Paired relayout = paired(
      [&] { must(compile_book(changed).has_value(), "the re-layout"); }, shaping,
      [&] {
        // A warm cache, then one paragraph changed.
        clear_cache();
        must(compile_book(model).has_value(), "the layout");
        changed = model;
        auto& paragraph = std::get<Paragraph>(changed.content[changed.content.size() / 2]);
        paragraph.runs[0].text += " And then it rained, round " + std::to_string(++round) + ".";
      });

  auto row = [](const char* name, const Paired& measured, const char* target) {
    std::printf("  %-26s %7.1f ms wall %5.2fx, %7.1f ms CPU %5.2fx%s\n", name,
                measured.work.wall * 1e3, measured.wall_ratio, measured.work.cpu * 1e3,
                measured.cpu_ratio, target);
  };
  std::printf(
      "export_bench: %d words, %zu pages; medians of %d rounds, each against the baseline\n",
      kWords, pages, kRounds);
  std::printf("  %-26s %7.1f ms wall,        %7.1f ms CPU\n", "shaping alone (baseline)",
              first_layout.baseline.wall * 1e3, first_layout.baseline.cpu * 1e3);
  row("layout and PDF", pdf, "  (target <= 2x wall)");
  row("of which PDF writing", writing, "");
  row("first preview (+ page 1)", preview, "");
  row("first layout", first_layout, "  (target <= 1.5x wall)");
  row("re-layout, one paragraph", relayout, "");
  std::printf("  re-layout: %4.1f%% of the first layout (target < 10%%)\n",
              100 * relayout.work.wall / first_layout.work.wall);
  return 0;
}
