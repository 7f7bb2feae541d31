// The dBASE III single-key index (.NDX): a B-tree of 512-byte pages with
// character keys. Page n starts at byte 512 * n; page 0 is the header; page
// number 0 in a pointer means none.
//
// Header (page 0):
//
// | Offset | Size | Content                                                     |
// |--------|------|-------------------------------------------------------------|
// | 0      | 4    | root page number                                            |
// | 4      | 4    | pages in the file, header included (the next new page)      |
// | 8      | 4    | reserved, 0                                                 |
// | 12     | 2    | key length, 1-100                                           |
// | 14     | 2    | keys per page = (512 - 8) div group length                  |
// | 16     | 2    | key type: 0 character (the only type this layer handles)    |
// | 18     | 2    | group length = 8 + key length rounded up to a multiple of 4 |
// | 20     | 2    | 0                                                           |
// | 22     | 1    | reserved                                                    |
// | 23     | 1    | unique flag (0; duplicate keys allowed)                     |
// | 24     | 488  | key expression, NUL-terminated, at most 100 characters      |
//
// Node page:
//
// | Offset          | Size         | Content                                     |
// |-----------------|--------------|---------------------------------------------|
// | 0               | 4            | number of keys n                            |
// | 4 + i * group   | 4            | entry i: child page (0 in a leaf)           |
// | 8 + i * group   | 4            | entry i: record number (0 in interior pages)|
// | 12 + i * group  | key length   | entry i: key, then 0 up to the group length |
// | 4 + n * group   | 4            | interior only: the (n + 1)-th child pointer |
//
// Invariants kept by this writer: every leaf at the same depth; entries
// ordered by (key bytes unsigned, record number); interior key i equal to the
// highest key of child i's subtree (searches descend into the first entry whose
// key is >= the key sought, else the last pointer); every page but the root
// holds at least one key. Pages emptied by removals are not reused (the
// format has no free list); the file keeps its size.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbfile.h"

namespace tal::ndx {

inline constexpr int kPageSize = 512;
inline constexpr int kRootOffset = 0;
inline constexpr int kPageCountOffset = 4;
inline constexpr int kReservedOffset = 8;
inline constexpr int kKeyLengthOffset = 12;
inline constexpr int kMaxKeysOffset = 14;
inline constexpr int kKeyTypeOffset = 16;
inline constexpr int kGroupLengthOffset = 18;
inline constexpr int kUniqueOffset = 23;
inline constexpr int kExpressionOffset = 24;
inline constexpr int kMaxExpression = 100;
inline constexpr int kMaxKeyLength = 100;

inline constexpr int kNodeCountOffset = 0;
inline constexpr int kEntriesOffset = 4;
inline constexpr int kEntryChildOffset = 0;
inline constexpr int kEntryRecordOffset = 4;
inline constexpr int kEntryKeyOffset = 8;

// Deeper than any real tree (two keys per page at least): a deeper descent
// means a page pointer loop.
inline constexpr int kMaxDepth = 40;

int GroupLengthFor(int keyLength);

using Page = std::array<std::uint8_t, kPageSize>;

// The pages an index handle holds in memory, by page number. Slots live in
// blocks that never move, so a pointer into a page stays valid while more
// pages are added; an open-addressed table finds a slot by its page number.
// A handle that reads a few pages costs one allocation, not one per page
// (and one per map node) as a node-based map would.
class PageCache {
 public:
  struct Slot {
    Page bytes;
    std::uint32_t number;
    std::uint32_t validIn;  // the generation the bytes belong to; 0 none
    bool dirty;
  };

  PageCache() = default;
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;

  // The slot of page number, or nullptr.
  Slot* Find(std::uint32_t number);
  // The slot of page number, added when missing (validIn 0, not dirty,
  // bytes undefined).
  Slot& Get(std::uint32_t number);
  // Marks every slot as holding no generation's bytes.
  void ForgetAll();

 private:
  static constexpr std::uint32_t kBlockSlots = 16;

  Slot& At(std::uint32_t slot) { return blocks_[slot / kBlockSlots][slot % kBlockSlots]; }
  std::uint32_t Home(std::uint32_t number) const {
    return (number * 0x9E3779B1u) >> shift_;
  }
  void Rehash(std::size_t size);

  std::vector<std::unique_ptr<Slot[]>> blocks_;
  std::uint32_t count_ = 0;
  // Slot number + 1 at each place, 0 for a free place; a power of two
  // long, at most half used.
  std::vector<std::uint32_t> places_;
  int shift_ = 32;
};

struct Entry {
  std::string key;            // padded to the key length
  std::uint32_t record = 0;
};

class Tree {
 public:
  Tree() = default;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // Reads and checks the header of an open index file.
  int Load(DbFile* file);
  // Writes a new empty index (header and one empty leaf) into file.
  int Create(DbFile* file, std::string_view expression, int keyLength);
  // Forgets every page held in memory and rereads the header; the cursor
  // keeps its key and record number and finds its place again when moved.
  int Refresh();
  // Writes changed pages, then the header.
  int Flush();

  int keyLength() const { return keyLength_; }
  const std::string& expression() const { return expression_; }
  std::uint64_t pagesTouched() const { return touched_; }

  // Blank-pads key to the key length; kDbKeyTooLong when it is longer.
  int PadKey(std::string_view key, std::string& padded) const;

  // Keys are padded. Insert places (key, record) after equal keys with a
  // lower record number; a pair already present stays single. Remove takes
  // out the entry (key, record) and returns kDbOk when there is none.
  int Insert(const std::string& key, std::uint32_t record);
  int Remove(const std::string& key, std::uint32_t record);

  // Cursor moves; each sets the cursor on success and leaves it otherwise.
  int FindExact(const std::string& key, Entry& out);     // kDbKeyNotFound
  int Seek(const std::string& key, Entry& out);          // first >= key; kDbEndOfIndex
  int First(Entry& out);
  int Last(Entry& out);
  int Next(Entry& out);
  int Previous(Entry& out);

  // Walks the whole tree and checks every invariant above (order, separator
  // keys, depth, counts); fills entries in order. A description of the first
  // fault goes to problem.
  // depth receives the number of levels (1 for a lone leaf).
  int Check(std::vector<Entry>* entries, std::string* problem, int* depth = nullptr);

 private:
  struct Step {
    std::uint32_t page = 0;
    int pos = 0;
  };
  using Path = std::vector<Step>;

  int ParseHeader(const std::uint8_t* p, std::uint64_t fileSize);
  int Fetch(std::uint32_t page, std::uint8_t*& bytes);
  int Allocate(std::uint32_t& page, std::uint8_t*& bytes);
  void MarkDirty(std::uint32_t page);

  std::uint8_t* EntryAt(std::uint8_t* p, int i) const { return p + kEntriesOffset + i * group_; }
  int CompareKey(const std::uint8_t* entryKey, const std::string& key) const;
  int CompareEntry(std::uint8_t* p, int i, const std::string& key, std::uint64_t record) const;

  // Descends to the leaf and the first entry >= (key, record), walking on
  // to later leaves past runs of equal keys. at == false at the end.
  int LowerBound(const std::string& key, std::uint64_t record, Path& path, bool& at);
  int Edge(bool last, Entry& out);
  int EdgePath(bool last, Path& path, bool& at);
  int DescendEdge(std::uint32_t page, bool rightmost, Path& path);
  int StepNext(Path& path, bool& at);
  int StepPrevious(Path& path, bool& at);
  int LeafBeside(Path& path, bool forward, bool& at);
  int EntryOf(const Path& path, Entry& out);
  int SetCursor(const Path& path, Entry& out);
  int SetStep(const Path& path, Entry& out, int direction);

  int InsertSeparator(Path& path, int level, std::uint32_t left, std::uint32_t right,
                      const std::uint8_t* separator);
  int UpdateMax(Path& path, int level, const std::uint8_t* maxKey);
  int RemoveChild(Path& path, int level);
  int Underflow(Path& path, int level);

  int CheckNode(std::uint32_t page, int depth, int& leafDepth, const std::uint8_t* upper,
                std::vector<Entry>* entries, Entry& previous, bool& havePrevious,
                std::uint64_t& visited, std::string* problem);

  DbFile* file_ = nullptr;
  std::uint32_t root_ = 0;
  std::uint32_t pageCount_ = 0;
  int keyLength_ = 0;
  int group_ = 0;
  int maxKeys_ = 0;
  std::string expression_;
  // Pages read or made, by number; a page is current when its validIn
  // equals generation_ (Refresh starts a new generation). Only pages the
  // handle has touched are held, so opening and closing an index costs the
  // same whatever its size.
  PageCache cache_;
  std::uint32_t generation_ = 1;
  std::vector<std::uint32_t> dirtyPages_;
  bool headerDirty_ = false;
  int leafDepth_ = -1;
  std::uint64_t touched_ = 0;  // page fetches, a page fetched again at once counted once
  std::uint32_t lastTouched_ = 0;

  // The cursor: its entry, and the path to it while no change has been
  // made since it was set (pathValid_).
  bool hasCursor_ = false;
  Entry cursor_;
  Path cursorPath_;
  bool pathValid_ = false;
};

}  // namespace tal::ndx
