/*
 * Generates a repeatable call history from a SimulationPlan. MakeCallers gives each caller a name,
 * a starting profile and a drop weight. SimulateCalls then draws each day's calls (time, node,
 * caller, drop roll), sorts them by time, and only then applies the drop settings through
 * ApplyDrop, so a caller's drop count grows in the calls' order. Every draw comes from one Random
 * seeded by the plan, in a fixed order, so a change in the order of draws changes every later
 * call. HistoryRecordOf and WriteSimulatedHistory turn the calls into DROPHIST.DBF records.
 */
#include "stats/simulate.h"

#include <algorithm>
#include <array>

#include "dbase/dbase.h"
#include "dos/dates.h"

namespace tal::stats {
namespace {

// splitmix64: small, fast, and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    // The state advances by a fixed step and the output is mixed from it, so the seed alone fixes
    // the whole sequence.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 ... n - 1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

// Callers' names: first names by last names (code page 437: 0x9A is U
// umlaut, 0x90 E acute).
constexpr std::array<const char*, 16> kFirstNames = {"JOHN",
                                                     "MARY",
                                                     "PETER",
                                                     "LINDA",
                                                     "J\x9A"
                                                     "RGEN",
                                                     "SUSAN",
                                                     "MIKE",
                                                     "KAREN",
                                                     "DAVE",
                                                     "NANCY",
                                                     "REN\x90",
                                                     "LISA",
                                                     "TOM",
                                                     "DEBRA",
                                                     "BILL",
                                                     "ANGELA"};
constexpr std::array<const char*, 16> kLastNames = {
    "SMITH", "JONES",  "MILLER", "DAVIS", "WILSON", "MOORE",  "TAYLOR", "CLARK",
    "LEWIS", "WALKER", "HALL",   "YOUNG", "KING",   "WRIGHT", "SCOTT",  "O'BRIEN"};

// Calls per hour of the day, relative: the evening is busy.
constexpr std::array<int, 24> kHourWeights = {3, 2, 1, 1, 1, 1, 1, 2, 3, 3, 4, 4,
                                              4, 4, 4, 5, 5, 6, 7, 8, 9, 9, 7, 5};

// The profiles callers start in, per cent of the callers.
struct StartProfile {
  const char* name;
  int percent;
};
constexpr std::array<StartProfile, 4> kStartProfiles = {
    {{"NEWUSER", 30}, {"REGULAR", 50}, {"VALIDATED", 15}, {"GUEST", 5}}};
// VALIDATED's drop settings run in trial mode; GUEST has none.
constexpr const char* kTrialProfile = "VALIDATED";
constexpr const char* kUnconfiguredProfile = "GUEST";
constexpr const char* kPenaltyProfile = "PENALTY";

struct Caller {
  std::string name;
  std::string startProfile;
  std::string profile;
  int dropCount = 0;
  int dropPercent = 100;  // of the node's chance
};

std::vector<Caller> MakeCallers(const SimulationPlan& plan, Random& random) {
  // At least one caller, so the caller draw always has a range.
  std::vector<Caller> callers(static_cast<std::size_t>(std::max(plan.callers, 1)));
  const std::size_t names = kFirstNames.size() * kLastNames.size();
  for (std::size_t i = 0; i < callers.size(); ++i) {
    Caller& c = callers[i];
    // 16 by 16 gives 256 names: caller i takes first name i mod 16 and last name (i mod 256) / 16,
    // so caller 17 is MARY JONES, and from 256 on a number is added, caller 256 being "JOHN SMITH
    // 2".
    const std::size_t n = i % names;
    c.name =
        std::string(kFirstNames[n % kFirstNames.size()]) + " " + kLastNames[n / kFirstNames.size()];
    if (i >= names) c.name += " " + std::to_string(i / names + 1);
    // The pick walks the cumulative percentages 30, 50, 15, 5: 85 passes NEWUSER (55 left) and
    // REGULAR (5 left) and lands on VALIDATED. The percentages add up to 100, so every pick finds
    // a profile.
    int pick = random.Below(100);
    for (const StartProfile& p : kStartProfiles) {
      if (pick < p.percent) {
        c.startProfile = p.name;
        break;
      }
      pick -= p.percent;
    }
    c.profile = c.startProfile;
    // One caller in seven drops three times as often as the others.
    c.dropPercent = random.Below(7) == 0 ? 300 : 67;
  }
  return callers;
}

// What the drop settings do on the caller's next drop, and the caller's
// state after it; reached is the drop count the call leaves in its record
// (a deleted account starts again from 0 when it registers anew).
std::string ApplyDrop(Caller& caller, int& reached) {
  // The count stops at 99.
  caller.dropCount = std::min(caller.dropCount + 1, 99);
  reached = caller.dropCount;
  // A GUEST drop still raises the count, but carries only the not-configured word.
  if (caller.profile == kUnconfiguredProfile) return std::string(kHistoryNotConfigured);
  const bool trial = caller.profile == kTrialProfile;
  std::vector<std::string> words;
  if (trial) words.emplace_back(kHistoryTrial);
  bool reset = false;
  // The ladder: 1 notice, 2 notice and message, 3 move to PENALTY with a message, 4 and 5 message,
  // 6 disable, 7 and on delete. In trial mode the same words follow the trial word, but the
  // profile stays and the account is not reset, so a trial caller past 6 gets a delete on every
  // drop.
  switch (caller.dropCount) {
    case 1:
      words.emplace_back(kHistoryNotice);
      break;
    case 2:
      words.emplace_back(kHistoryNotice);
      words.emplace_back(kHistoryMessage);
      break;
    case 3:
      words.push_back(std::string(kHistoryMovePrefix) + kPenaltyProfile);
      words.emplace_back(kHistoryMessage);
      if (!trial) caller.profile = kPenaltyProfile;
      break;
    case 4:
    case 5:
      words.emplace_back(kHistoryMessage);
      break;
    case 6:
      words.emplace_back(kHistoryDisable);
      break;
    default:
      words.emplace_back(kHistoryDelete);
      reset = !trial;
  }
  // reached was taken before this, so the record of the deleting call keeps its count, such as 7,
  // while the caller's next drop counts 1 again.
  if (reset) {
    // The account is gone; the caller registers again.
    caller.dropCount = 0;
    caller.profile = caller.startProfile;
  }
  return HistoryRecord::ActionsField(words);
}

// A call that is drawn but not yet applied: the drop roll is fixed before the day's sort, its
// effect on the caller after it.
struct RawCall {
  int second;
  int node;
  int caller;
  bool dropRoll;
  bool deleted;
};

}  // namespace

void SimulateCalls(const SimulationPlan& plan,
                   const std::function<void(const SimulatedCall&)>& visit) {
  Random random(plan.seed);
  std::vector<Caller> callers = MakeCallers(plan, random);
  int hourTotal = 0;
  for (int w : kHourWeights) hourTotal += w;
  const int nodes = std::max(plan.nodes, 1);
  std::vector<RawCall> raw;
  // One SimulatedCall is refilled for every call, and visit gets a reference to it, so a visitor
  // that keeps calls must copy them, as SimulatedCalls does.
  SimulatedCall call;
  for (int day = plan.lastDay - plan.days + 1; day <= plan.lastDay; ++day) {
    // About the plan's calls a day, a fifth more at weekends.
    const int weekday = DayOfWeek(day);  // 1 Sunday ... 7 Saturday
    // Example: 320 calls a day give 288 ... 352; a Saturday or Sunday then takes six fifths, 352
    // becoming 422.
    int calls = plan.callsPerDay * (90 + random.Below(21)) / 100;
    if (weekday == 1 || weekday == 7) calls = calls * 6 / 5;
    raw.clear();
    for (int i = 0; i < calls; ++i) {
      RawCall r{};
      // The weights add up to 99. The pick is walked through them: pick 5 passes hour 0 (3) and
      // hour 1 (2), and the 0 left falls in hour 2.
      int pick = random.Below(hourTotal);
      int hour = 0;
      while (pick >= kHourWeights[static_cast<std::size_t>(hour)]) {
        pick -= kHourWeights[static_cast<std::size_t>(hour)];
        ++hour;
      }
      r.second = hour * 3600 + random.Below(3600);
      r.node = 1 + random.Below(nodes);
      r.caller = random.Below(static_cast<int>(callers.size()));
      const int perMille = r.node == plan.noisyNode ? plan.noisyDropPerMille : plan.dropPerMille;
      // Hours 0 to 4 weigh 140 per cent.
      const int hourPercent = hour < 5 ? 140 : 100;
      // The chance in millionths: per mille x caller per cent x hour per cent / 10.
      const long chance = static_cast<long>(perMille) *
                          callers[static_cast<std::size_t>(r.caller)].dropPercent * hourPercent /
                          10;
      // Example: an ordinary node at 80 per mille, a daytime hour and a caller at 300 give 80 x
      // 300 x 100 / 10 = 240000 millionths, 24 per cent; a caller at 67 gives 53600, 5.36 per
      // cent.
      r.dropRoll = random.Below(1000000) < chance;
      // The deletion draw is taken only when deletedPerMille is above 0, so a plan without
      // deletions draws one number fewer per call.
      r.deleted = plan.deletedPerMille > 0 && random.Below(1000) < plan.deletedPerMille;
      raw.push_back(r);
    }
    // The stable sort keeps calls at the same second in the order drawn, which keeps the result
    // repeatable.
    std::stable_sort(raw.begin(), raw.end(),
                     [](const RawCall& a, const RawCall& b) { return a.second < b.second; });
    for (const RawCall& r : raw) {
      Caller& caller = callers[static_cast<std::size_t>(r.caller)];
      call.day = day;
      call.second = r.second;
      call.node = r.node;
      call.dropped = r.dropRoll;
      call.deleted = r.deleted;
      call.userName = caller.name;
      if (r.dropRoll) {
        // The record keeps the profile the caller had at the drop, before ApplyDrop may move them.
        call.profile = caller.profile;
        call.actions = ApplyDrop(caller, call.dropCount);
      } else {
        call.profile.clear();
        call.actions.clear();
        // A call without a drop leaves no profile or actions, but carries the caller's current
        // count.
        call.dropCount = caller.dropCount;
      }
      visit(call);
    }
  }
}

std::vector<SimulatedCall> SimulatedCalls(const SimulationPlan& plan) {
  std::vector<SimulatedCall> calls;
  SimulateCalls(plan, [&calls](const SimulatedCall& call) { calls.push_back(call); });
  return calls;
}

HistoryRecord HistoryRecordOf(const SimulatedCall& call) {
  HistoryRecord record;
  // '*' in the flag byte marks the record deleted, as in dBASE tables.
  record.flag = call.deleted ? '*' : ' ';
  record.userName = call.userName;
  record.callDate = HistoryRecord::CallDateField(call.day);
  record.callTime = HistoryRecord::CallTimeField(call.second);
  record.node = HistoryRecord::NodeField(call.node);
  record.dropped = HistoryRecord::DroppedField(call.dropped);
  record.dropCount = HistoryRecord::DropCountField(call.dropCount);
  record.profile = call.profile;
  record.actions = call.actions;
  return record;
}

int WriteSimulatedHistory(const std::string& path, const SimulationPlan& plan) {
  // Returns at the first failing step; CreateHistoryTable replaces any file at path.
  if (int status = CreateHistoryTable(path); status != kDbOk) return status;
  Table table;
  if (int status = TableOpen(table, path, kOpenSingle); status != kDbOk) return status;
  int status = kDbOk;
  SimulateCalls(plan, [&](const SimulatedCall& call) {
    // After a failed write the remaining calls are still simulated but not written, and the first
    // failure is returned.
    if (status != kDbOk) return;
    std::int32_t number = 0;
    status = RecordWrite(table, number, HistoryRecordOf(call).Compose());
  });
  // The table is closed even after a failed write; a failed close counts only when every write
  // succeeded.
  const int closed = TableClose(table, kCloseStrict);
  return status != kDbOk ? status : closed;
}

}  // namespace tal::stats
