/*
 * Reads and maintains a B+-tree index stored in fixed-size pages of a file. Page 0 is a header
 * holding the root page, page count, key length, entry size and key expression; every other page
 * holds a count followed by entries of child pointer, record number and key. Tree reads pages
 * through a PageCache whose slots are stamped with a generation, so Refresh can make every cached
 * page stale at once; edits mark pages dirty and Flush writes them and the header back. Searches
 * build a Path of (page, position) steps from root to leaf, which cursor moves, insertion splits
 * and removal merges all walk back up. Load or Create must run first, since every other call reads
 * through file_.
 */
#include "dbase/ndx.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dbase/bytes.h"
#include "dbase/dbase.h"

namespace tal::ndx {

using bytes::Get16;
using bytes::Get32;
using bytes::Put16;
using bytes::Put32;

// Bytes per entry are eight fixed bytes plus the key rounded up to a multiple of four: keyLength
// 10 gives 8 + 12 = 20.
int GroupLengthFor(int keyLength) { return 8 + (keyLength + 3) / 4 * 4; }

// ---- Header ----------------------------------------------------------------

int Tree::ParseHeader(const std::uint8_t* p, std::uint64_t fileSize) {
  // Every header field is validated before any member changes, so a failed parse leaves the
  // previously loaded state in place.
  const std::uint32_t root = Get32(p + kRootOffset);
  const std::uint32_t pages = Get32(p + kPageCountOffset);
  const int keyLength = Get16(p + kKeyLengthOffset);
  const int maxKeys = Get16(p + kMaxKeysOffset);
  const int keyType = Get16(p + kKeyTypeOffset);
  const int group = Get16(p + kGroupLengthOffset);
  // Only key type 0 is accepted; the page checks in Fetch order keys as raw bytes with memcmp.
  if (keyType != 0) return kDbUnsupportedKeyType;
  if (keyLength < 1 || keyLength > kMaxKeyLength) return kDbKeyLengthUnfit;
  // A page must hold at least two entries and the extra child pointer.
  if (group < 8 + keyLength || maxKeys < 2 ||
      kEntriesOffset + static_cast<long>(maxKeys) * group + 4 > kPageSize) {
    return kDbKeyLengthUnfit;
  }
  // Page 0 is the header, so the root must lie in 1..pages-1 and at least one other page must
  // exist.
  if (pages < 2 || root == 0 || root >= pages) return kDbBadPagePointer;
  // The file may end partway into the last page: 3 pages need at least 2 full pages of file, so a
  // file of 2.5 pages passes while one of 1.5 fails.
  if (static_cast<std::uint64_t>(pages) * kPageSize > fileSize + kPageSize) {
    // More pages announced than the file holds (a last page may be short).
    return kDbBadPagePointer;
  }
  // The expression is a NUL-terminated string that must end inside the header page and be
  // 1..kMaxExpression bytes long.
  const auto* start = reinterpret_cast<const char*>(p + kExpressionOffset);
  const void* nul = std::memchr(start, 0, kPageSize - kExpressionOffset);
  if (nul == nullptr) return kDbNotAnIndex;
  const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nul) - start);
  if (length == 0 || length > kMaxExpression) return kDbNotAnIndex;
  // keyLength_ is zero right after Load or Create; on a later Refresh a changed key length is
  // reported as damage rather than adopted.
  if (keyLength_ != 0 && keyLength != keyLength_) return kDbIndexDamaged;  // changed under us
  root_ = root;
  pageCount_ = pages;
  keyLength_ = keyLength;
  group_ = group;
  maxKeys_ = maxKeys;
  expression_.assign(start, length);
  return kDbOk;
}

int Tree::Load(DbFile* file) {
  // Clearing keyLength_ lets ParseHeader accept whatever key length the file holds; with
  // hasCursor_ off, Next and Previous return kDbNoPosition until a search positions the cursor.
  file_ = file;
  keyLength_ = 0;
  hasCursor_ = false;
  return Refresh();
}

int Tree::Refresh() {
  // Rereads the header and starts a new generation, so Fetch rereads each page from the file on
  // its next use.
  std::uint64_t size = 0;
  if (int rc = file_->Size(size); rc != kDbOk) return rc;
  // A file shorter than one page cannot hold the header.
  if (size < static_cast<std::uint64_t>(kPageSize)) return kDbNotAnIndex;
  Page header {};
  if (int rc = file_->ReadAt(0, header.data(), kPageSize); rc != kDbOk) return rc;
  if (int rc = ParseHeader(header.data(), size); rc != kDbOk) return rc;
  // Every page held is stale now; the buffers stay for reuse. After 2^32
  // generations (a long-running process in shared mode) the count starts
  // again with every page forgotten, so that no old page looks current.
  if (++generation_ == 0) {
    cache_.ForgetAll();
    generation_ = 1;
  }
  // Pending edits are dropped, not written: clearing the dirty flags and the list keeps a later
  // Flush from writing pages of the old generation over the file.
  for (std::uint32_t page : dirtyPages_) {
    if (PageCache::Slot* slot = cache_.Find(page)) slot->dirty = false;
  }
  dirtyPages_.clear();
  headerDirty_ = false;
  // The leaf depth and the cursor's saved path may no longer match the file, so the next walk
  // relearns both.
  leafDepth_ = -1;
  pathValid_ = false;
  return kDbOk;
}

int Tree::Create(DbFile* file, std::string_view expression, int keyLength) {
  // The expression is stored NUL-terminated, so an embedded NUL would cut it short when
  // ParseHeader reads it back.
  if (expression.empty() || expression.size() > kMaxExpression ||
      expression.find('\0') != std::string_view::npos) {
    return kDbBadKeyExpression;
  }
  if (keyLength < 1 || keyLength > kMaxKeyLength) return kDbKeyLengthUnfit;
  file_ = file;
  const int group = GroupLengthFor(keyLength);
  // Two zeroed pages: the header and page 1, an empty root leaf whose count is 0 and whose first
  // child pointer is 0, which IsLeaf reads as a leaf.
  std::vector<std::uint8_t> bytes(2 * kPageSize, 0);
  std::uint8_t* h = bytes.data();
  Put32(h + kRootOffset, 1);
  Put32(h + kPageCountOffset, 2);
  Put16(h + kKeyLengthOffset, static_cast<std::uint32_t>(keyLength));
  // maxKeys is as many whole groups as fit in the page less eight bytes; ParseHeader, run by the
  // Refresh below, checks it against the entries offset and the extra pointer.
  Put16(h + kMaxKeysOffset, static_cast<std::uint32_t>((kPageSize - 8) / group));
  Put16(h + kKeyTypeOffset, 0);
  Put16(h + kGroupLengthOffset, static_cast<std::uint32_t>(group));
  std::memcpy(h + kExpressionOffset, expression.data(), expression.size());
  if (int rc = file_->WriteAt(0, bytes.data(), bytes.size()); rc != kDbOk) return rc;
  // Zero so that the Refresh below adopts the key length from the header just written.
  keyLength_ = 0;
  hasCursor_ = false;
  return Refresh();
}

int Tree::Flush() {
  // A failed write returns at once, leaving dirtyPages_ as it is; pages already written have their
  // flag cleared, so a retry writes only the rest.
  for (std::uint32_t page : dirtyPages_) {
    PageCache::Slot* slot = cache_.Find(page);
    // A listed page whose slot is gone or already clean is skipped.
    if (slot != nullptr && slot->dirty) {
      if (int rc = file_->WriteAt(static_cast<std::uint64_t>(page) * kPageSize,
                                  slot->bytes.data(), kPageSize);
          rc != kDbOk) {
        return rc;
      }
      slot->dirty = false;
    }
  }
  dirtyPages_.clear();
  if (headerDirty_) {
    // Only the root and page count change after Create, so just eight bytes are written; this
    // relies on both fields lying within the header's first eight bytes.
    std::uint8_t h[8];
    Put32(h + kRootOffset, root_);
    Put32(h + kPageCountOffset, pageCount_);
    if (int rc = file_->WriteAt(0, h, sizeof h); rc != kDbOk) return rc;
    headerDirty_ = false;
  }
  return kDbOk;
}

// ---- Page cache ------------------------------------------------------------

PageCache::Slot* PageCache::Find(std::uint32_t number) {
  // With no page cached the table may still be empty, and the probe below would index an empty
  // vector.
  if (count_ == 0) return nullptr;
  // Open addressing with linear probing over a power-of-two table: places_ holds slot index + 1,
  // so 0 marks a free place. Get keeps the table at most half full, so every probe reaches a free
  // place and the loop ends.
  const std::uint32_t mask = static_cast<std::uint32_t>(places_.size()) - 1;
  for (std::uint32_t at = Home(number);; at = (at + 1) & mask) {
    const std::uint32_t held = places_[at];
    if (held == 0) return nullptr;
    Slot& slot = At(held - 1);
    if (slot.number == number) return &slot;
  }
}

PageCache::Slot& PageCache::Get(std::uint32_t number) {
  if (Slot* slot = Find(number)) return *slot;
  // Grows the table before it would pass half full: with 8 places, adding the fifth page doubles
  // it to 16.
  if ((static_cast<std::size_t>(count_) + 1) * 2 > places_.size()) {
    Rehash(places_.empty() ? 2 * kBlockSlots : 2 * places_.size());
  }
  // Slots are allocated in blocks of kBlockSlots; a new block starts whenever count_ reaches a
  // multiple of kBlockSlots.
  if (count_ % kBlockSlots == 0) {
    // Left undefined: a slot's bytes are read or filled before use.
    blocks_.push_back(std::make_unique_for_overwrite<Slot[]>(kBlockSlots));
  }
  const std::uint32_t index = count_++;
  Slot& slot = At(index);
  slot.number = number;
  // validIn 0 never equals a live generation, so Fetch reads the page into this slot unless
  // Allocate fills it first.
  slot.validIn = 0;
  slot.dirty = false;
  const std::uint32_t mask = static_cast<std::uint32_t>(places_.size()) - 1;
  std::uint32_t at = Home(number);
  while (places_[at] != 0) at = (at + 1) & mask;
  places_[at] = index + 1;
  return slot;
}

void PageCache::ForgetAll() {
  // Keeps the slots and their table places but makes every page stale; dirty flags are left
  // untouched.
  for (std::uint32_t index = 0; index < count_; ++index) At(index).validIn = 0;
}

void PageCache::Rehash(std::size_t size) {
  // Rebuilds every place from the slots in index order; size must be a power of two for the mask,
  // and shift_ becomes 32 minus its base-2 log, e.g. 28 for 16 places.
  places_.assign(size, 0);
  shift_ = 32 - std::countr_zero(size);
  const std::uint32_t mask = static_cast<std::uint32_t>(size) - 1;
  for (std::uint32_t index = 0; index < count_; ++index) {
    std::uint32_t at = Home(At(index).number);
    while (places_[at] != 0) at = (at + 1) & mask;
    places_[at] = index + 1;
  }
}

// ---- Pages -----------------------------------------------------------------

int Tree::Fetch(std::uint32_t page, std::uint8_t*& bytes) {
  // Page 0 is the header and pages at or past pageCount_ don't exist, so neither is read as a
  // node.
  if (page == 0 || page >= pageCount_) return kDbBadPagePointer;
  // touched_ counts changes of page rather than calls, so repeated fetches of one page count once.
  if (page != lastTouched_) {
    ++touched_;
    lastTouched_ = page;
  }
  PageCache::Slot& cached = cache_.Get(page);
  // A slot from an older generation, or never filled, is reread and rechecked; validIn stays 0
  // until every check passes, so a page that failed is read again next time.
  if (cached.validIn != generation_) {
    cached.validIn = 0;
    const long long got = file_->ReadSome(static_cast<std::uint64_t>(page) * kPageSize,
                                          cached.bytes.data(), kPageSize);
    if (got < 0) return kDbReadError;
    // At least the count and the first child pointer must have been read; a page beyond the end of
    // the file yields fewer bytes.
    if (got < kEntriesOffset + 4) return kDbBadPagePointer;  // past the end of the file
    // A short last page is padded with zeros, so the checks and later edits see its unused entries
    // as empty.
    std::memset(cached.bytes.data() + got, 0, static_cast<std::size_t>(kPageSize - got));
    const std::uint8_t* p = cached.bytes.data();
    const std::uint32_t n = Get32(p + kNodeCountOffset);
    if (n > static_cast<std::uint32_t>(maxKeys_)) return kDbIndexDamaged;
    // A page is interior when its first child pointer is non-zero; interior pages also use the
    // extra pointer after the last key.
    const bool interior = Get32(p + kEntriesOffset + kEntryChildOffset) != 0;
    const int used = kEntriesOffset + static_cast<int>(n) * group_ + (interior ? 4 : 0);
    if (used > got) return kDbBadPagePointer;
    // Checks pointers 0..n of an interior page (n keys, n + 1 children), each non-zero, below
    // pageCount_ and not the page itself, and entries 0..n-1 of a leaf, whose pointers must all be
    // zero.
    for (std::uint32_t i = 0; i <= n; ++i) {
      if (i == n && !interior) break;
      const std::uint32_t child = Get32(p + kEntriesOffset + i * group_ + kEntryChildOffset);
      if (interior && (child == 0 || child == page)) return kDbIndexDamaged;
      if (interior && child >= pageCount_) return kDbBadPagePointer;
      if (!interior && child != 0) return kDbIndexDamaged;
    }
    // Keys in order inside the page (equal keys by record number in a leaf).
    for (std::uint32_t i = 1; i < n; ++i) {
      // Interior pages may repeat a key, since equal keys can run across leaves; only leaves also
      // order by record number.
      const std::uint8_t* a = p + kEntriesOffset + (i - 1) * group_;
      const std::uint8_t* b = p + kEntriesOffset + i * group_;
      const int c = std::memcmp(a + kEntryKeyOffset, b + kEntryKeyOffset,
                                static_cast<std::size_t>(keyLength_));
      if (c > 0 || (c == 0 && !interior &&
                    Get32(a + kEntryRecordOffset) > Get32(b + kEntryRecordOffset))) {
        return kDbIndexDamaged;
      }
    }
    cached.validIn = generation_;
  }
  bytes = cached.bytes.data();
  return kDbOk;
}

int Tree::Allocate(std::uint32_t& page, std::uint8_t*& bytes) {
  if (pageCount_ >= 0x7FFFFF) return kDbWriteError;  // 4 GiB of pages
  // Every allocation appends a page at pageCount_; pages emptied by removal are not reused by this
  // code.
  page = pageCount_++;
  PageCache::Slot& cached = cache_.Get(page);
  // The page starts zeroed and already current in this generation, so Fetch won't read the
  // unwritten file page; the header is marked dirty for the new page count.
  cached.bytes.fill(0);
  cached.validIn = generation_;
  cached.dirty = false;
  headerDirty_ = true;
  MarkDirty(page);
  bytes = cached.bytes.data();
  return kDbOk;
}

void Tree::MarkDirty(std::uint32_t page) {
  // A page enters dirtyPages_ once per change from clean to dirty, so Flush writes it once.
  PageCache::Slot& cached = cache_.Get(page);
  if (!cached.dirty) {
    cached.dirty = true;
    dirtyPages_.push_back(page);
  }
}

int Tree::CompareKey(const std::uint8_t* entryKey, const std::string& key) const {
  // Keys compare as raw bytes over the full key length; key must hold at least keyLength_ bytes,
  // as PadKey ensures.
  return std::memcmp(entryKey, key.data(), static_cast<std::size_t>(keyLength_));
}

int Tree::CompareEntry(std::uint8_t* p, int i, const std::string& key,
                       std::uint64_t record) const {
  const std::uint8_t* e = EntryAt(p, i);
  if (int c = CompareKey(e + kEntryKeyOffset, key); c != 0) return c;
  // Ties on key are ordered by record number, compared in 64 bits so a caller's record + 1 past
  // the 32-bit range still orders after every stored record.
  const std::uint64_t r = Get32(e + kEntryRecordOffset);
  return r < record ? -1 : (r > record ? 1 : 0);
}

int Tree::PadKey(std::string_view key, std::string& padded) const {
  // Pads with spaces to the key length: keyLength 5 turns "ab" into "ab   "; a longer key is
  // refused rather than cut.
  if (key.size() > static_cast<std::size_t>(keyLength_)) return kDbKeyTooLong;
  padded.assign(key);
  padded.resize(static_cast<std::size_t>(keyLength_), ' ');
  return kDbOk;
}

// ---- Walking ----------------------------------------------------------------

namespace {
// An empty page reads as a leaf, which is how Create's empty root is recognised.
bool IsLeaf(const std::uint8_t* p) { return Get32(p + kEntriesOffset + kEntryChildOffset) == 0; }
int Count(const std::uint8_t* p) { return static_cast<int>(Get32(p + kNodeCountOffset)); }
}  // namespace

// Pre: path holds the steps above page (possibly none).
int Tree::DescendEdge(std::uint32_t page, bool rightmost, Path& path) {
  for (;;) {
    // Follows the first pointer, or the extra last pointer when rightmost, down to a leaf, pushing
    // one step per page; kMaxDepth stops a walk through a pointer cycle.
    if (static_cast<int>(path.size()) >= kMaxDepth) return kDbIndexDamaged;
    std::uint8_t* p = nullptr;
    if (int rc = Fetch(page, p); rc != kDbOk) return rc;
    const int n = Count(p);
    if (IsLeaf(p)) {
      const int depth = static_cast<int>(path.size());
      // All leaves lie at one depth: the first walk records it in leafDepth_ and later walks
      // compare against it.
      if (leafDepth_ >= 0 && depth != leafDepth_) return kDbIndexDamaged;
      leafDepth_ = depth;
      // For rightmost the leaf step is its last entry, or 0 when the leaf is empty; otherwise its
      // first.
      path.push_back({page, rightmost ? std::max(n - 1, 0) : 0});
      return kDbOk;
    }
    const int pos = rightmost ? n : 0;
    path.push_back({page, pos});
    page = Get32(EntryAt(p, pos) + kEntryChildOffset);
  }
}

// Moves path to the first entry of the next non-empty leaf (forward) or to
// the last entry of the previous one.
int Tree::LeafBeside(Path& path, bool forward, bool& at) {
  // The guard limits how many empty leaves can be passed over before the walk is reported as
  // damaged.
  for (std::uint32_t guard = 0; guard <= pageCount_; ++guard) {
    // The lowest branch with a child beside the one the path went down.
    int level = static_cast<int>(path.size()) - 2;
    for (; level >= 0; --level) {
      // Going back needs a left neighbour, pos > 0; going forward needs pos < Count, since pointer
      // n is the last child. The leaf's own step is not examined.
      if (!forward) {
        if (path[level].pos > 0) break;
        continue;
      }
      std::uint8_t* p = nullptr;
      if (int rc = Fetch(path[level].page, p); rc != kDbOk) return rc;
      if (path[level].pos < Count(p)) break;
    }
    // No ancestor has a neighbouring child: the path is already at the first or last leaf of the
    // tree.
    if (level < 0) {
      at = false;
      return kDbOk;
    }
    std::uint8_t* p = nullptr;
    if (int rc = Fetch(path[level].page, p); rc != kDbOk) return rc;
    // Moves to the neighbouring child and drops the steps below it; going forward descends to that
    // child's leftmost leaf, going back to its rightmost.
    path[level].pos += forward ? 1 : -1;
    path.resize(static_cast<std::size_t>(level) + 1);
    if (int rc = DescendEdge(Get32(EntryAt(p, path[level].pos) + kEntryChildOffset), !forward, path);
        rc != kDbOk) {
      return rc;
    }
    std::uint8_t* leaf = nullptr;
    if (int rc = Fetch(path.back().page, leaf); rc != kDbOk) return rc;
    // An empty leaf sends the loop round again to the next neighbour.
    if (Count(leaf) > 0) {
      at = true;
      return kDbOk;
    }
  }
  return kDbIndexDamaged;
}

int Tree::StepNext(Path& path, bool& at) {
  std::uint8_t* p = nullptr;
  if (int rc = Fetch(path.back().page, p); rc != kDbOk) return rc;
  // Inside the leaf a step just moves pos; only at the leaf's end does the walk climb.
  if (path.back().pos + 1 < Count(p)) {
    ++path.back().pos;
    at = true;
    return kDbOk;
  }
  return LeafBeside(path, true, at);
}

int Tree::StepPrevious(Path& path, bool& at) {
  if (path.back().pos > 0) {
    --path.back().pos;
    at = true;
    return kDbOk;
  }
  return LeafBeside(path, false, at);
}

// Finds the first entry not less than (key, record): interior pages are searched on key alone,
// leaves on key then record.
int Tree::LowerBound(const std::string& key, std::uint64_t record, Path& path, bool& at) {
  path.clear();
  std::uint32_t page = root_;
  for (;;) {
    if (static_cast<int>(path.size()) >= kMaxDepth) return kDbIndexDamaged;
    std::uint8_t* p = nullptr;
    if (int rc = Fetch(page, p); rc != kDbOk) return rc;
    const int n = Count(p);
    if (IsLeaf(p)) {
      const int depth = static_cast<int>(path.size());
      if (leafDepth_ >= 0 && depth != leafDepth_) return kDbIndexDamaged;
      leafDepth_ = depth;
      int lo = 0, hi = n;
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (CompareEntry(p, mid, key, record) < 0) lo = mid + 1; else hi = mid;
      }
      path.push_back({page, lo});
      break;
    }
    // Picks the first separator >= key, or the extra pointer when every separator is lower: with
    // separators [b, d], key c goes to child 1 and key e to child 2. A separator is the highest
    // key of its left subtree, so equal keys with higher records may continue to the right.
    int lo = 0, hi = n;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (CompareKey(EntryAt(p, mid) + kEntryKeyOffset, key) < 0) lo = mid + 1; else hi = mid;
    }
    path.push_back({page, lo});
    page = Get32(EntryAt(p, lo) + kEntryChildOffset);
  }
  // Equal keys may run on into later leaves. A later leaf starts at or
  // above the key sought (it lies above the separator the search followed);
  // anything lower there means keys out of order.
  for (std::uint32_t guard = 0; guard <= pageCount_; ++guard) {
    std::uint8_t* p = nullptr;
    if (int rc = Fetch(path.back().page, p); rc != kDbOk) return rc;
    const int n = Count(p);
    int pos = path.back().pos;
    if (guard > 0 && n > 0 && CompareKey(EntryAt(p, 0) + kEntryKeyOffset, key) < 0) {
      return kDbIndexDamaged;
    }
    while (pos < n && CompareEntry(p, pos, key, record) < 0) ++pos;
    path.back().pos = pos;
    if (pos < n) {
      at = true;
      return kDbOk;
    }
    // Nothing in this leaf is at or past the target: carry on in the next non-empty leaf, or
    // return with at false at the tree's end.
    if (int rc = LeafBeside(path, true, at); rc != kDbOk || !at) return rc;
  }
  return kDbIndexDamaged;
}

int Tree::EntryOf(const Path& path, Entry& out) {
  std::uint8_t* p = nullptr;
  if (int rc = Fetch(path.back().page, p); rc != kDbOk) return rc;
  const std::uint8_t* e = EntryAt(p, path.back().pos);
  // Keys are returned at full key length, padding included.
  out.key.assign(reinterpret_cast<const char*>(e + kEntryKeyOffset),
                 static_cast<std::size_t>(keyLength_));
  out.record = Get32(e + kEntryRecordOffset);
  return kDbOk;
}

int Tree::SetCursor(const Path& path, Entry& out) {
  if (int rc = EntryOf(path, out); rc != kDbOk) return rc;
  cursor_ = out;
  hasCursor_ = true;
  // The path is kept so Next and Previous can step without a new search until an edit clears
  // pathValid_.
  cursorPath_ = path;
  pathValid_ = true;
  return kDbOk;
}

// ---- Cursor moves -------------------------------------------------------------

int Tree::FindExact(const std::string& key, Entry& out) {
  Path path;
  bool at = false;
  // Record 0 sorts before every stored record, which Check requires to be non-zero, so this lands
  // on the first entry with the key, if any.
  if (int rc = LowerBound(key, 0, path, at); rc != kDbOk) return rc;
  if (!at) return kDbKeyNotFound;
  std::uint8_t* p = nullptr;
  if (int rc = Fetch(path.back().page, p); rc != kDbOk) return rc;
  // LowerBound may stop on a larger key; only an equal one counts as found.
  if (CompareKey(EntryAt(p, path.back().pos) + kEntryKeyOffset, key) != 0) return kDbKeyNotFound;
  return SetCursor(path, out);
}

int Tree::Seek(const std::string& key, Entry& out) {
  Path path;
  bool at = false;
  if (int rc = LowerBound(key, 0, path, at); rc != kDbOk) return rc;
  // Seek accepts the first entry at or after key, equal or not; nothing there means the end of the
  // index.
  if (!at) return kDbEndOfIndex;
  return SetCursor(path, out);
}

int Tree::First(Entry& out) { return Edge(false, out); }

int Tree::Last(Entry& out) { return Edge(true, out); }

// The first (last = false) or last key of the tree. An empty edge leaf can
// only be the root of an empty tree; past it, the walk steps to the
// neighbouring leaf.
int Tree::Edge(bool last, Entry& out) {
  Path path;
  bool at = false;
  if (int rc = EdgePath(last, path, at); rc != kDbOk) return rc;
  if (!at) return kDbEndOfIndex;
  return SetCursor(path, out);
}

// Sets path to the first (or last) entry of the tree; at == false when the
// tree holds none.
int Tree::EdgePath(bool last, Path& path, bool& at) {
  path.clear();
  if (int rc = DescendEdge(root_, last, path); rc != kDbOk) return rc;
  std::uint8_t* p = nullptr;
  if (int rc = Fetch(path.back().page, p); rc != kDbOk) return rc;
  // If the edge leaf is empty, LeafBeside looks for an entry in the neighbouring leaf inward.
  at = Count(p) > 0;
  if (!at) return LeafBeside(path, !last, at);
  return kDbOk;
}

int Tree::Next(Entry& out) {
  if (!hasCursor_) return kDbNoPosition;
  Path path;
  bool at = false;
  if (pathValid_) {
    // The saved path still matches the pages, so stepping from it avoids a search.
    path = cursorPath_;
    if (int rc = StepNext(path, at); rc != kDbOk) return rc;
  } else {
    // The tree may have changed: the entry after the cursor's place.
    if (int rc = LowerBound(cursor_.key, std::uint64_t{cursor_.record} + 1, path, at); rc != kDbOk) {
      return rc;
    }
  }
  if (!at) return kDbEndOfIndex;
  // Direction 1 requires the new entry to sort strictly after the cursor.
  return SetStep(path, out, 1);
}

// Sets the cursor after a step, which must move strictly forward (direction
// 1) or back (-1): keys out of order in a damaged index could otherwise send
// a walk round in circles.
int Tree::SetStep(const Path& path, Entry& out, int direction) {
  Entry next;
  if (int rc = EntryOf(path, next); rc != kDbOk) return rc;
  // Both keys are full length, and std::string compares chars as unsigned, so this matches the
  // memcmp order used in the pages.
  int order = next.key.compare(cursor_.key);
  if (order == 0) order = next.record < cursor_.record ? -1 : (next.record > cursor_.record ? 1 : 0);
  // A step that lands on an equal or earlier entry (order * direction <= 0) is taken as damage, so
  // out-of-order pages can't send a walk round forever.
  if (order * direction <= 0) return kDbIndexDamaged;
  return SetCursor(path, out);
}

int Tree::Previous(Entry& out) {
  if (!hasCursor_) return kDbNoPosition;
  Path path;
  bool at = false;
  if (pathValid_) {
    path = cursorPath_;
    if (int rc = StepPrevious(path, at); rc != kDbOk) return rc;
  } else {
    // Finds the cursor's own entry or the first after it; one step back from there is the entry
    // before the cursor, even if the cursor's entry has since been removed.
    if (int rc = LowerBound(cursor_.key, cursor_.record, path, at); rc != kDbOk) return rc;
    if (at) {
      if (int rc = StepPrevious(path, at); rc != kDbOk) return rc;
    } else {
      // Everything is before the cursor's place: the last entry.
      if (int rc = EdgePath(true, path, at); rc != kDbOk) return rc;
    }
  }
  if (!at) return kDbEndOfIndex;
  return SetStep(path, out, -1);
}

// ---- Insertion ---------------------------------------------------------------

int Tree::Insert(const std::string& key, std::uint32_t record) {
  // The edits below shift entries within pages, so the saved cursor path may point at the wrong
  // slot; Next and Previous will search again.
  pathValid_ = false;
  Path path;
  bool at = false;
  // Before the first entry > (key, record). An index entry names a record
  // by its key: the same pair twice would be one record listed twice, so an
  // existing pair is left as it is.
  if (int rc = LowerBound(key, record, path, at); rc != kDbOk) return rc;
  // (key, record) is already present: the insert does nothing and returns kDbOk.
  if (at) {
    std::uint8_t* p = nullptr;
    if (int rc = Fetch(path.back().page, p); rc != kDbOk) return rc;
    if (CompareEntry(p, path.back().pos, key, record) == 0) return kDbOk;
  }
  if (!at) {
    // After the last entry: the last leaf, at its end.
    path.clear();
    // LowerBound ends with at false only past the last entry, so the new pair goes at the end of
    // the rightmost leaf.
    if (int rc = DescendEdge(root_, true, path); rc != kDbOk) return rc;
    std::uint8_t* p = nullptr;
    if (int rc = Fetch(path.back().page, p); rc != kDbOk) return rc;
    path.back().pos = Count(p);
  }
  const int leafLevel = static_cast<int>(path.size()) - 1;
  const std::uint32_t leafPage = path.back().page;
  const int pos = path.back().pos;
  std::uint8_t* p = nullptr;
  if (int rc = Fetch(leafPage, p); rc != kDbOk) return rc;
  const int n = Count(p);

  // A zeroed group leaves the child pointer 0, as every leaf entry needs; key must hold at least
  // keyLength_ bytes.
  std::vector<std::uint8_t> entry(static_cast<std::size_t>(group_), 0);
  Put32(entry.data() + kEntryRecordOffset, record);
  std::memcpy(entry.data() + kEntryKeyOffset, key.data(), static_cast<std::size_t>(keyLength_));

  // Room in the leaf: entries pos..n-1 shift up one group. When at was true, pos < n, so the new
  // entry is not the leaf's highest and no separator changes.
  if (n < maxKeys_) {
    std::memmove(EntryAt(p, pos + 1), EntryAt(p, pos), static_cast<std::size_t>((n - pos) * group_));
    std::memcpy(EntryAt(p, pos), entry.data(), static_cast<std::size_t>(group_));
    Put32(p + kNodeCountOffset, static_cast<std::uint32_t>(n + 1));
    MarkDirty(leafPage);
    // The key went to the end of the last leaf under some last pointers:
    // the separator above (if any) is already >= key, and exact.
    return kDbOk;
  }

  // Split the full leaf: the lower half stays, the upper half moves to a new page.
  std::vector<std::uint8_t> all(static_cast<std::size_t>((n + 1) * group_));
  // all holds the n + 1 entries in order, with the new one at pos, before the split.
  std::memcpy(all.data(), EntryAt(p, 0), static_cast<std::size_t>(pos * group_));
  std::memcpy(all.data() + pos * group_, entry.data(), static_cast<std::size_t>(group_));
  std::memcpy(all.data() + (pos + 1) * group_, EntryAt(p, pos),
              static_cast<std::size_t>((n - pos) * group_));
  const int total = n + 1;
  // The left page keeps the larger half: 5 entries split 3 left and 2 right.
  const int leftCount = (total + 1) / 2;
  std::uint32_t rightPage = 0;
  std::uint8_t* r = nullptr;
  if (int rc = Allocate(rightPage, r); rc != kDbOk) return rc;
  if (int rc = Fetch(leafPage, p); rc != kDbOk) return rc;  // the cache may have moved
  // The old page is cleared first so no stale entries survive beyond the left half.
  std::memset(p, 0, kPageSize);
  std::memcpy(EntryAt(p, 0), all.data(), static_cast<std::size_t>(leftCount * group_));
  Put32(p + kNodeCountOffset, static_cast<std::uint32_t>(leftCount));
  std::memcpy(EntryAt(r, 0), all.data() + leftCount * group_,
              static_cast<std::size_t>((total - leftCount) * group_));
  Put32(r + kNodeCountOffset, static_cast<std::uint32_t>(total - leftCount));
  MarkDirty(leafPage);
  // The left page's highest key becomes the separator, copied out before the recursive call
  // fetches other pages.
  std::vector<std::uint8_t> separator(EntryAt(p, leftCount - 1) + kEntryKeyOffset,
                                      EntryAt(p, leftCount - 1) + kEntryKeyOffset + keyLength_);
  // Allocate already marked the right page dirty; leafLevel - 1 is -1 when the leaf was the root,
  // which makes a new root.
  return InsertSeparator(path, leafLevel - 1, leafPage, rightPage, separator.data());
}

// The child at path[level].pos has been split into left (its old page) and
// right; separator is the highest key under left.
int Tree::InsertSeparator(Path& path, int level, std::uint32_t left, std::uint32_t right,
                          const std::uint8_t* separator) {
  // The split page was the root: a new root with one key and two pointers replaces it, the tree
  // grows a level and leafDepth_ is relearned.
  if (level < 0) {
    std::uint32_t rootPage = 0;
    std::uint8_t* p = nullptr;
    if (int rc = Allocate(rootPage, p); rc != kDbOk) return rc;
    Put32(p + kNodeCountOffset, 1);
    Put32(EntryAt(p, 0) + kEntryChildOffset, left);
    std::memcpy(EntryAt(p, 0) + kEntryKeyOffset, separator, static_cast<std::size_t>(keyLength_));
    Put32(EntryAt(p, 1) + kEntryChildOffset, right);
    root_ = rootPage;
    headerDirty_ = true;
    leafDepth_ = -1;
    return kDbOk;
  }
  const std::uint32_t page = path[level].page;
  const int j = path[level].pos;
  std::uint8_t* p = nullptr;
  if (int rc = Fetch(page, p); rc != kDbOk) return rc;
  const int n = Count(p);
  // Entries j..n-1 and the extra pointer move up one; entry j becomes
  // (left, separator) and the moved entry j + 1 points to right.
  std::vector<std::uint8_t> all(static_cast<std::size_t>(kEntriesOffset + (n + 2) * group_ + 4), 0);
  // Works on a copy one group larger than the page content, so all n + 1 keys fit before deciding
  // whether to split.
  std::memcpy(all.data(), p, static_cast<std::size_t>(kEntriesOffset + n * group_ + 4));
  std::uint8_t* a = all.data();
  // The + 4 carries the extra last pointer along with entries j..n-1.
  std::memmove(EntryAt(a, j + 1), EntryAt(a, j), static_cast<std::size_t>((n - j) * group_ + 4));
  std::memset(EntryAt(a, j), 0, static_cast<std::size_t>(group_));
  Put32(EntryAt(a, j) + kEntryChildOffset, left);
  std::memcpy(EntryAt(a, j) + kEntryKeyOffset, separator, static_cast<std::size_t>(keyLength_));
  // Entry j + 1 keeps the old key of entry j, which still bounds right, since right holds the
  // upper part of the old child.
  Put32(EntryAt(a, j + 1) + kEntryChildOffset, right);
  const int keys = n + 1;
  if (keys <= maxKeys_) {
    std::memcpy(p, a, static_cast<std::size_t>(kEntriesOffset + keys * group_ + 4));
    Put32(p + kNodeCountOffset, static_cast<std::uint32_t>(keys));
    MarkDirty(page);
    return kDbOk;
  }
  // Split: keys 0..s-1 with pointers 0..s stay; key s goes up; the rest move.
  const int s = keys / 2;
  std::uint32_t rightPage = 0;
  std::uint8_t* r = nullptr;
  if (int rc = Allocate(rightPage, r); rc != kDbOk) return rc;
  if (int rc = Fetch(page, p); rc != kDbOk) return rc;
  std::memset(p, 0, kPageSize);
  std::memcpy(EntryAt(p, 0), EntryAt(a, 0), static_cast<std::size_t>(s * group_));
  // Pointer s becomes this page's extra pointer; key s is no longer stored here.
  Put32(EntryAt(p, s) + kEntryChildOffset, Get32(EntryAt(a, s) + kEntryChildOffset));
  Put32(p + kNodeCountOffset, static_cast<std::uint32_t>(s));
  const int rightKeys = keys - s - 1;
  // Copies rightKeys groups plus the 4 bytes of the extra pointer from a.
  std::memcpy(EntryAt(r, 0), EntryAt(a, s + 1), static_cast<std::size_t>(rightKeys * group_ + 4));
  Put32(r + kNodeCountOffset, static_cast<std::uint32_t>(rightKeys));
  MarkDirty(page);
  std::vector<std::uint8_t> up(EntryAt(a, s) + kEntryKeyOffset,
                               EntryAt(a, s) + kEntryKeyOffset + keyLength_);
  return InsertSeparator(path, level - 1, page, rightPage, up.data());
}

// ---- Removal -------------------------------------------------------------------

int Tree::Remove(const std::string& key, std::uint32_t record) {
  // Removal shifts entries, so the saved cursor path is dropped.
  pathValid_ = false;
  Path path;
  bool at = false;
  if (int rc = LowerBound(key, record, path, at); rc != kDbOk) return rc;
  // Nothing at or after (key, record): the pair isn't in the index and removal returns kDbOk.
  if (!at) return kDbOk;
  const int leafLevel = static_cast<int>(path.size()) - 1;
  const std::uint32_t page = path.back().page;
  const int pos = path.back().pos;
  std::uint8_t* p = nullptr;
  if (int rc = Fetch(page, p); rc != kDbOk) return rc;
  if (CompareEntry(p, pos, key, record) != 0) return kDbOk;  // not there
  const int n = Count(p);
  // Entries after pos shift down one group and the freed last group is zeroed.
  std::memmove(EntryAt(p, pos), EntryAt(p, pos + 1), static_cast<std::size_t>((n - pos - 1) * group_));
  std::memset(EntryAt(p, n - 1), 0, static_cast<std::size_t>(group_));
  Put32(p + kNodeCountOffset, static_cast<std::uint32_t>(n - 1));
  MarkDirty(page);
  if (n - 1 > 0) {
    // The removed entry was the leaf's highest, so its new last entry n - 2 supplies the key for
    // the separator above.
    if (pos == n - 1) {
      std::vector<std::uint8_t> max(EntryAt(p, n - 2) + kEntryKeyOffset,
                                    EntryAt(p, n - 2) + kEntryKeyOffset + keyLength_);
      return UpdateMax(path, leafLevel, max.data());
    }
    return kDbOk;
  }
  if (leafLevel == 0) return kDbOk;  // the empty root leaf of an empty index
  // An emptied non-root leaf is dropped from its parent.
  return RemoveChild(path, leafLevel - 1);
}

// The subtree at path[level] has a new highest key: the separator that
// bounds it (in the nearest ancestor where it is not the last pointer) follows.
int Tree::UpdateMax(Path& path, int level, const std::uint8_t* maxKey) {
  // Climbs from the parent; where the path took the extra last pointer there is no separator for
  // this subtree, so the search goes higher. If every step took the last pointer, the subtree is
  // the tree's rightmost and no key changes.
  for (int l = level - 1; l >= 0; --l) {
    std::uint8_t* p = nullptr;
    if (int rc = Fetch(path[l].page, p); rc != kDbOk) return rc;
    if (path[l].pos < Count(p)) {
      std::memcpy(EntryAt(p, path[l].pos) + kEntryKeyOffset, maxKey,
                  static_cast<std::size_t>(keyLength_));
      MarkDirty(path[l].page);
      return kDbOk;
    }
  }
  return kDbOk;
}

// The child at path[level].pos is empty and goes.
int Tree::RemoveChild(Path& path, int level) {
  // Removes pointer j from page path[level], along with one key.
  const std::uint32_t page = path[level].page;
  const int j = path[level].pos;
  std::uint8_t* p = nullptr;
  if (int rc = Fetch(page, p); rc != kDbOk) return rc;
  const int n = Count(p);
  if (n == 0) {
    // A page with a lone pointer (written elsewhere) lost its only child.
    if (level == 0) {
      std::memset(p, 0, kPageSize);  // the root becomes an empty leaf
      MarkDirty(page);
      leafDepth_ = -1;
      return kDbOk;
    }
    return RemoveChild(path, level - 1);
  }
  // For j < n the entry (child j, key j) goes and the entries after it, with the extra pointer,
  // shift down; the key that follows still bounds its own child.
  if (j < n) {
    std::memmove(EntryAt(p, j), EntryAt(p, j + 1), static_cast<std::size_t>((n - j - 1) * group_ + 4));
    Put32(p + kNodeCountOffset, static_cast<std::uint32_t>(n - 1));
    MarkDirty(page);
  } else {
    // The last pointer goes: child n - 1 becomes the last, and its highest
    // key is now the highest of this subtree.
    std::vector<std::uint8_t> max(EntryAt(p, n - 1) + kEntryKeyOffset,
                                  EntryAt(p, n - 1) + kEntryKeyOffset + keyLength_);
    // With count n - 1, pointer n - 1 now reads as the extra last pointer and key n - 1 is
    // ignored.
    Put32(p + kNodeCountOffset, static_cast<std::uint32_t>(n - 1));
    MarkDirty(page);
    if (int rc = UpdateMax(path, level, max.data()); rc != kDbOk) return rc;
  }
  // An interior page left with no key and one pointer is rebalanced with a sibling.
  if (n - 1 == 0) return Underflow(path, level);
  return kDbOk;
}

// path[level] is an interior page left with no key and one pointer.
int Tree::Underflow(Path& path, int level) {
  // Merges with or borrows from a sibling under the parent at path[level - 1]; at the root, the
  // lone child becomes the root instead.
  const std::uint32_t page = path[level].page;
  std::uint8_t* x = nullptr;
  if (int rc = Fetch(page, x); rc != kDbOk) return rc;
  const std::uint32_t only = Get32(EntryAt(x, 0) + kEntryChildOffset);
  if (level == 0) {
    root_ = only;  // the tree loses a level
    headerDirty_ = true;
    leafDepth_ = -1;
    return kDbOk;
  }
  const std::uint32_t parentPage = path[level - 1].page;
  const int j = path[level - 1].pos;
  std::uint8_t* g = nullptr;
  if (int rc = Fetch(parentPage, g); rc != kDbOk) return rc;
  const int ng = Count(g);
  const std::size_t k = static_cast<std::size_t>(keyLength_);
  // The left sibling is used whenever there is one.
  if (j > 0) {
    const std::uint32_t leftPage = Get32(EntryAt(g, j - 1) + kEntryChildOffset);
    std::uint8_t* l = nullptr;
    if (int rc = Fetch(leftPage, l); rc != kDbOk) return rc;
    if (int rc = Fetch(parentPage, g); rc != kDbOk) return rc;
    if (int rc = Fetch(page, x); rc != kDbOk) return rc;
    const int m = Count(l);
    // Room for one more key in the sibling means a merge; otherwise one pointer is borrowed.
    if (m < maxKeys_) {
      // Merge into the left sibling: its last pointer gets the separator as
      // its key, and the lone pointer becomes its last.
      std::memcpy(EntryAt(l, m) + kEntryKeyOffset, EntryAt(g, j - 1) + kEntryKeyOffset, k);
      Put32(EntryAt(l, m) + kEntryRecordOffset, 0);
      Put32(EntryAt(l, m + 1) + kEntryChildOffset, only);
      Put32(l + kNodeCountOffset, static_cast<std::uint32_t>(m + 1));
      MarkDirty(leftPage);
      // Entry j takes leftPage as its child and the shift moves it over entry j - 1, so the parent
      // loses separator j - 1; a parent left without a key underflows in turn.
      Put32(EntryAt(g, j) + kEntryChildOffset, leftPage);
      std::memmove(EntryAt(g, j - 1), EntryAt(g, j), static_cast<std::size_t>((ng - j) * group_ + 4));
      Put32(g + kNodeCountOffset, static_cast<std::uint32_t>(ng - 1));
      MarkDirty(parentPage);
      if (ng - 1 == 0) return Underflow(path, level - 1);
      return kDbOk;
    }
    // Borrow the left sibling's last pointer.
    Put32(EntryAt(x, 1) + kEntryChildOffset, only);
    Put32(EntryAt(x, 0) + kEntryChildOffset, Get32(EntryAt(l, m) + kEntryChildOffset));
    Put32(EntryAt(x, 0) + kEntryRecordOffset, 0);
    std::memcpy(EntryAt(x, 0) + kEntryKeyOffset, EntryAt(g, j - 1) + kEntryKeyOffset, k);
    Put32(x + kNodeCountOffset, 1);
    std::memcpy(EntryAt(g, j - 1) + kEntryKeyOffset, EntryAt(l, m - 1) + kEntryKeyOffset, k);
    Put32(l + kNodeCountOffset, static_cast<std::uint32_t>(m - 1));
    MarkDirty(page);
    MarkDirty(leftPage);
    MarkDirty(parentPage);
    return kDbOk;
  }
  // j == 0 and a keyless parent leave no sibling to merge with.
  if (ng == 0) return kDbOk;  // no sibling: a lone pointer is still walkable
  // With j == 0 the only sibling used is the parent's child 1, on the right.
  const std::uint32_t rightPage = Get32(EntryAt(g, 1) + kEntryChildOffset);
  std::uint8_t* r = nullptr;
  if (int rc = Fetch(rightPage, r); rc != kDbOk) return rc;
  if (int rc = Fetch(parentPage, g); rc != kDbOk) return rc;
  if (int rc = Fetch(page, x); rc != kDbOk) return rc;
  const int m = Count(r);
  if (m < maxKeys_) {
    // Merge into the right sibling, in front.
    std::memmove(EntryAt(r, 1), EntryAt(r, 0), static_cast<std::size_t>(m * group_ + 4));
    std::memset(EntryAt(r, 0), 0, static_cast<std::size_t>(group_));
    Put32(EntryAt(r, 0) + kEntryChildOffset, only);
    std::memcpy(EntryAt(r, 0) + kEntryKeyOffset, EntryAt(g, 0) + kEntryKeyOffset, k);
    Put32(r + kNodeCountOffset, static_cast<std::uint32_t>(m + 1));
    MarkDirty(rightPage);
    // Parent entry 0 goes, so child 1, the merged right page, becomes child 0.
    std::memmove(EntryAt(g, 0), EntryAt(g, 1), static_cast<std::size_t>((ng - 1) * group_ + 4));
    Put32(g + kNodeCountOffset, static_cast<std::uint32_t>(ng - 1));
    MarkDirty(parentPage);
    if (ng - 1 == 0) return Underflow(path, level - 1);
    return kDbOk;
  }
  // Borrow the right sibling's first pointer.
  Put32(EntryAt(x, 0) + kEntryChildOffset, only);
  Put32(EntryAt(x, 0) + kEntryRecordOffset, 0);
  std::memcpy(EntryAt(x, 0) + kEntryKeyOffset, EntryAt(g, 0) + kEntryKeyOffset, k);
  Put32(EntryAt(x, 1) + kEntryChildOffset, Get32(EntryAt(r, 0) + kEntryChildOffset));
  Put32(x + kNodeCountOffset, 1);
  std::memcpy(EntryAt(g, 0) + kEntryKeyOffset, EntryAt(r, 0) + kEntryKeyOffset, k);
  std::memmove(EntryAt(r, 0), EntryAt(r, 1), static_cast<std::size_t>((m - 1) * group_ + 4));
  Put32(r + kNodeCountOffset, static_cast<std::uint32_t>(m - 1));
  MarkDirty(page);
  MarkDirty(rightPage);
  MarkDirty(parentPage);
  return kDbOk;
}

// ---- Checking -------------------------------------------------------------------

int Tree::Check(std::vector<Entry>* entries, std::string* problem, int* depth) {
  // Walks the whole tree in key order, optionally collecting every leaf entry and a text for the
  // first problem; depth counts levels, 1 for a lone root leaf.
  int leafDepth = -1;
  Entry previous;
  bool havePrevious = false;
  std::uint64_t visited = 0;
  const int rc =
      CheckNode(root_, 0, leafDepth, nullptr, entries, previous, havePrevious, visited, problem);
  // leafDepth stays -1 if no leaf was reached, giving depth 0.
  if (depth) *depth = leafDepth + 1;
  return rc;
}

int Tree::CheckNode(std::uint32_t page, int depth, int& leafDepth, const std::uint8_t* upper,
                    std::vector<Entry>* entries, Entry& previous, bool& havePrevious,
                    std::uint64_t& visited, std::string* problem) {
  auto fail = [&](int status, const std::string& what) {
    if (problem) *problem = "page " + std::to_string(page) + ": " + what;
    return status;
  };
  // visited counts pages entered; more visits than pageCount_ means some page is reached twice.
  if (depth >= kMaxDepth || ++visited > pageCount_) return fail(kDbIndexDamaged, "page loop");
  std::uint8_t* p = nullptr;
  if (int rc = Fetch(page, p); rc != kDbOk) return fail(rc, "unreadable");
  // Copy: fetching children may not move this page, but keep it simple.
  Page copy;
  std::memcpy(copy.data(), p, kPageSize);
  const std::uint8_t* c = copy.data();
  const int n = Count(c);
  const std::size_t k = static_cast<std::size_t>(keyLength_);
  auto entryKey = [&](int i) { return c + kEntriesOffset + i * group_ + kEntryKeyOffset; };
  if (IsLeaf(c)) {
    if (leafDepth >= 0 && depth != leafDepth) return fail(kDbIndexDamaged, "leaves at uneven depth");
    leafDepth = depth;
    // Only the root may be empty, as in a fresh index.
    if (n == 0 && page != root_) return fail(kDbIndexDamaged, "empty leaf");
    for (int i = 0; i < n; ++i) {
      Entry e;
      e.key.assign(reinterpret_cast<const char*>(entryKey(i)), k);
      e.record = Get32(c + kEntriesOffset + i * group_ + kEntryRecordOffset);
      // Record 0 is rejected, which FindExact's search from record 0 relies on.
      if (e.record == 0) return fail(kDbIndexDamaged, "record number 0");
      // previous carries across leaves, so order is checked over the whole tree, not only within a
      // page.
      if (havePrevious && (previous.key > e.key ||
                           (previous.key == e.key && previous.record > e.record))) {
        return fail(kDbIndexDamaged, "keys out of order");
      }
      if (upper && std::memcmp(entryKey(i), upper, k) > 0) {
        return fail(kDbIndexDamaged, "key above its separator");
      }
      if (entries) entries->push_back(e);
      previous = e;
      havePrevious = true;
    }
    // Each separator must equal the highest key of the leaf it bounds, the rule the splits and
    // UpdateMax maintain.
    if (upper && n > 0 && std::memcmp(entryKey(n - 1), upper, k) != 0) {
      return fail(kDbIndexDamaged, "separator is not the highest key below it");
    }
    return kDbOk;
  }
  if (n == 0 && page != root_) return fail(kDbIndexDamaged, "interior page without keys");
  for (int i = 0; i <= n; ++i) {
    const std::uint32_t child = Get32(c + kEntriesOffset + i * group_ + kEntryChildOffset);
    // Child i is bounded by key i; the extra last child inherits this page's own bound, or none at
    // the root.
    const std::uint8_t* bound = i < n ? entryKey(i) : upper;
    if (int rc = CheckNode(child, depth + 1, leafDepth, bound, entries, previous, havePrevious,
                           visited, problem);
        rc != kDbOk) {
      return rc;
    }
  }
  return kDbOk;
}

}  // namespace tal::ndx
