// The monitor's run log lines.
#include <gtest/gtest.h>

#include <string>

#include "monitor/run_log.h"

namespace tal {
namespace {

// Each line form is checked on fixed inputs. The rule line is 79 dashes. The date prefix keeps a
// two-digit year, and is empty when its second argument is true.
TEST(RunLogTest, LineForms) {
  EXPECT_EQ(LogRuleLine(), std::string(79, '-'));
  EXPECT_EQ(LogDatePrefix("03-07-2026", false), " (03-07-26)");
  EXPECT_EQ(LogDatePrefix("03-07-2026", true), "");
  // Only the hours and minutes of the time are kept, so "14:05:59" becomes "14:05".
  EXPECT_EQ(ActivateLine("14:05:59", " (03-07-26)", "Ann Lee"),
            "14:05 (03-07-26) Activate TALLIVOS for Ann Lee");
  EXPECT_EQ(ActivateLine("14:05:59", "", "Ann Lee"), "14:05 Activate TALLIVOS for Ann Lee");
  // The fatal line keeps only the first two parts of the date, "03-07", and ends the prefix with a
  // colon.
  EXPECT_EQ(FatalLogLine("14:05:59", "03-07-2026", "Tallivos configuration not set."),
            "14:05 (03-07): Tallivos configuration not set.");
}

}  // namespace
}  // namespace tal
