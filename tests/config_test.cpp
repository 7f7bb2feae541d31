// The configuration record: its byte layout and field rules, the scrambled
// file through the file layer, read failures, and writes that fail without
// losing the previous file.
#include "data/config.h"

#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/files.h"
#include "dos/strings.h"
#include "tests/testkit/testkit.h"

namespace {

using namespace tal;
using testkit::ReadFile;
using testkit::WriteFile;

// Collects every entry name of the directory except "." and "..", sorted so tests can compare it
// with a fixed vector. A directory that cannot be opened gives an empty list.
std::vector<std::string> DirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The key as docs/configuration.md gives it to other tools.
std::vector<unsigned char> DocumentedKey() {
  // Takes the 24 characters after the marker and turns each pair of hex digits into one byte, so a
  // complete key yields 12 bytes. A missing marker gives an empty vector, and a short tail gives
  // fewer bytes; callers catch both with their size assertions.
  std::string doc = ReadFile(std::string(TAL_SOURCE_DIR) + "/docs/configuration.md");
  const std::string marker = "Scramble key (hex): `";
  std::size_t at = doc.find(marker);
  if (at == std::string::npos) return {};
  std::string hex = doc.substr(at + marker.size(), 24);
  std::vector<unsigned char> key;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    key.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return key;
}

// Each fixed field here already has its stored width: conference 4, sysopRef and reserved 10,
// resetDays 3, and the flags 1. The layout test can therefore expect them unchanged, while the
// paths get padded.
ConfigRecord Sample() {
  ConfigRecord r;
  r.wildcatDir = "/srv/bbs/wc/";
  r.screenWriteMode = "B";
  r.messageConference = "12  ";
  r.networkMode = "Y";
  r.combineLogs = "N";
  r.sysopRef = "MORGANREYE";
  r.reserved = "RSV-123456";
  r.bulletinPath = "/srv/bbs/wc/BULLET/BULL1.BBS";
  r.viewerPath = "/usr/bin/less";
  r.resetDays = " 30";
  r.bulletinPages = "3";
  return r;
}

// The 500-byte record, 1-based: wildcatDir 1–63, screenWriteMode 64, messageConference 65–68,
// networkMode 69, combineLogs 70, sysopRef 71–80, reserved 81–90, bulletinPath 91–153, viewerPath
// 154–216, resetDays 217–219, bulletinPages 220, and blanks 221–500 (220 + 280 = 500).
TEST(ConfigLayout, FieldsLieAtTheirPositions) {
  const std::string plain = ComposeConfig(Sample());
  ASSERT_EQ(plain.size(), 500u);
  struct Case {
    std::size_t position;  // 1-based
    std::string expected;
  } cases[] = {
      {1, "/srv/bbs/wc/" + std::string(51, ' ')},
      {64, "B"},
      {65, "12  "},
      {69, "Y"},
      {70, "N"},
      {71, "MORGANREYE"},
      {81, "RSV-123456"},
      {91, "/srv/bbs/wc/BULLET/BULL1.BBS" + std::string(35, ' ')},
      {154, "/usr/bin/less" + std::string(50, ' ')},
      {217, " 30"},
      {220, "3"},
      {221, std::string(280, ' ')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain.substr(c.position - 1, c.expected.size()), c.expected) << "position " << c.position;
  }
}

TEST(ConfigLayout, DefaultsOfFirstTimeSetup) {
  ConfigRecord r = MakeDefaultConfig("/home/bbs/WC");
  EXPECT_EQ(r.wildcatDir, "/home/bbs/WC/") << "letters kept as typed, \"/\" appended";
  EXPECT_EQ(r.bulletinPath, "/home/bbs/WC/BULLET/BULL1.BBS");
  EXPECT_EQ(r.viewerPath, "/home/bbs/WC/PAGEVIEW.EXE");
  const std::string plain = ComposeConfig(r);
  // Offset 63 covers positions 64–71. These are screenWriteMode "D", conference "1   ",
  // networkMode "N", combineLogs "N", then the first blank of sysopRef.
  EXPECT_EQ(plain.substr(63, 8), "D1   NN ");
  EXPECT_EQ(plain.substr(70, 20), std::string(20, ' '));
  // Positions 217–220: resetDays " 90" followed by bulletinPages "1".
  EXPECT_EQ(plain.substr(216, 4), " 901");
  EXPECT_EQ(MakeDefaultConfig("/x/").wildcatDir, "/x/");
}

TEST(ConfigLayout, PathsAreCutTo63WhenWritten) {
  ConfigRecord r = Sample();
  // One slash, 61 letters and one slash make exactly 63 characters, the full path width. Adding
  // "X" makes the bulletin path 64 characters.
  const std::string dir63 = "/" + std::string(61, 'd') + "/";
  r.wildcatDir = dir63;
  r.bulletinPath = dir63 + "X";
  ConfigRecord back = ParseConfig(ComposeConfig(r));
  EXPECT_EQ(back.wildcatDir, dir63) << "63 characters are stored whole";
  EXPECT_EQ(back.bulletinPath, dir63) << "the 64th is lost";
  EXPECT_EQ(back.screenWriteMode, "B") << "a long path does not spill into the next field";
}

TEST(ConfigLayout, PathsAreTrimmedWhenReadFixedFieldsAreNot) {
  std::string plain = ComposeConfig(Sample());
  // The 12 bytes are two blanks, "/w/", two NULs and five blanks. Reading drops the leading blanks
  // and the trailing NULs and blanks.
  plain.replace(0, 12, std::string("  /w/\0\0 ", 8) + "    ");
  // A leading NUL and blank are dropped too. Only the first 6 bytes are replaced, so the rest of
  // the field still holds the tail of the sample path, and only the first 3 characters are
  // checked.
  plain.replace(90, 6, std::string("\0 /b/ ", 6));
  plain.replace(64, 4, " 3  ");
  plain.replace(70, 10, "  REF     ");
  plain.replace(216, 3, "  7");
  ConfigRecord r = ParseConfig(plain);
  EXPECT_EQ(r.wildcatDir, "/w/");
  EXPECT_EQ(r.bulletinPath.substr(0, 3), "/b/");
  EXPECT_EQ(r.messageConference, " 3  ");
  EXPECT_EQ(r.sysopRef, "  REF     ");
  EXPECT_EQ(r.resetDays, "  7");
}

TEST(ConfigLayout, UnusualBytesOfTheFixedFieldsSurviveARoundTrip) {
  // Whatever a record holds in its fixed fields, reserved above all, is
  // written back byte for byte.
  std::string plain = ComposeConfig(Sample());
  // Ten reserved bytes including a control byte, a NUL and high bytes. "?" in screenWriteMode and
  // a blank in bulletinPages are values outside the usual ones; all must come back unchanged.
  plain.replace(80, 10, std::string("\x01" "ab\0 \xFF\xB0zz ", 10));
  plain.replace(63, 1, "?");
  plain.replace(219, 1, " ");
  EXPECT_EQ(ComposeConfig(ParseConfig(plain)), plain);
}

TEST(ConfigRules, NumbersAndStoredForms) {
  struct Days {
    int days;
    std::string stored;
  } days[] = {{90, " 90"}, {7, "  7"}, {0, "  0"}, {999, "999"}, {1000, "999"}, {-5, "  0"}};
  for (const Days& d : days) EXPECT_EQ(ResetDaysField(d.days), d.stored) << d.days;

  struct Conference {
    int number;
    std::string stored;
  } conferences[] = {{1, "1   "}, {12, "12  "}, {1234, "1234"}};
  // Conference numbers are left-aligned in four characters.
  for (const Conference& c : conferences) EXPECT_EQ(MessageConferenceField(c.number), c.stored) << c.number;
  // The twelfth conference: the monitor posts to Wildcat conference 11.
  EXPECT_EQ(NumericValue(MessageConferenceField(12)) - 1, 11);

  struct Pages {
    std::string entered;
    std::string stored;
  } pages[] = {{"12", "2"}, {"", "0"}, {" ", "0"}, {"7", "7"}, {" 5 ", "5"}, {"10", "0"}};
  for (const Pages& p : pages) EXPECT_EQ(BulletinPagesField(p.entered), p.stored) << "\"" << p.entered << "\"";

  struct Mode {
    std::string networkMode;
    int openMode;
  } modes[] = {{"Y", 16}, {"N", 0}, {"y", 0}, {" ", 0}};
  for (const Mode& m : modes) {
    ConfigRecord r;
    r.networkMode = m.networkMode;
    EXPECT_EQ(OpenMode(r), m.openMode) << "\"" << m.networkMode << "\"";
  }
}

TEST(ConfigKey, DocumentedKeyIsTheBuiltKey) {
  std::vector<unsigned char> documented = DocumentedKey();
  // Fails with a size message rather than a mismatch when the document's marker or hex string is
  // missing or short.
  ASSERT_EQ(documented.size(), 12u) << "docs/configuration.md must give the key as 24 hex digits";
  const auto& built = ConfigScrambleKey();
  EXPECT_EQ(std::vector<unsigned char>(built.begin(), built.end()), documented);
}

class ConfigFileTest : public ::testing::Test {
 protected:
  testkit::TempDir dir_;
};

// The file is the composed record scrambled as docs/configuration.md says,
// so another tool holding the documented key can read it.
TEST_F(ConfigFileTest, FileIsTheRecordScrambledWithTheDocumentedKey) {
  ASSERT_TRUE(WriteConfig(dir_.path(), Sample())) << ErrorText(DosErrorCode());
  const std::string file = ReadFile(dir_ / "TALLIVOS.CFG");
  const std::string plain = ComposeConfig(Sample());
  const std::vector<unsigned char> key = DocumentedKey();
  ASSERT_EQ(file.size(), 500u);
  ASSERT_EQ(key.size(), 12u);
  for (std::size_t i = 0; i < 500; ++i) {
    // Byte i is XORed with key[i % 12] plus 17 for each completed or current group of 12. Byte 0
    // uses key[0] + 17, byte 12 uses key[0] + 34, byte 13 uses key[1] + 34. The sum wraps modulo
    // 256 through the unsigned char cast.
    unsigned char mask = static_cast<unsigned char>(key[i % 12] + 17 * (i / 12 + 1));
    ASSERT_EQ(static_cast<unsigned char>(file[i]) ^ mask, static_cast<unsigned char>(plain[i])) << "byte " << i;
  }
}

TEST_F(ConfigFileTest, RoundTripThroughTheFile) {
  ConfigRecord written = MakeDefaultConfig(dir_ / "wc");
  written.messageConference = MessageConferenceField(3);
  written.networkMode = "Y";
  written.combineLogs = "Y";
  written.sysopRef = "MORGANREYE";
  written.reserved = "keep this!";
  written.resetDays = ResetDaysField(7);
  written.bulletinPages = BulletinPagesField("12");
  ASSERT_TRUE(WriteConfig(dir_.path(), written)) << ErrorText(DosErrorCode());
  // A successful write leaves the layer's error code at 0.
  EXPECT_EQ(DosErrorCode(), 0);

  ConfigRecord read;
  ASSERT_TRUE(ReadConfig(dir_.path(), read)) << ErrorText(DosErrorCode());
  EXPECT_EQ(read, written);
  std::string block;
  ASSERT_TRUE(ReadConfigBlock(dir_.path(), block));
  EXPECT_EQ(block, ComposeConfig(written));
  // The write must not leave a temporary file beside the result.
  EXPECT_EQ(DirectoryNames(dir_.path()), std::vector<std::string>{"TALLIVOS.CFG"}) << "no temporary file left";

  // Rewriting replaces the file.
  written.resetDays = ResetDaysField(45);
  ASSERT_TRUE(WriteConfig(dir_.path(), written));
  ASSERT_TRUE(ReadConfig(dir_.path(), read));
  EXPECT_EQ(read.resetDays, " 45");
}

TEST_F(ConfigFileTest, ALongerFileIsReadByItsFirst500Bytes) {
  ASSERT_TRUE(WriteConfig(dir_.path(), Sample()));
  // Appends bytes after a valid 500-byte file; reading uses only the first 500.
  ASSERT_TRUE(WriteFile(dir_ / "TALLIVOS.CFG", ReadFile(dir_ / "TALLIVOS.CFG") + "trailing bytes"));
  ConfigRecord read;
  ASSERT_TRUE(ReadConfig(dir_.path(), read));
  EXPECT_EQ(read, Sample());
}

TEST_F(ConfigFileTest, ReadFailuresLeaveTheLayerErrorSet) {
  struct Case {
    const char* what;
    std::string programDir;
    std::optional<std::string> fileBytes;
    std::string errorText;
  } cases[] = {
      {"no file", dir_ / "a/", std::nullopt, "File not found"},
      {"499 bytes", dir_ / "b/", std::string(499, 'x'), "Input past end"},
      {"empty file", dir_ / "c/", std::string(), "Input past end"},
  };
  // Each case gets its own directory. programDir ends with "/", so the file name is appended
  // directly.
  for (const Case& c : cases) {
    ASSERT_EQ(::mkdir(c.programDir.c_str(), 0755), 0);
    if (c.fileBytes) {
      ASSERT_TRUE(WriteFile(c.programDir + "TALLIVOS.CFG", *c.fileBytes));
    }
    ConfigRecord r;
    EXPECT_FALSE(ReadConfig(c.programDir, r)) << c.what;
    EXPECT_EQ(ErrorText(DosErrorCode()), c.errorText) << c.what;
  }
  // When the directory itself is missing, the error is "Path not found" rather than "File not
  // found".
  ConfigRecord r;
  EXPECT_FALSE(ReadConfig(dir_ / "missing/", r));
  EXPECT_EQ(ErrorText(DosErrorCode()), "Path not found");
}

TEST_F(ConfigFileTest, ValidOnlyWhenWildcatExeIsThere) {
  ConfigRecord r = MakeDefaultConfig(dir_ / "wc");
  ASSERT_EQ(::mkdir((dir_ / "wc").c_str(), 0755), 0);
  EXPECT_FALSE(ConfigValid(r));
  ASSERT_TRUE(WriteFile(dir_ / "wc/WILDCAT.EXE", "x"));
  EXPECT_TRUE(ConfigValid(r));
  // The name is appended directly: without the trailing "/" nothing is found.
  r.wildcatDir = dir_ / "wc";
  // ConfigValid looks for wildcatDir + "WILDCAT.EXE", so only a directory ending in "/" works.
  EXPECT_FALSE(ConfigValid(r));
}

TEST_F(ConfigFileTest, AFileNamedInOtherLettersIsTheOneReplaced) {
  // Readers find "tallivos.cfg" when no exact name exists; the writer must
  // replace that file rather than add a second one beside it.
  ConfigRecord old = Sample();
  std::string scrambled = ComposeConfig(old);
  ScrambleConfig(scrambled);
  ASSERT_TRUE(WriteFile(dir_ / "tallivos.cfg", scrambled));
  ConfigRecord read;
  ASSERT_TRUE(ReadConfig(dir_.path(), read));
  EXPECT_EQ(read, old);

  ConfigRecord changed = old;
  changed.bulletinPages = "9";
  // The write must reuse the lowercase name found by the reader; the listing shows no uppercase
  // file was added.
  ASSERT_TRUE(WriteConfig(dir_.path(), changed));
  EXPECT_EQ(DirectoryNames(dir_.path()), std::vector<std::string>{"tallivos.cfg"});
  ASSERT_TRUE(ReadConfig(dir_.path(), read));
  EXPECT_EQ(read.bulletinPages, "9");
}

TEST_F(ConfigFileTest, WriteIntoAMissingDirectoryFails) {
  EXPECT_FALSE(WriteConfig(dir_ / "missing/", Sample()));
  EXPECT_EQ(ErrorText(DosErrorCode()), "Path not found");
  // A failed write creates nothing in the parent directory either.
  EXPECT_TRUE(DirectoryNames(dir_.path()).empty());
}

// A small tmpfs, mounted in a mount namespace of this test process so that
// nothing stays mounted when the process ends.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& dir) : dir_(dir) {
    // unshare needs mount privileges. The recursive private remount of "/" keeps the tmpfs from
    // propagating outside this process. The 64 KiB tmpfs then covers the test's temporary
    // directory. Any failure records strerror and leaves mounted_ false, so the test skips.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
      why_ = std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    // A lazy detach unmounts even if something still refers to the mount. The disk object is a
    // local of the test body, so this runs before the fixture's TempDir is destroyed.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

  // Fills the disk with one file until nothing more fits.
  bool Fill() {
    // dir_ is expected to end in "/"; the listing in the full-disk test shows "FILLER" inside it.
    std::string path = dir_ + "FILLER";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::string chunk(512, 'f');
    // Flushing after each 512-byte chunk makes a full disk show up as a failed flush instead of
    // staying hidden in the stdio buffer.
    while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
    // Single bytes as well, up to the last block.
    f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    // Whole chunks can stop with less than 512 bytes free; single bytes use up what remains.
    while (std::fputc('f', f) != EOF && std::fflush(f) == 0) {
    }
    std::fclose(f);
    return true;
  }

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string why_;
};

TEST_F(ConfigFileTest, FailedWriteOnAFullDiskKeepsThePreviousFile) {
  // The tmpfs is mounted before the first write, so both the previous file and the filler live on
  // the small disk.
  SmallDisk disk(dir_.path());
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.why();
  const ConfigRecord previous = Sample();
  ASSERT_TRUE(WriteConfig(dir_.path(), previous)) << ErrorText(DosErrorCode());
  const std::string previousBytes = ReadFile(dir_ / "TALLIVOS.CFG");
  // With no space left, the temporary file for the new record cannot be written.
  ASSERT_TRUE(disk.Fill());

  ConfigRecord changed = previous;
  changed.wildcatDir = "/elsewhere/";
  EXPECT_FALSE(WriteConfig(dir_.path(), changed));
  EXPECT_EQ(ErrorText(DosErrorCode()), "Disk is full");

  // The failed write must leave the previous file byte for byte, not truncated or half replaced.
  EXPECT_EQ(ReadFile(dir_ / "TALLIVOS.CFG"), previousBytes);
  ConfigRecord read;
  ASSERT_TRUE(ReadConfig(dir_.path(), read));
  EXPECT_EQ(read, previous);
  // Only the filler and the original remain; the partial temporary file has been deleted.
  EXPECT_EQ(DirectoryNames(dir_.path()), (std::vector<std::string>{"FILLER", "TALLIVOS.CFG"}))
      << "the temporary file is removed";
}

}  // namespace
