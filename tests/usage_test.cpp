// The five programs' --help and --version, their refusal of options they do
// not know, the arguments they have always taken, and the manual pages and
// documents the install puts into the program directory's doc/ folder. The
// programs run from a program directory installed as a sysop installs it,
// without a configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/testkit/testkit.h"

namespace {

const std::string kSource = std::string(TAL_SOURCE_DIR) + "/";
const std::string kSystemVersion = TAL_VERSION;  // the build's project version

struct Program {
  std::string name;
  std::string section;  // of its manual page
  int wrongOption;      // the exit status for an unknown option
};

// dosrun's own failures are 125-127, never a status its DOS program could give.
const std::vector<Program> kPrograms = {
    {"TALLIVOS", "8", 2}, {"TALBOARD", "1", 2}, {"TALSETUP", "1", 2},
    {"talview", "1", 2},  {"dosrun", "1", 125}, {"TALSTATS", "1", 2},
};

const Program& Find(const std::string& name) {
  return *std::find_if(kPrograms.begin(), kPrograms.end(),
                       [&](const Program& p) { return p.name == name; });
}

// The documents the sysop reads, installed into doc/ beside the pages.
const std::vector<std::string> kDocuments = {"sysop-guide.md", "configuration.md", "keys.md",
                                             "reindex.md", "viewer.md"};

class Usage : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testkit::TempDir;
    installed_ = testkit::InstallProgramDir(dir_->path() + "prog/");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(installed_); }

  static std::string Prog() { return dir_->path() + "prog/"; }
  // The program directory as a running program names it (links resolved).
  static std::string ProgramDirSeen() {
    return std::filesystem::canonical(Prog()).string() + "/";
  }
  // The installed program (or the one at a full path) with args, in the
  // scratch folder, with env added.
  static testkit::RunResult Run(const std::string& program, const std::vector<std::string>& args,
                                const std::map<std::string, std::string>& env = {}) {
    std::vector<std::string> argv = {program.starts_with('/') ? program : Prog() + program};
    argv.insert(argv.end(), args.begin(), args.end());
    testkit::RunOptions options;
    options.cwd = dir_->path();
    options.env = env;
    options.unsetEnv = {"WCNODEID", "DOSRUN_CONFIG"};
    return testkit::Run(argv, options);
  }

  static testkit::TempDir* dir_;
  static bool installed_;
};

testkit::TempDir* Usage::dir_ = nullptr;
bool Usage::installed_ = false;

// The usage's lists as --help prints them: heading -> the terms of its lines.
std::map<std::string, std::vector<std::string>> HelpLists(const std::string& help) {
  std::map<std::string, std::vector<std::string>> lists;
  std::string heading;
  for (const std::string& line : testkit::Lines(help)) {
    if (line.empty()) {
      heading.clear();
    } else if (line.back() == ':' && line[0] != ' ') {
      heading = line.substr(0, line.size() - 1);
    } else if (!heading.empty() && line.starts_with("  ") && line[2] != ' ') {
      lists[heading].push_back(line.substr(2, line.find("  ", 2) - 2));
    }
  }
  return lists;
}

TEST_F(Usage, HelpVersionAndUnknownOptions) {
  enum Shows { kHelp, kVersion, kRefused };
  struct Case {
    std::string program;
    std::vector<std::string> args;
    Shows shows;
    std::string refused = "";  // the option named when refused
  };
  std::vector<Case> cases;
  for (const Program& p : kPrograms) {
    cases.push_back({p.name, {"--help"}, kHelp});
    cases.push_back({p.name, {"--version"}, kVersion});
    cases.push_back({p.name, {"--frobnicate"}, kRefused, "--frobnicate"});
  }
  const std::vector<Case> placed = {
      // After the words a program takes, and the first option decides.
      {"TALBOARD", {"MOZIBURN", "--help"}, kHelp},
      {"TALLIVOS", {"WORD", "-v"}, kRefused, "-v"},
      {"TALSETUP", {"--version", "--help"}, kVersion},
      {"TALSETUP", {"M", "--version"}, kVersion},
      {"talview", {"/F", "ILE", "--help"}, kHelp},
      {"talview", {"--bogus", "FILE.BBS"}, kRefused, "--bogus"},
      {"dosrun", {"--version", "PROG.EXE"}, kVersion},
      // Options are taken as typed, before the command tail is upper-cased;
      // a dash in front of the monochrome letter is no longer a plain word.
      {"TALSETUP", {"--HELP"}, kRefused, "--HELP"},
      {"TALSETUP", {"-m"}, kRefused, "-m"},
  };
  cases.insert(cases.end(), placed.begin(), placed.end());

  const std::string docDir = ProgramDirSeen() + "doc/";
  for (const Case& c : cases) {
    const Program& p = Find(c.program);
    SCOPED_TRACE(c.program + " " + testing::PrintToString(c.args));
    const testkit::RunResult r = Run(c.program, c.args);
    switch (c.shows) {
      case kHelp: {
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out.starts_with("Usage: " + p.name)) << r.out;
        const std::string page = p.name + "." + p.section;
        EXPECT_NE(r.out.find("\nSee " + p.name + "(" + p.section + ") and " + docDir +
                             "sysop-guide.md.\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("man -l " + docDir + page + "\n"), std::string::npos) << r.out;
        EXPECT_TRUE(testkit::Exists(docDir + "sysop-guide.md"));
        EXPECT_TRUE(testkit::Exists(docDir + page));
        const auto lists = HelpLists(r.out);
        for (const char* option : {"--help", "--version"}) {
          const auto& terms = lists.count("Options") ? lists.at("Options") : lists.at("Arguments");
          EXPECT_NE(std::find(terms.begin(), terms.end(), option), terms.end()) << r.out;
        }
        EXPECT_FALSE(lists.at("Exit status").empty()) << r.out;
        for (const std::string& line : testkit::Lines(r.out)) {
          if (line.find(docDir) == std::string::npos) {
            EXPECT_LE(line.size(), 79u) << line;
          }
        }
        break;
      }
      case kVersion:
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, p.name + " (Tallivos) " + kSystemVersion + "\n");
        break;
      case kRefused:
        EXPECT_EQ(r.exitCode, p.wrongOption);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with(p.name + ": unknown option '" + c.refused + "'\nUsage: " +
                                      p.name))
            << r.err;
        break;
    }
  }
}

// What each program did with its arguments before it knew any option, it
// still does: here in a program directory without a configuration.
TEST_F(Usage, DocumentedArgumentsKeepTheirMeaning) {
  const std::string noConfig = "Error reading configuration file - File not found\n";
  const std::string banner =
      "                       TALLIVOS BULLETIN GENERATOR 1.0\n"
      "          Ranking of the callers who drop carrier - Tallivos for Linux\n";
  const std::string noReindex =
      "TALSETUP REINDEX: no valid configuration (TALLIVOS.CFG); run TALSETUP first.\n";
  const std::string noTerminal =
      "TALSETUP needs a terminal of at least 80 x 25 characters on its standard input and "
      "output.\n";
  const std::string text = "Hello caller\r\n@0E@Bye\r\n";
  const std::string shown = "Hello caller\nBye\n";
  for (const char* name : {"HELLO.BBS", "-", "-DASH.BBS"}) {
    ASSERT_TRUE(testkit::WriteFile(dir_->path() + name, text));
  }
  // dosrun linked under a utility's name: every argument is the utility's,
  // so the real program (missing here) is looked for, never the help shown.
  const std::string standIn = dir_->path() + "KEMBRIX3.EXE";
  std::filesystem::remove(standIn);
  std::filesystem::create_symlink(Prog() + "dosrun", standIn);
  const std::string settings = dir_->path() + "DOSRUN.CFG";
  ASSERT_TRUE(testkit::WriteFile(settings, "wildcat = " + dir_->path() + "\nKEMBRIX3.EXE = " +
                                               dir_->path() + "NONE.EXE\n"));

  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"TALBOARD", {"MOZIBURN"}, {}, 0, noConfig, ""},
      {"TALBOARD", {"moziburn"}, {}, 0, noConfig, ""},
      {"TALBOARD", {}, {}, 0, banner + noConfig, ""},
      {"TALBOARD", {"-"}, {}, 0, banner + noConfig, ""},
      {"TALSETUP", {"REINDEX"}, {}, 2, "", noReindex},
      {"TALSETUP", {"reindex"}, {}, 2, "", noReindex},
      {"TALSETUP", {"M"}, {}, 2, "", noTerminal},
      {"TALLIVOS", {}, {{"WCNODEID", "1"}}, 0, noConfig, ""},
      {"TALLIVOS", {"ANY", "WORDS"}, {{"WCNODEID", "1"}}, 0, noConfig, ""},
      {"talview", {"HELLO.BBS"}, {}, 0, shown, ""},
      {"talview", {"hello.bbs"}, {}, 0, shown, ""},
      {"talview", {"-"}, {}, 0, shown, ""},
      {"talview", {"--", "-DASH.BBS"}, {}, 0, shown, ""},
      {"talview", {"/f", "ile", "HELLO.BBS"}, {}, 0, shown, ""},
      {"talview", {"/F", "HELLO.BBS"}, {}, 2, "",
       "usage: talview FILE\n       talview /F ILE FILE\n"},
      {"dosrun", {dir_->path() + "NONE.COM"}, {}, 127, "",
       "dosrun: " + dir_->path() + "NONE.COM: no such DOS program\n"},
      {standIn, {"--help"}, {{"DOSRUN_CONFIG", settings}}, 127, "",
       "dosrun: " + dir_->path() + "NONE.EXE: no such DOS program\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + testing::PrintToString(c.args));
    const testkit::RunResult r = Run(c.program, c.args, c.env);
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// The pages render without a warning, carry the system's version, and
// document in the right section every argument, variable and exit status
// the program's --help lists.
TEST_F(Usage, ManualPagesRenderAndAgreeWithTheHelp) {
  if (testkit::Run({"man", "--version"}).exitCode != 0) GTEST_SKIP() << "man is not installed";
  const std::map<std::string, std::string> sectionOf = {
      {"Arguments", "OPTIONS"}, {"Options", "OPTIONS"}, {"Environment", "ENVIRONMENT"},
      {"Exit status", "EXIT STATUS"}};
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    const std::string page = kSource + "docs/man/" + p.name + "." + p.section;
    const std::string source = testkit::ReadFile(page);
    EXPECT_NE(source.find("\n.TH " + p.name + " " + p.section + " "), std::string::npos);
    EXPECT_NE(source.find(" \"Tallivos " + kSystemVersion + "\" "), std::string::npos);

    testkit::RunOptions options;
    options.env = {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}};
    const testkit::RunResult man = testkit::Run({"man", "--warnings", "-l", page}, options);
    EXPECT_EQ(man.exitCode, 0);
    EXPECT_EQ(man.err, "");

    // The rendered page's sections: heading -> its lines.
    std::map<std::string, std::vector<std::string>> sections;
    std::string heading;
    for (const std::string& line : testkit::Lines(man.out)) {
      if (!line.empty() && line[0] != ' ') heading = line;
      else sections[heading].push_back(line);
    }
    EXPECT_TRUE(sections.count("NAME"));
    const auto lower = [](std::string s) {
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    const testkit::RunResult help = Run(p.name, {"--help"});
    for (const auto& [list, terms] : HelpLists(help.out)) {
      ASSERT_TRUE(sectionOf.count(list)) << list;
      const std::vector<std::string>& lines = sections[sectionOf.at(list)];
      for (const std::string& term : terms) {
        // A tagged paragraph: the term at the page's indent, alone or before
        // its text.
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
          const std::string tag = "       " + lower(term);
          const std::string low = lower(l);
          return low == tag || low.starts_with(tag + " ");
        });
        EXPECT_TRUE(found) << "`" << term << "` not in " << sectionOf.at(list) << " of " << page;
      }
    }
  }
}

TEST_F(Usage, InstallPutsThePagesAndTheDocumentsIntoDoc) {
  std::vector<std::pair<std::string, std::string>> files;  // source, installed
  for (const Program& p : kPrograms) {
    const std::string page = p.name + "." + p.section;
    files.emplace_back(kSource + "docs/man/" + page, Prog() + "doc/" + page);
  }
  for (const std::string& doc : kDocuments) {
    files.emplace_back(kSource + "docs/" + doc, Prog() + "doc/" + doc);
  }
  for (const auto& [source, installed] : files) {
    EXPECT_TRUE(testkit::Exists(installed)) << installed;
    EXPECT_EQ(testkit::ReadFile(installed), testkit::ReadFile(source)) << installed;
  }
}

}  // namespace
