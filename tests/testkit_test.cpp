/*
 * Checks that Run honours cwd, extra environment and input, and captures output and exit code.
 */
#include "tests/testkit/testkit.h"

#include <gtest/gtest.h>

namespace {

TEST(TestKit, RunsProgramsAndCapturesOutput) {
  testkit::TempDir dir;
  ASSERT_TRUE(testkit::WriteFile(dir / "a.txt", "x\r\n"));
  testkit::RunOptions opt;
  opt.cwd = dir.path();
  opt.env["TAL_PROBE"] = "42";
  opt.input = "typed";
  auto r = testkit::Run({"sh", "-c", "cat a.txt; echo $TAL_PROBE; cat; exit 3"}, opt);
  EXPECT_EQ(r.exitCode, 3);
  // The file's "\r\n" passes through unchanged, echo adds '\n', and cat copies the input without
  // one.
  EXPECT_EQ(r.out, "x\r\n42\ntyped");
}

}  // namespace
