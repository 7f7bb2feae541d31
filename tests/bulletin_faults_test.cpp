// File-layer failures met by the generator: the configuration and
// MAKEWILD.DAT are fatal at their open, read and close, with the layer's text;
// the bulletin file's own steps are not examined and stay silent, and what
// the file holds afterwards is never a mix of the old and the new bulletin.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bulletin/generator.h"
#include "dos/filefaults.h"
#include "tests/bulletin_fixture.h"
#include "tests/testkit/testkit.h"

namespace {

using bulletin_fixture::Board;
using tal::FileOperation;

constexpr long kToday = 17148;
constexpr size_t kPageBytes = 1696;

struct FaultCase {
  std::string label;
  tal::FileFault fault;
  std::string line;          // "" = no console line; "%w" stands for the Wildcat directory
  std::string bulletin;      // afterwards: "old" the old bulletin, "page" one new page, else these bytes
};

// An old bulletin longer than the new one, so that bytes left over from it
// would show.
const std::string kOldBulletin = "OLD BULLETIN" + std::string(3 * kPageBytes, '.');

TEST(BulletinFaults, EachFailureAsTheGeneratorReportsIt) {
  const FaultCase cases[] = {
      {"configuration open", {FileOperation::kOpen, "TALLIVOS.CFG", 0, 75},
       "Error reading configuration file - Access denied", "old"},
      {"configuration read", {FileOperation::kGet, "TALLIVOS.CFG", 0, 57},
       "Error reading configuration file - Device I/O error", "old"},
      {"configuration close", {FileOperation::kClose, "TALLIVOS.CFG", 0, 52},
       "Error reading configuration file - Bad file number", "old"},
      {"MAKEWILD.DAT open", {FileOperation::kOpen, "MAKEWILD.DAT", 0, 86},
       "[ %wMAKEWILD.DAT ]  - Sharing conflict", "old"},
      {"MAKEWILD.DAT read", {FileOperation::kGet, "MAKEWILD.DAT", 0, 62},
       "[ %wMAKEWILD.DAT ]  - Input past end", "old"},
      {"MAKEWILD.DAT close", {FileOperation::kClose, "MAKEWILD.DAT", 0, 57},
       "[ %wMAKEWILD.DAT ]  - Device I/O error", "old"},
      {"WILDCAT.EXE search", {FileOperation::kSearch, "WILDCAT.EXE", 0, 71},
       "Tallivos configuration not set.", "old"},
      {"bulletin write", {FileOperation::kPut, "BULL1.BBS", 0, 61}, "", ""},
      {"bulletin close", {FileOperation::kClose, "BULL1.BBS", 0, 61}, "", "page"},
      {"bulletin open", {FileOperation::kOpen, "BULL1.BBS", 0, 75}, "", ""},
      // The old file cannot be emptied but is opened: the new page replaces
      // it whole.
      {"bulletin create", {FileOperation::kCreate, "BULL1.BBS", 0, 75}, "", "page"},
  };
  for (const FaultCase& c : cases) {
    testkit::TempDir dir;
    const std::string wildcat = dir / "wc/";
    const std::string program = dir / "prog/";
    std::filesystem::create_directories(wildcat);
    std::filesystem::create_directories(program);
    Board board;
    std::string problem;
    ASSERT_TRUE(bulletin_fixture::WriteBoard(program, wildcat, board, problem)) << problem;
    ASSERT_TRUE(bulletin_fixture::WriteEmptyTables(program, problem)) << problem;
    ASSERT_TRUE(bulletin_fixture::AddDrops(program, {{"SOMEBODY", "03", kToday}}, problem))
        << problem;
    const std::string bulletinPath = bulletin_fixture::BulletinPath(wildcat, board);
    testkit::WriteFile(bulletinPath, kOldBulletin);

    std::vector<std::string> lines;
    tal::BulletinConsole console{[] {}, [&](std::string_view l) { lines.emplace_back(l); }};
    tal::PlanFileFault(c.fault);
    tal::GenerateBulletin({program, kToday}, console);
    tal::ClearFileFault();

    std::string line = c.line;
    if (const size_t at = line.find("%w"); at != std::string::npos) line.replace(at, 2, wildcat);
    if (line.empty()) {
      EXPECT_TRUE(lines.empty()) << c.label << ": " << lines.front();
    } else {
      EXPECT_EQ(std::vector<std::string>{line}, lines) << c.label;
    }
    const std::string bulletin = testkit::ReadFile(bulletinPath);
    if (c.bulletin == "page") {
      EXPECT_EQ(kPageBytes, bulletin.size()) << c.label;
      EXPECT_EQ("@CLS@", bulletin.substr(0, 5)) << c.label;
    } else if (c.bulletin == "old") {
      EXPECT_EQ(kOldBulletin, bulletin) << c.label;
    } else {
      EXPECT_EQ(c.bulletin, bulletin) << c.label;
    }
  }
}

}  // namespace
