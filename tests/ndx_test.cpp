// The NDX B-tree against a model: the same random adds, removes and finds on
// the index and on an ordered multiset of (key, record number), whole scans
// compared in both directions, and the tree's invariants checked on the file.
#include "dbase/ndx.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include "tests/testkit/testkit.h"

#include "dbase/bytes.h"
#include "dbase/dbase.h"
#include "tests/dbase_fixtures.h"

namespace {

// Keys with their record numbers. Equal keys are kept in record-number
// order and a (key, record) pair is held once, as the index holds them.
using Model = std::multimap<std::string, std::int32_t>;

// Walks the run of equal keys to the first entry whose record is not below the new one, so equal
// keys stay in record order. An equal pair is skipped, as the index is expected to do: with "AB"
// held for records 3 and 9, adding 7 stops at 9 and gives 3, 7, 9, while adding 9 again returns at
// once.
void ModelAdd(Model& model, const std::string& key, std::int32_t record) {
  auto [it, end] = model.equal_range(key);
  while (it != end && it->second < record) ++it;
  if (it != end && it->second == record) return;
  model.emplace_hint(it, key, record);  // placed just before the hint
}

// Positional locate modes take an empty key. Each step reads the current key from the handle, and
// the walk must end with kDbEndOfIndex rather than an error.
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
  // The backward walk is reversed so that it compares against the same ascending list as the
  // forward walk.
  std::reverse(out.begin(), out.end());
  return out;
}

// Compares both walks with the model, then reads the closed file on its own, where ReadIndexFile
// also reports broken tree rules through status and problem. minDepth is a lower bound on the
// tree's depth.
void ExpectSameAsModel(tal::Index& index, const std::string& path, const Model& model,
                       int minDepth) {
  const std::vector<std::pair<std::string, std::int32_t>> expected(model.begin(), model.end());
  ASSERT_EQ(ScanForward(index), expected);
  ASSERT_EQ(ScanBackward(index), expected);
  // The handle is closed here, so every caller reopens it before its next operation.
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
  // Either kOpenSingle or kOpenShared, from the instantiation below.
  const int openMode = GetParam();
  testkit::TempDir dir;
  const std::string path = dir / "MODEL.NDX";
  tal::Index index;
  ASSERT_EQ(tal::IndexOpen(index, path, "Dropctr+UserName", 27, openMode + 6), tal::kDbOk);

  // The seed differs per mode, so the two modes run different operation sequences.
  std::mt19937 rng(20260 + openMode);
  // A small alphabet and short stems give many equal keys, which must order
  // by record number and may run across several leaves.
  auto randomKey = [&] {
    // Lengths run from 2 to 13 over four letters, padded to 27. Record numbers run only from 1 to
    // 300, so exact repeats of a (key, record) pair occur and the index must ignore them just as
    // ModelAdd does.
    std::string key(2 + rng() % 12, ' ');
    for (char& c : key) c = static_cast<char>('A' + rng() % 4);
    if (rng() % 8 == 0) key[0] = static_cast<char>(0xE0 + rng() % 16);  // bytes above 127
    return tal::PadRight(key, 27);
  };
  Model model;
  const int rounds = 4;
  for (int round = 0; round < rounds; ++round) {
    // Rounds 0 and 1 add enough keys for a tree of at least three levels. Later rounds work at a
    // smaller scale.
    const int grow = round < 2 ? 5000 : 1500;
    for (int op = 0; op < grow; ++op) {
      const unsigned pick = rng() % 10;
      // Six picks in ten add, three delete and one finds. An empty model forces an add, because a
      // delete needs an entry to pick.
      if (pick < 6 || model.empty()) {
        const std::string key = randomKey();
        const auto record = static_cast<std::int32_t>(1 + rng() % 300);
        ASSERT_EQ(tal::IndexAddKey(index, key, record), tal::kDbOk);
        ModelAdd(model, key, record);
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
        // Equal keys sort by record number, so lower_bound lands on the lowest record of the key.
        // An exact find must therefore return that lowest record.
        const int rc = tal::IndexLocate(index, key, tal::kLocateExact, record);
        auto it = model.lower_bound(key);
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
    // The depth bound is 3 only after the two large rounds, because round 1 ends by shrinking the
    // tree.
    ExpectSameAsModel(index, path, model, round < 2 ? 3 : 1);
    // Opening with only path and mode reads the expression and key length back from the file's
    // header.
    ASSERT_EQ(tal::IndexOpen(index, path, openMode), tal::kDbOk);
    EXPECT_EQ(index.KeyExpression(), "Dropctr+UserName");
    EXPECT_EQ(index.KeyLength(), 27);
    // Only after round 1: the tree drops to 40 entries and must still match the model with a depth
    // of at least one.
    if (round == 1) {
      // Shrink hard: pages empty out and the tree loses levels.
      while (model.size() > 40) {
        auto it = model.begin();
        std::advance(it, static_cast<long>(rng() % model.size()));
        // Passes the padded key from the model, so deletes are tested with both the trimmed and
        // the padded form.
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
  // The index stores keys padded to the key length, so the model holds "AB" padded to 27.
  ASSERT_EQ(tal::IndexAddKey(index, "AB", 7), tal::kDbOk);
  ModelAdd(model, tal::PadRight("AB", 27), 7);
  ExpectSameAsModel(index, path, model, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, NdxModel, ::testing::Values(tal::kOpenSingle, tal::kOpenShared));

TEST(Ndx, AscendingAndDescendingRunsKeepEveryInvariant) {
  // Sorted input splits the same edge of the tree again and again.
  for (bool descending : {false, true}) {
    testkit::TempDir dir;
    const std::string path = dir / "RUN.NDX";
    tal::Index index;
    // "U%07d" yields 8-character keys, such as U0000042, in a 25-byte key.
    ASSERT_EQ(tal::IndexOpen(index, path, "UserName", 25, 6), tal::kDbOk);
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
      // Ascending values run from 0 to 2999 and descending from 3000 down to 1. Record numbers are
      // i + 1 either way.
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
  // Key i gets record i + 1. That is why the find for keys[i * 97] expects i * 97 + 1, where the
  // largest index, 199 * 97 = 19303, is still below 20000.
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
      // One page per level: a find may read at most depth pages, counted through the handle's
      // PagesTouched.
      EXPECT_LE(index.PagesTouched() - before, static_cast<std::uint64_t>(file.depth));
    }
    ASSERT_EQ(tal::IndexClose(index), tal::kDbOk);
  }
}

// A handle's page cache holds as many pages as it is given: each is found
// again by its number, at the same address (callers keep pointers into pages
// while fetching more) and with what was stored in it, and a number never
// added is not found. Numbers in runs and numbers 4096 apart (equal low
// bits) crowd the same places of the table.
TEST(NdxPageCache, PagesStayFoundAndInPlaceAsTheCacheGrows) {
  using tal::ndx::PageCache;
  PageCache cache;
  EXPECT_EQ(cache.Find(1), nullptr);
  std::vector<std::uint32_t> numbers;
  for (std::uint32_t i = 1; i <= 3000; ++i) numbers.push_back(i);
  // Shifting by 12 gives multiples of 4096, up to 3000 << 12 = 12288000, which share their low 12
  // bits.
  for (std::uint32_t i = 1; i <= 3000; ++i) numbers.push_back(i << 12);
  std::vector<PageCache::Slot*> slots;
  for (std::uint32_t number : numbers) {
    // A fresh slot comes back with validIn 0 and not dirty. The number is stored both in its bytes
    // and in validIn, so a mixed-up slot shows.
    PageCache::Slot& slot = cache.Get(number);
    EXPECT_EQ(slot.validIn, 0u);
    EXPECT_FALSE(slot.dirty);
    tal::bytes::Put32(slot.bytes.data(), number);
    slot.validIn = number;
    slots.push_back(&slot);
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    // Pointers taken during the 6000 Gets must still match, so growing the cache never moves a
    // slot.
    ASSERT_EQ(cache.Find(numbers[i]), slots[i]) << numbers[i];
    ASSERT_EQ(&cache.Get(numbers[i]), slots[i]) << numbers[i];
    EXPECT_EQ(tal::bytes::Get32(slots[i]->bytes.data()), numbers[i]);
    EXPECT_EQ(slots[i]->validIn, numbers[i]);
  }
  for (std::uint32_t absent : {3001u, 4095u, 3001u << 12, 0xFFFFFFFFu}) {
    EXPECT_EQ(cache.Find(absent), nullptr) << absent;
  }
  // Slots still exist after ForgetAll, which is why they are read through the kept pointers: every
  // validIn is reset to 0.
  cache.ForgetAll();
  for (PageCache::Slot* slot : slots) ASSERT_EQ(slot->validIn, 0u);
}

// Runs what callers do with an index (open, both scans, a find, an add) and
// returns the first status that is neither success nor a normal end.
int FirstFault(const std::string& path, int mode) {
  tal::Index index;
  if (int rc = tal::IndexOpen(index, path, mode); rc != tal::kDbOk) return rc;
  std::int32_t record = 0;
  for (auto [start, step] : {std::pair{tal::kLocateFirst, tal::kLocateNext},
                             std::pair{tal::kLocateLast, tal::kLocatePrevious}}) {
    int rc = tal::IndexLocate(index, "", start, record);
    // The guard bounds each walk, so a damaged file cannot keep the test running forever.
    for (int guard = 0; rc == tal::kDbOk && guard < 100000; ++guard) {
      rc = tal::IndexLocate(index, "", step, record);
    }
    if (rc != tal::kDbOk && rc != tal::kDbEndOfIndex) return rc;
  }
  // "ZZZ" is missing from the index, so kDbKeyNotFound counts as a normal answer. The add
  // afterwards exercises the write path.
  for (const char* key : {"KEY 0005", "KEY 0150", "ZZZ"}) {
    const int rc = tal::IndexLocate(index, key, tal::kLocateExact, record);
    if (rc != tal::kDbOk && rc != tal::kDbKeyNotFound) return rc;
  }
  if (int rc = tal::IndexAddKey(index, "KEY 0077X", 9); rc != tal::kDbOk) return rc;
  return tal::kDbOk;
}

TEST(NdxDamage, EveryFaultIsAStatusNeverACrashOrAHang) {
  testkit::TempDir dir;
  const std::string good = dir / "GOOD.NDX";
  {
    tal::Index index;
    ASSERT_EQ(tal::IndexOpen(index, good, "UserName", 25, 6), tal::kDbOk);
    for (int i = 0; i < 300; ++i) {
      char key[16];
      // 37 and 300 share no factor, so every number from 0 to 299 appears once, in scrambled
      // order, with record i + 1.
      std::snprintf(key, sizeof key, "KEY %04d", (i * 37) % 300);
      ASSERT_EQ(tal::IndexAddKey(index, key, i + 1), tal::kDbOk);
    }
    ASSERT_EQ(tal::IndexClose(index), tal::kDbOk);
  }
  const std::string original = testkit::ReadFile(good);
  ASSERT_EQ(dbtest::ReadIndexFile(good).depth, 3);
  auto u8 = [](std::string& f) { return reinterpret_cast<std::uint8_t*>(f.data()); };
  // Read from the undamaged header: its first word is taken as the root page and its second as the
  // page count. The cases below build on both.
  const std::uint32_t root = tal::bytes::Get32(u8(const_cast<std::string&>(original)));
  const std::uint32_t pages = tal::bytes::Get32(u8(const_cast<std::string&>(original)) + 4);
  // Page 1, the first leaf ever written, stays the leftmost leaf.
  auto child = [&](std::string& f, std::uint32_t page, int i) {
    // Pages are 512 bytes. Entry i lies 4 + i * 36 bytes into the page, with its child pointer at
    // its start and its key 8 bytes in.
    return u8(f) + page * 512 + 4 + i * 36;
  };
  using tal::bytes::Put16;
  using tal::bytes::Put32;
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    int status;
  } cases[] = {
      {"untouched", [](std::string&) {}, tal::kDbOk},
      {"root past the end", [&](std::string& f) { Put32(u8(f), pages + 3); }, tal::kDbBadPagePointer},
      {"root zero", [&](std::string& f) { Put32(u8(f), 0); }, tal::kDbBadPagePointer},
      {"more pages than the file", [&](std::string& f) { Put32(u8(f) + 4, pages + 9); },
       tal::kDbBadPagePointer},
      {"file cut short", [&](std::string& f) { f.resize(f.size() - 3 * 512); }, tal::kDbBadPagePointer},
      {"shorter than a header", [](std::string& f) { f.resize(100); }, tal::kDbNotAnIndex},
      {"key length 0", [&](std::string& f) { Put16(u8(f) + 12, 0); }, tal::kDbKeyLengthUnfit},
      {"key length 600", [&](std::string& f) { Put16(u8(f) + 12, 600); }, tal::kDbKeyLengthUnfit},
      {"group too long for a page",
       [&](std::string& f) { Put16(u8(f) + 18, 300); }, tal::kDbKeyLengthUnfit},
      {"more keys per page than fit",
       [&](std::string& f) { Put16(u8(f) + 14, 20); }, tal::kDbKeyLengthUnfit},
      {"group shorter than the key", [&](std::string& f) { Put16(u8(f) + 18, 20); },
       tal::kDbKeyLengthUnfit},
      {"numeric keys", [&](std::string& f) { Put16(u8(f) + 16, 1); }, tal::kDbUnsupportedKeyType},
      {"expression without end", [](std::string& f) { std::memset(f.data() + 24, 'X', 488); },
       tal::kDbNotAnIndex},
      {"child past the end", [&](std::string& f) { Put32(child(f, root, 0), pages + 40); },
       tal::kDbBadPagePointer},
      {"child pointing to its parent", [&](std::string& f) { Put32(child(f, root, 1), root); },
       tal::kDbIndexDamaged},
      {"loop through a grandchild",
       [&](std::string& f) {
         // middle is the root's first child. Pointing middle's second child back at the root
         // closes a cycle two levels deep.
         const std::uint32_t middle = tal::bytes::Get32(child(f, root, 0));
         Put32(child(f, middle, 1), root);
       },
       tal::kDbIndexDamaged},
      {"leaf hung one level too high", [&](std::string& f) { Put32(child(f, root, 1), 1); },
       tal::kDbIndexDamaged},
      {"key count above the page's room",
       [&](std::string& f) { Put32(u8(f) + root * 512, 15); }, tal::kDbIndexDamaged},
      {"leaf entry with a child",
       [&](std::string& f) { Put32(child(f, 1, 0), 2); }, tal::kDbIndexDamaged},
      {"keys out of order in a leaf",
       [&](std::string& f) {
         // Swaps the 25 key bytes of the first two entries of leaf 1, the leftmost leaf.
         std::swap_ranges(child(f, 1, 0) + 8, child(f, 1, 0) + 8 + 25, child(f, 1, 1) + 8);
       },
       tal::kDbIndexDamaged},
      {"keys out of order across leaves",
       [&](std::string& f) {
         // Writes the smallest key into the first entry of middle's second child. It then sorts
         // below keys in the leaf to its left.
         const std::uint32_t middle = tal::bytes::Get32(child(f, root, 0));
         const std::uint32_t second = tal::bytes::Get32(child(f, middle, 1));
         std::memcpy(child(f, second, 0) + 8, "KEY 0000", 8);
       },
       tal::kDbIndexDamaged},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the good bytes.
    std::string bytes = original;
    c.damage(bytes);
    const std::string path = dir / "BAD.NDX";
    // The shared mode finds its place again by key at every step: a damaged
    // order must not send it round in circles either.
    for (int mode : {tal::kOpenSingle, tal::kOpenShared}) {
      // The file is rewritten before each mode, since FirstFault's add may change it.
      ASSERT_TRUE(testkit::WriteFile(path, bytes));
      const int status = FirstFault(path, mode);
      EXPECT_EQ(status, c.status) << c.what << " (mode " << mode << "): " << tal::TableErrorText(status);
    }
  }
}

}  // namespace
