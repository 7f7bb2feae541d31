// Which nodes drop carrier far more often than the others.
//
// A node is judged when it had at least kMinCalls calls in the period, and
// only against the other judged nodes (at least kMinReference of them):
//
//   m      the median of the other nodes' drop rates,
//   MAD    the median of their absolute deviations from m,
//   spread the larger of 1.4826 x MAD (the standard deviation the MAD
//          stands for when rates scatter normally) and the binomial
//          standard deviation sqrt(p (1 - p) / calls) of this node's rate
//          at p = m (p at least 1 / calls), the chance alone of its calls;
//
// and it is far above the others when its rate exceeds m + kDeviations x
// spread. Median and MAD are not moved by the noisy node itself nor by one
// or two other odd nodes, and the binomial floor keeps a quiet board (all
// other nodes alike, MAD 0) from marking a node for a drop or two more.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tal::stats {

inline constexpr std::uint64_t kMinCalls = 20;
inline constexpr std::size_t kMinReference = 3;
inline constexpr double kDeviations = 3.0;
inline constexpr double kMadToDeviation = 1.4826;

struct NodeCalls {
  int node = 0;
  std::uint64_t calls = 0;
  std::uint64_t drops = 0;
};

struct NodeJudgement {
  bool judged = false;  // enough calls, and enough other nodes to compare with
  bool farAbove = false;
  double median = 0;  // m of the other judged nodes
  double spread = 0;
  double threshold = 0;  // m + kDeviations x spread
};

// One judgement per node, in the order given.
std::vector<NodeJudgement> JudgeNodes(std::span<const NodeCalls> nodes);

// The median of values (the mean of the middle two for an even count);
// 0 for none. values is reordered.
double Median(std::vector<double>& values);

}  // namespace tal::stats
