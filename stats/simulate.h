// A simulated call history for the tests and benchmarks of TALSTATS: the
// calls of a board over a number of days, in the order the monitor appends
// them, with a drop chance per node (one node may be noisy), callers who
// drop more than others, and what the drop settings would have done. The
// same plan always gives the same calls, on any machine (the generator is
// its own: splitmix64, integer chances).
//
// The calls go to a visitor one at a time, so a million of them are never
// held at once; SimulatedCalls gathers them for a test that computes its
// expected figures from the list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/history.h"

namespace tal::stats {

struct SimulationPlan {
  int lastDay = 0;  // day number of the last day simulated
  int days = 30;
  int nodes = 8;          // nodes 1 ... nodes
  int callsPerDay = 320;  // over all nodes; each call takes a node at random
  int dropPerMille = 80;  // an ordinary node's drop chance, per mille
  int noisyNode = 0;      // 0 for none
  int noisyDropPerMille = 300;
  int callers = 300;        // the board's callers
  int deletedPerMille = 0;  // records written deleted ("*"), per mille
  std::uint64_t seed = 1;
};

struct SimulatedCall {
  int day = 0;
  int second = 0;  // after midnight
  int node = 0;
  bool dropped = false;
  bool deleted = false;  // written as a deleted record
  std::string userName;  // code page 437
  int dropCount = 0;     // after the call
  std::string profile;   // "" for a normal log-off
  std::string actions;   // "" for none
};

// Every call of the plan, day by day, each day's calls by time.
void SimulateCalls(const SimulationPlan& plan,
                   const std::function<void(const SimulatedCall&)>& visit);
std::vector<SimulatedCall> SimulatedCalls(const SimulationPlan& plan);

// The DROPHIST.DBF record of a call.
HistoryRecord HistoryRecordOf(const SimulatedCall& call);

// Writes the table at path (replacing a file of that name) with the plan's
// calls, through the dBASE layer. A layer status.
int WriteSimulatedHistory(const std::string& path, const SimulationPlan& plan);

}  // namespace tal::stats
