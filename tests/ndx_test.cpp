// The NDX B-tree against a model: the same random adds, removes and finds on
// the index and on an ordered multiset of (key, record number), whole scans
// compared in both directions, and the tree's invariants checked on the file.
#include "data/ndx.h"

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include "tests/testkit/testkit.h"

#include "data/dbase.h"
#include "tests/dbase_fixtures.h"

namespace {

// Keys with their record numbers, in index order; a (key, record) pair is
// held once, as the index holds it.
using Model = std::set<std::pair<std::string, std::int32_t>>;

std::vector<std::pair<std::string, std::int32_t>> ScanForward(tal::Index& index) {
  std::vector<std::pair<std::string, std::int32_t>> out;
  std::int32_t record = 0;
  int rc = tal::IndexLocate(index, "", tal::kLocateFirst, record);
  while (rc == tal::kDbOk) {
    out.emplace_back(index.CurrentKey(), record);
    rc = tal::IndexLocate(index, "", tal::kLocateNext, record);
  }
  EXPECT_EQ(rc, tal::kDbEndOfIndex);
  return out;
}

std::vector<std::pair<std::string, std::int32_t>> ScanBackward(tal::Index& index) {
  std::vector<std::pair<std::string, std::int32_t>> out;
  std::int32_t record = 0;
  int rc = tal::IndexLocate(index, "", tal::kLocateLast, record);
  while (rc == tal::kDbOk) {
    out.emplace_back(index.CurrentKey(), record);
    rc = tal::IndexLocate(index, "", tal::kLocatePrevious, record);
  }
  EXPECT_EQ(rc, tal::kDbEndOfIndex);
  std::reverse(out.begin(), out.end());
  return out;
}

void ExpectSameAsModel(tal::Index& index, const std::string& path, const Model& model,
                       int minDepth) {
  const std::vector<std::pair<std::string, std::int32_t>> expected(model.begin(), model.end());
  ASSERT_EQ(ScanForward(index), expected);
  ASSERT_EQ(ScanBackward(index), expected);
  ASSERT_EQ(tal::IndexClose(index), tal::kDbOk);
  const dbtest::IndexContents file = dbtest::ReadIndexFile(path);
  ASSERT_EQ(file.status, tal::kDbOk) << file.problem;
  ASSERT_EQ(file.entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(file.entries[i].key, expected[i].first);
    ASSERT_EQ(static_cast<std::int32_t>(file.entries[i].record), expected[i].second);
  }
  EXPECT_GE(file.depth, minDepth);
}

class NdxModel : public ::testing::TestWithParam<int> {};

TEST_P(NdxModel, RandomOperationsMatchTheModel) {
  const int openMode = GetParam();
  testkit::TempDir dir;
  const std::string path = dir / "MODEL.NDX";
  tal::Index index;
  ASSERT_EQ(tal::IndexOpen(index, path, "Dropctr+UserName", 27, openMode + 6), tal::kDbOk);

  std::mt19937 rng(20260 + openMode);
  // A small alphabet and short stems give many equal keys, which must order
  // by record number and may run across several leaves.
  auto randomKey = [&] {
    std::string key(2 + rng() % 12, ' ');
    for (char& c : key) c = static_cast<char>('A' + rng() % 4);
    if (rng() % 8 == 0) key[0] = static_cast<char>(0xE0 + rng() % 16);  // bytes above 127
    return dbtest::Pad(key, 27);
  };
  Model model;
  const int rounds = 4;
  for (int round = 0; round < rounds; ++round) {
    const int grow = round < 2 ? 5000 : 1500;
    for (int op = 0; op < grow; ++op) {
      const unsigned pick = rng() % 10;
      if (pick < 6 || model.empty()) {
        const std::string key = randomKey();
        const auto record = static_cast<std::int32_t>(1 + rng() % 300);
        ASSERT_EQ(tal::IndexAddKey(index, key, record), tal::kDbOk);
        model.emplace(key, record);
      } else if (pick < 9) {
        auto it = model.begin();
        std::advance(it, static_cast<long>(rng() % model.size()));
        // The key as callers pass it: trailing blanks trimmed.
        std::string key = it->first;
        key.erase(key.find_last_not_of(' ') + 1);
        ASSERT_EQ(tal::IndexDeleteKey(index, key, it->second), tal::kDbOk);
        model.erase(it);
      } else {
        const std::string key = randomKey();
        std::int32_t record = -1;
        const int rc = tal::IndexLocate(index, key, tal::kLocateExact, record);
        auto it = model.lower_bound({key, 0});
        if (it != model.end() && it->first == key) {
          ASSERT_EQ(rc, tal::kDbOk);
          ASSERT_EQ(record, it->second);
          ASSERT_EQ(index.CurrentKey(), key);
        } else {
          ASSERT_EQ(rc, tal::kDbKeyNotFound);
        }
      }
    }
    // Removing a key that is not there changes nothing and is no error.
    ASSERT_EQ(tal::IndexDeleteKey(index, "ZZZ", 1), tal::kDbOk);
    ExpectSameAsModel(index, path, model, round < 2 ? 3 : 1);
    ASSERT_EQ(tal::IndexOpen(index, path, openMode), tal::kDbOk);
    EXPECT_EQ(index.KeyExpression(), "Dropctr+UserName");
    EXPECT_EQ(index.KeyLength(), 27);
    if (round == 1) {
      // Shrink hard: pages empty out and the tree loses levels.
      while (model.size() > 40) {
        auto it = model.begin();
        std::advance(it, static_cast<long>(rng() % model.size()));
        ASSERT_EQ(tal::IndexDeleteKey(index, it->first, it->second), tal::kDbOk);
        model.erase(it);
      }
      ExpectSameAsModel(index, path, model, 1);
      ASSERT_EQ(tal::IndexOpen(index, path, openMode), tal::kDbOk);
    }
  }
  // Down to nothing and back.
  for (const auto& [key, record] : model) ASSERT_EQ(tal::IndexDeleteKey(index, key, record), tal::kDbOk);
  model.clear();
  std::int32_t record = 0;
  EXPECT_EQ(tal::IndexLocate(index, "", tal::kLocateLast, record), tal::kDbEndOfIndex);
  EXPECT_EQ(tal::IndexLocate(index, "", tal::kLocateFirst, record), tal::kDbEndOfIndex);
  ASSERT_EQ(tal::IndexAddKey(index, "AB", 7), tal::kDbOk);
  model.emplace(dbtest::Pad("AB", 27), 7);
  ExpectSameAsModel(index, path, model, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, NdxModel, ::testing::Values(tal::kOpenSingle, tal::kOpenShared));

TEST(Ndx, AscendingAndDescendingRunsKeepEveryInvariant) {
  // Sorted input splits the same edge of the tree again and again.
  for (bool descending : {false, true}) {
    testkit::TempDir dir;
    const std::string path = dir / "RUN.NDX";
    tal::Index index;
    ASSERT_EQ(tal::IndexOpen(index, path, "UserName", 25, 6), tal::kDbOk);
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
      const int v = descending ? n - i : i;
      char key[16];
      std::snprintf(key, sizeof key, "U%07d", v);
      ASSERT_EQ(tal::IndexAddKey(index, key, i + 1), tal::kDbOk);
    }
    ASSERT_EQ(tal::IndexClose(index), tal::kDbOk);
    const dbtest::IndexContents file = dbtest::ReadIndexFile(path);
    ASSERT_EQ(file.status, tal::kDbOk) << file.problem;
    EXPECT_EQ(file.entries.size(), static_cast<std::size_t>(n));
    EXPECT_GE(file.depth, 3);
  }
}

TEST(Ndx, ExactFindTouchesNoMorePagesThanTheTreeIsDeep) {
  testkit::TempDir dir;
  const std::string path = dir / "DEPTH.NDX";
  tal::Index index;
  ASSERT_EQ(tal::IndexOpen(index, path, "Dropctr+UserName", 27, 6), tal::kDbOk);
  std::mt19937 rng(7);
  std::vector<std::string> keys;
  for (int i = 0; i < 20000; ++i) {
    std::string key(27, ' ');
    for (char& c : key) c = static_cast<char>('a' + rng() % 26);
    keys.push_back(key);
    ASSERT_EQ(tal::IndexAddKey(index, key, i + 1), tal::kDbOk);
  }
  ASSERT_EQ(tal::IndexClose(index), tal::kDbOk);
  const dbtest::IndexContents file = dbtest::ReadIndexFile(path);
  ASSERT_EQ(file.status, tal::kDbOk) << file.problem;
  ASSERT_GE(file.depth, 3);
  for (int mode : {tal::kOpenSingle, tal::kOpenShared}) {
    ASSERT_EQ(tal::IndexOpen(index, path, mode), tal::kDbOk);
    for (int i = 0; i < 200; ++i) {
      const std::uint64_t before = index.PagesTouched();
      std::int32_t record = 0;
      ASSERT_EQ(tal::IndexLocate(index, keys[static_cast<std::size_t>(i) * 97], tal::kLocateExact, record),
                tal::kDbOk);
      EXPECT_EQ(record, i * 97 + 1);
      EXPECT_LE(index.PagesTouched() - before, static_cast<std::uint64_t>(file.depth));
    }
    ASSERT_EQ(tal::IndexClose(index), tal::kDbOk);
  }
}

}  // namespace
