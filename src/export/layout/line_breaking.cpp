#include "export/layout/line_breaking.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tansel::exports::layout {

namespace {

// TeX's weights: \linepenalty, \adjdemerits; \doublehyphendemerits and \finalhyphendemerits
// in TeX's proportion to the hyphen's own cost: a second hyphen in a row costs as much again,
// a hyphen before the paragraph's last line half as much.
constexpr double kLinePenalty = 10;
constexpr double kFitnessDemerits = 10000;
constexpr double kDoubleHyphenDemerits = kHyphenPenalty * kHyphenPenalty;
constexpr double kFinalHyphenDemerits = kDoubleHyphenDemerits / 2;
constexpr double kOverfullDemerits = 1e8;
// More hyphenated lines in a row than this only when the paragraph cannot be set otherwise.
constexpr int kMaxHyphenRun = 2;

struct Totals {
  double width = 0, stretch = 0, shrink = 0;
};

struct Node {
  std::size_t position;  // the break's item; 0 with `start` for the paragraph's start
  std::size_t line;
  int fitness;
  Totals totals;  // sums up to the first item of the next line
  double demerits;
  int previous;    // index into the node arena, -1 for the start
  int hyphen_run;  // hyphenated lines in a row that end at this break
};

bool is_legal_break(std::span<const Item> items, std::size_t i) {
  const Item& item = items[i];
  if (item.kind == ItemKind::Penalty) {
    return item.penalty < kInfinitePenalty;
  }
  return item.kind == ItemKind::Glue && i > 0 && items[i - 1].kind == ItemKind::Box;
}

bool is_hyphenation_point(const Item& item) {
  return item.kind == ItemKind::Penalty && item.flagged && item.width > 0 &&
         item.penalty > -kInfinitePenalty;
}

int fitness_class(double ratio) {
  if (ratio < -0.5) return 0;
  if (ratio <= 0.5) return 1;
  if (ratio <= 1) return 2;
  return 3;
}

class OptimalBreaker {
 public:
  OptimalBreaker(std::span<const Item> items, double line_width)
      : items_(items), width_(line_width) {
    sums_.resize(items.size() + 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
      sums_[i + 1] = sums_[i];
      if (items[i].kind != ItemKind::Penalty) {
        sums_[i + 1].width += items[i].width;
      }
      if (items[i].kind == ItemKind::Glue) {
        sums_[i + 1].stretch += items[i].stretch;
        sums_[i + 1].shrink += items[i].shrink;
      }
    }
  }

  // Empty when no set of breaks keeps every line within `max_ratio`.
  std::vector<std::size_t> run(const BreakPass& pass) {
    nodes_.clear();
    active_.clear();
    nodes_.push_back({0, 0, 1, {}, 0, -1, 0});
    active_.push_back(0);
    for (std::size_t b = 0; b < items_.size() && !active_.empty(); ++b) {
      if (!is_legal_break(items_, b)) continue;
      if (!pass.allow_hyphens && is_hyphenation_point(items_[b])) continue;
      consider(b, pass);
    }
    int best = -1;
    for (int node : active_) {
      if (nodes_[node].position == items_.size() - 1 &&
          (best < 0 || nodes_[node].demerits < nodes_[best].demerits)) {
        best = node;
      }
    }
    std::vector<std::size_t> breaks;
    for (int node = best; node > 0; node = nodes_[node].previous) {
      breaks.push_back(nodes_[node].position);
    }
    std::reverse(breaks.begin(), breaks.end());
    return breaks;
  }

 private:
  // The line from the break `node` to the break at `b`: its adjustment ratio.
  double ratio(const Node& node, std::size_t b) const {
    double natural = sums_[b].width - node.totals.width;
    if (items_[b].kind == ItemKind::Penalty) natural += items_[b].width;
    if (natural < width_) {
      double stretch = sums_[b].stretch - node.totals.stretch;
      return stretch > 0 ? (width_ - natural) / stretch : std::numeric_limits<double>::infinity();
    }
    if (natural > width_) {
      double shrink = sums_[b].shrink - node.totals.shrink;
      return shrink > 0 ? (width_ - natural) / shrink : -std::numeric_limits<double>::infinity();
    }
    return 0;
  }

  Totals totals_after(std::size_t b) const {
    std::size_t start = line_start_after(items_, b);
    return sums_[start];
  }

  void consider(std::size_t b, const BreakPass& pass) {
    const Item& item = items_[b];
    bool forced = item.kind == ItemKind::Penalty && item.penalty <= -kInfinitePenalty;
    bool flagged = item.kind == ItemKind::Penalty && item.flagged;
    struct Candidate {
      int node = -1;
      double demerits = std::numeric_limits<double>::infinity();
    };
    // The best way to reach this break for each fitness class and length of the hyphen run.
    Candidate best[4][kMaxHyphenRun + 1];
    int overfull_from = -1;
    std::vector<int>& kept = kept_;
    kept.clear();
    for (int index : active_) {
      const Node& node = nodes_[index];
      double r = ratio(node, b);
      bool deactivate = r < -1 || forced;
      if (!deactivate) kept.push_back(index);
      if (r < -1 && overfull_from < 0) overfull_from = index;
      if (r < -1 || r > pass.max_ratio) continue;
      int run = flagged ? node.hyphen_run + 1 : 0;
      if (pass.cap_hyphens && run > kMaxHyphenRun) continue;
      // Not capped: when every choice is loose, the least loose still wins.
      double magnitude = std::abs(r);
      double badness = 100 * magnitude * magnitude * magnitude;
      double demerits = (kLinePenalty + badness) * (kLinePenalty + badness);
      if (item.kind == ItemKind::Penalty) {
        if (item.penalty >= 0) {
          demerits += item.penalty * item.penalty;
        } else if (item.penalty > -kInfinitePenalty) {
          demerits -= item.penalty * item.penalty;
        }
        if (flagged && node.hyphen_run > 0) demerits += kDoubleHyphenDemerits;
      }
      // The paragraph's last line after a hyphenated one.
      if (forced && b + 1 == items_.size() && node.hyphen_run > 0) {
        demerits += kFinalHyphenDemerits;
      }
      int fitness = fitness_class(r);
      if (std::abs(fitness - node.fitness) > 1) demerits += kFitnessDemerits;
      demerits += node.demerits;
      Candidate& slot = best[fitness][std::min(run, kMaxHyphenRun)];
      if (demerits < slot.demerits) slot = {index, demerits};
    }
    active_.swap(kept);
    double least = std::numeric_limits<double>::infinity();
    for (const auto& by_run : best) {
      for (const Candidate& candidate : by_run) least = std::min(least, candidate.demerits);
    }
    for (int fitness = 0; fitness < 4; ++fitness) {
      for (const Candidate& candidate : best[fitness]) {
        if (candidate.node < 0 || candidate.demerits > least + kFitnessDemerits) continue;
        add_node(b, candidate.node, fitness, candidate.demerits, flagged);
      }
    }
    if (active_.empty() && std::isinf(least) && pass.rescue_overfull && overfull_from >= 0) {
      // Nothing fits: an overfull line is better than no paragraph.
      add_node(b, overfull_from, 1, nodes_[overfull_from].demerits + kOverfullDemerits, flagged);
    }
  }

  void add_node(std::size_t b, int from, int fitness, double demerits, bool flagged) {
    int run = flagged ? nodes_[from].hyphen_run + 1 : 0;
    nodes_.push_back({b, nodes_[from].line + 1, fitness, totals_after(b), demerits, from, run});
    active_.push_back(static_cast<int>(nodes_.size() - 1));
  }

  std::span<const Item> items_;
  double width_;
  std::vector<Totals> sums_;  // sums_[i]: the totals of items before i
  std::vector<Node> nodes_;
  std::vector<int> active_;
  std::vector<int> kept_;  // the next active list, kept to spare an allocation at each break
};

}  // namespace

std::size_t line_start_after(std::span<const Item> items, std::size_t index) {
  std::size_t i = index + 1;
  while (i < items.size() && items[i].kind != ItemKind::Box) {
    if (items[i].kind == ItemKind::Penalty && items[i].penalty <= -kInfinitePenalty) break;
    ++i;
  }
  return i;
}

std::vector<std::size_t> break_pass(std::span<const Item> items, double line_width,
                                    BreakPass pass) {
  return OptimalBreaker(items, line_width).run(pass);
}

std::vector<std::size_t> break_optimal(std::span<const Item> items, double line_width,
                                       std::span<const BreakPass> passes) {
  OptimalBreaker breaker(items, line_width);
  for (const BreakPass& pass : passes) {
    auto breaks = breaker.run(pass);
    if (!breaks.empty()) return breaks;
  }
  return {};
}

std::vector<std::size_t> break_first_fit(std::span<const Item> items, double line_width) {
  std::vector<std::size_t> breaks;
  double width = 0;
  std::size_t line_start = 0;
  std::size_t last_legal = items.size();  // none yet on this line
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (i >= line_start && is_legal_break(items, i)) {
      double end_width = width + (item.kind == ItemKind::Penalty ? item.width : 0);
      bool overflows = end_width > line_width && last_legal < items.size();
      bool forced = item.kind == ItemKind::Penalty && item.penalty <= -kInfinitePenalty;
      if (overflows || forced) {
        // An overflowing line ends at the last break that fitted; go on after the break.
        std::size_t at = overflows ? last_legal : i;
        breaks.push_back(at);
        line_start = line_start_after(items, at);
        i = line_start - 1;
        width = 0;
        last_legal = items.size();
        continue;
      }
      last_legal = i;
    }
    if (item.kind != ItemKind::Penalty && i >= line_start) width += item.width;
  }
  return breaks;
}

}  // namespace tansel::exports::layout
