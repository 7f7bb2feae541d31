// The counts TALSTATS gathers from the call history: one pass over
// DROPHIST.DBF in large blocks, each record counted and forgotten. What is
// kept does not grow with the table: fixed arrays for the nodes, hours and
// weekdays, one entry per day of the period, and one entry per caller who
// dropped carrier in the period (the callers' ranking needs each of them).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/history.h"

namespace tal::stats {

inline constexpr int kMaxNode = 999;

struct CallCount {
  std::uint64_t calls = 0;
  std::uint64_t drops = 0;
};

// One caller's drops in the period and what the last of them left behind.
struct CallerTally {
  std::uint64_t drops = 0;
  int lastDay = 0;     // the last drop: day number (of two at one moment,
  int lastSecond = 0;  // the later record's) and seconds after midnight
  int dropCount = 0;   // DROPCTR of that record
  std::array<char, kHistoryProfileWidth> profile{};  // PROFILE and ACTIONS of that record,
  std::array<char, kHistoryActionsWidth> actions{};  // as stored
};

// Callers by name (the USERNAME field without its trailing blanks), looked
// up by a view into the record without a copy. FNV-1a: names are short, and
// a drop record costs one look-up.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : name) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001B3ull;
    }
    return static_cast<std::size_t>(hash);
  }
};
using CallerMap = std::unordered_map<std::string, CallerTally, NameHash, std::equal_to<>>;

class HistoryTally {
 public:
  // Counts the calls of days firstDay ... lastDay (day numbers, first <= last).
  HistoryTally(int firstDay, int lastDay);

  // One record string of DROPHIST.DBF (kHistoryRecordLength bytes: the flag
  // and the fields), in record order. Deleted records are passed over; a
  // record whose date, time, node, drop flag or drop count does not hold its
  // form is counted as damaged and otherwise passed over.
  void Add(std::string_view record);

  int firstDay() const { return firstDay_; }
  int lastDay() const { return lastDay_; }

  std::uint64_t records = 0;  // every record seen
  std::uint64_t deleted = 0;
  std::uint64_t damaged = 0;
  CallCount total;                              // the calls of the period
  std::array<CallCount, kMaxNode + 1> nodes{};  // [node]; [0] unused
  std::array<CallCount, 24> hours{};            // [hour of CALLTIME]
  std::array<CallCount, 7> weekdays{};          // [0] Sunday ... [6] Saturday
  std::vector<CallCount> days;                  // [day - firstDay]
  CallerMap callers;                            // the callers who dropped

 private:
  int firstDay_;
  int lastDay_;
  // The last date read and its day: the records of a day follow each other.
  std::uint64_t cachedDate_ = 0;
  int cachedDay_ = kHistoryNoValue;
  int cachedWeekday_ = 0;
};

// Reads the whole table at path into tally. False when it cannot be read,
// with a one-line reason in problem ("DROPHIST.DBF: File not found").
// The table is opened in the shared mode of the dBASE layer (read locks
// while a block is read, so a monitor's append is either wholly in or
// wholly out), or without locks where the file system has none. Records
// appended after the start are not read.
bool ReadHistory(const std::string& path, HistoryTally& tally, std::string& problem);

// Records per block read: the block is about kBlockBytes long.
inline constexpr std::size_t kBlockBytes = 256 * 1024;

}  // namespace tal::stats
