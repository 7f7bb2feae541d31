/*
 * For each node with at least kMinCalls calls, JudgeNodes collects the rates of every other such
 * node and, when there are at least kMinReference of them, fills the node's judgement from their
 * median and absolute deviations. Median sorts the vector it is given.
 */
#include "stats/far_above.h"

#include <algorithm>
#include <cmath>

namespace tal::stats {

double Median(std::vector<double>& values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<NodeJudgement> JudgeNodes(std::span<const NodeCalls> nodes) {
  std::vector<NodeJudgement> out(nodes.size());
  // Applied only to nodes with at least kMinCalls calls, so calls is never zero here.
  const auto rateOf = [](const NodeCalls& n) {
    return static_cast<double>(n.drops) / static_cast<double>(n.calls);
  };
  std::vector<double> others;
  std::vector<double> deviations;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].calls < kMinCalls) continue;
    others.clear();
    for (std::size_t j = 0; j < nodes.size(); ++j) {
      if (j != i && nodes[j].calls >= kMinCalls) others.push_back(rateOf(nodes[j]));
    }
    if (others.size() < kMinReference) continue;
    NodeJudgement& judgement = out[i];
    judgement.judged = true;
    judgement.median = Median(others);
    deviations.clear();
    for (double rate : others) deviations.push_back(std::fabs(rate - judgement.median));
    const double calls = static_cast<double>(nodes[i].calls);
    // The 1/calls floor keeps the chance term above zero when the median is 0: with 25 calls p is
    // 0.04, and chance is sqrt(0.04 × 0.96 / 25) ≈ 0.039.
    const double p = std::max(judgement.median, 1.0 / calls);
    const double chance = std::sqrt(p * (1.0 - std::min(p, 1.0)) / calls);
    judgement.spread = std::max(kMadToDeviation * Median(deviations), chance);
    judgement.threshold = judgement.median + kDeviations * judgement.spread;
    judgement.farAbove = rateOf(nodes[i]) > judgement.threshold;
  }
  return out;
}

}  // namespace tal::stats
