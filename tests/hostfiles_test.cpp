// Readers of the BBS installation's files. The fixtures are written by hand
// at the documented offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbs/hostfiles.h"
#include "dos/files.h"
#include "tests/testkit/testkit.h"

namespace tal {
namespace {

// bytes placed at offset of a zero-filled block of at least size bytes.
void Put(std::string& block, size_t offset, const std::string& bytes) {
  if (block.size() < offset + bytes.size()) block.resize(offset + bytes.size(), '\0');
  block.replace(offset, bytes.size(), bytes);
}

std::string Counted(const std::string& text) {
  return std::string(1, static_cast<char>(text.size())) + text;
}

TEST(HostFilesTest, LengthPrefixedText) {
  std::string block = "\x05" "Hello world";
  EXPECT_EQ(LengthPrefixedText(block, 0, 25), "Hello");
  EXPECT_EQ(LengthPrefixedText(block, 0, 3), "Hel");          // capacity wins
  EXPECT_EQ(LengthPrefixedText("\xFF" "abc", 0, 25), "abc");  // never past the block
  EXPECT_EQ(LengthPrefixedText(std::string("\0abc", 4), 0, 25), "");
  EXPECT_EQ(LengthPrefixedText(block, 40, 25), "");
}

TEST(HostFilesTest, NodeNames) {
  struct Case {
    std::string node, activity, own, work;
  } cases[] = {
      {"7", "ACTIVITY.007", "TALLIVOS.007", "/wc/WCWORK/NODE7"},
      {"12", "ACTIVITY.012", "TALLIVOS.012", "/wc/WCWORK/NODE12"},
      {"0", "ACTIVITY.000", "TALLIVOS.000", "/wc/WCWORK/NODE0"},
      {"1234", "ACTIVITY.234", "TALLIVOS.234", "/wc/WCWORK/NODE1234"},
      {"007", "ACTIVITY.007", "TALLIVOS.007", "/wc/WCWORK/NODE007"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ActivityLogName(c.node), c.activity) << c.node;
    EXPECT_EQ(MonitorLogName(c.node), c.own) << c.node;
    EXPECT_EQ(WorkAreaPath("/wc/", c.node), c.work) << c.node;
  }
}

TEST(HostFilesTest, TailScan) {
  EXPECT_TRUE(TailShowsDrop("14:00 Off by DROPPING CARRIER.\r\n"));
  EXPECT_FALSE(TailShowsDrop("14:00 Off by dropping carrier.\r\n"));
  EXPECT_FALSE(TailShowsDrop("14:00 Off by DROPPING CARRIER\r\n"));

  testkit::TempDir dir;
  std::string tail;
  std::string line = "Off by DROPPING CARRIER.";
  // The line ends exactly at the start of the last 80 bytes: not seen.
  ASSERT_TRUE(testkit::WriteFile(dir / "A.001", std::string(100, 'x') + line + std::string(80, 'y')));
  ASSERT_TRUE(ReadLogTail(dir / "A.001", tail));
  EXPECT_EQ(tail, std::string(80, 'y'));
  EXPECT_FALSE(TailShowsDrop(tail));
  // Just inside: the line's first byte is the first byte of the tail.
  ASSERT_TRUE(testkit::WriteFile(dir / "A.002", std::string(100, 'x') + line + std::string(56, 'y')));
  ASSERT_TRUE(ReadLogTail(dir / "A.002", tail));
  EXPECT_TRUE(TailShowsDrop(tail));
  // One byte further out: cut, so not seen.
  ASSERT_TRUE(testkit::WriteFile(dir / "A.003", std::string(100, 'x') + line + std::string(57, 'y')));
  ASSERT_TRUE(ReadLogTail(dir / "A.003", tail));
  EXPECT_FALSE(TailShowsDrop(tail));

  // Shorter than 80 bytes: the read fails with "Input past end".
  ASSERT_TRUE(testkit::WriteFile(dir / "A.004", line + "\r\n"));
  EXPECT_FALSE(ReadLogTail(dir / "A.004", tail));
  EXPECT_EQ(ErrorText(DosErrorCode()), "Input past end");
  // Exactly 80 bytes is enough.
  ASSERT_TRUE(testkit::WriteFile(dir / "A.005", std::string(54, 'x') + line + "\r\n"));
  EXPECT_TRUE(ReadLogTail(dir / "A.005", tail));
  EXPECT_TRUE(TailShowsDrop(tail));

  EXPECT_FALSE(ReadLogTail(dir / "A.999", tail));
  EXPECT_EQ(ErrorText(DosErrorCode()), "File not found");
}

TEST(HostFilesTest, MakeWildAndNodeInfo) {
  testkit::TempDir dir;
  std::string makewild;
  Put(makewild, 6, Counted("Morgan"));
  Put(makewild, 22, Counted("Reyes"));
  Put(makewild, 64, Counted("Harbor Lights"));
  Put(makewild, 231, Counted(dir.path() + "NODES/"));
  Put(makewild, 400, std::string(1, '\0'));
  ASSERT_TRUE(testkit::WriteFile(dir / "MAKEWILD.DAT", makewild));

  MakeWildInfo info;
  ASSERT_TRUE(ReadMakeWild(dir.path(), info));
  EXPECT_EQ(info.sysopName, "Morgan Reyes");
  EXPECT_EQ(info.bbsName, "Harbor Lights");
  EXPECT_EQ(info.nodeInfoDir, dir.path() + "NODES/");

  // The BBS name ends with the 95-byte head, whatever its length byte says.
  Put(makewild, 64, Counted(std::string(40, 'N')));
  ASSERT_TRUE(testkit::WriteFile(dir / "MAKEWILD.DAT", makewild));
  ASSERT_TRUE(ReadMakeWild(dir.path(), info));
  EXPECT_EQ(info.bbsName, std::string(30, 'N'));
  Put(makewild, 64, Counted("Harbor Lights") + std::string(27, '\0'));

  // A file that ends before offset 231: the directory is empty, no error.
  ASSERT_TRUE(testkit::WriteFile(dir / "MAKEWILD.DAT", makewild.substr(0, 95)));
  ASSERT_TRUE(ReadMakeWild(dir.path(), info));
  EXPECT_EQ(info.sysopName, "Morgan Reyes");
  EXPECT_EQ(info.nodeInfoDir, "");
  // Shorter than the 95-byte head: fatal.
  ASSERT_TRUE(testkit::WriteFile(dir / "MAKEWILD.DAT", makewild.substr(0, 94)));
  EXPECT_FALSE(ReadMakeWild(dir.path(), info));

  // Node 3's caller lies at 3 * 238 + 15 = 729.
  std::string nodeinfo;
  Put(nodeinfo, 729, Counted("Ann Lee"));
  Put(nodeinfo, 4 * 238 + 15, Counted(std::string(30, 'Z')));
  Put(nodeinfo, 5 * 238, std::string(1, '\0'));
  testkit::TempDir nodes;
  ASSERT_TRUE(testkit::WriteFile(nodes / "NODEINFO.DAT", nodeinfo));
  std::string caller;
  ASSERT_TRUE(ReadNodeCaller(nodes.path(), 3, caller));
  EXPECT_EQ(caller, "Ann Lee");
  ASSERT_TRUE(ReadNodeCaller(nodes.path(), 4, caller));
  EXPECT_EQ(caller, std::string(25, 'Z'));  // capacity 25
  ASSERT_TRUE(ReadNodeCaller(nodes.path(), 2, caller));
  EXPECT_EQ(caller, "");  // an empty name still proceeds
  EXPECT_FALSE(ReadNodeCaller(nodes.path(), 9, caller));
  EXPECT_EQ(ErrorText(DosErrorCode()), "Input past end");
  EXPECT_FALSE(ReadNodeCaller(dir.path(), 3, caller));
  EXPECT_EQ(ErrorText(DosErrorCode()), "File not found");
}

TEST(HostFilesTest, ConferenceDirectory) {
  testkit::TempDir dir;
  std::string confdesc;
  // Conference 2's directory lies at 2 * 600 + 451 = 1651.
  Put(confdesc, 1651, Counted("/wc/DISP2/"));
  Put(confdesc, 3 * 600 - 1, std::string(1, '\0'));
  ASSERT_TRUE(testkit::WriteFile(dir / "CONFDESC.DAT", confdesc));
  std::string display;
  EXPECT_EQ(ReadConferenceDir(dir.path(), 2, display), ConfReadStep::kDone);
  EXPECT_EQ(display, "/wc/DISP2/");
  EXPECT_EQ(ReadConferenceDir(dir.path(), 3, display), ConfReadStep::kRead);
  EXPECT_EQ(ErrorText(DosErrorCode()), "Input past end");
  EXPECT_EQ(ReadConferenceDir(dir.path(), -1, display), ConfReadStep::kRead);
  testkit::TempDir empty;
  EXPECT_EQ(ReadConferenceDir(empty.path(), 0, display), ConfReadStep::kOpen);
}

// Names are read from whole records only; a length byte beyond the record's
// name space is bounded by the record.
TEST(HostFilesTest, ListNames) {
  struct Case {
    const char* file;
    size_t recordSize;
    bool (*read)(const std::string&, std::vector<std::string>&);
  } cases[] = {
      {"CONFDESC.DAT", 600, ReadConferenceNames},
      {"SECLEVEL.DAT", 592, ReadProfileNames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testkit::TempDir dir;
    std::vector<std::string> names{"stale"};
    EXPECT_FALSE(c.read(dir.path(), names));
    EXPECT_EQ(ErrorText(DosErrorCode()), "File not found");
    EXPECT_TRUE(names.empty());

    std::string bytes;
    Put(bytes, 0, Counted("First"));
    Put(bytes, c.recordSize, Counted(""));
    Put(bytes, 2 * c.recordSize, Counted("A name of twenty-eight chars"));
    Put(bytes, 3 * c.recordSize - 1, std::string(1, 'x'));
    // Part of a fourth record: no name.
    Put(bytes, 3 * c.recordSize, Counted("Cut short"));
    ASSERT_TRUE(testkit::WriteFile(dir / c.file, bytes));
    ASSERT_TRUE(c.read(dir.path(), names));
    EXPECT_EQ(names, (std::vector<std::string>{"First", "", "A name of twenty-eight chars"}));

    ASSERT_TRUE(testkit::WriteFile(dir / c.file, std::string(c.recordSize - 1, '\x05')));
    ASSERT_TRUE(c.read(dir.path(), names));
    EXPECT_TRUE(names.empty());
  }
}

TEST(HostFilesTest, OneConferenceName) {
  testkit::TempDir dir;
  std::string name = "stale";
  EXPECT_FALSE(ReadConferenceName(dir.path(), 0, name));
  EXPECT_EQ(name, "");
  std::string confdesc;
  Put(confdesc, 0, Counted("Main Board"));
  Put(confdesc, 600, Counted("Local Chatter"));
  Put(confdesc, 2 * 600 - 1, std::string(1, '\0'));
  Put(confdesc, 2 * 600, Counted("Half a record"));
  ASSERT_TRUE(testkit::WriteFile(dir / "CONFDESC.DAT", confdesc));
  ASSERT_TRUE(ReadConferenceName(dir.path(), 1, name));
  EXPECT_EQ(name, "Local Chatter");
  ASSERT_TRUE(ReadConferenceName(dir.path(), 0, name));
  EXPECT_EQ(name, "Main Board");
  EXPECT_FALSE(ReadConferenceName(dir.path(), 2, name));
  EXPECT_EQ(ErrorText(DosErrorCode()), "Input past end");
  EXPECT_FALSE(ReadConferenceName(dir.path(), -1, name));
}

}  // namespace
}  // namespace tal
