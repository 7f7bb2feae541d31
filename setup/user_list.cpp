#include "setup/user_list.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/input.h"
#include "console/keys.h"
#include "console/screen.h"
#include "data/records.h"
#include "dbase/dbase.h"
#include "dos/strings.h"
#include "setup/app.h"

namespace tal {
namespace {

using namespace colour;

constexpr int kPageRows = 10;
constexpr int kFirstNameRow = 10;
constexpr int kMarkCol = 19;
constexpr int kBarCol = 20;
constexpr int kNameCol = 21;
constexpr int kNameLastCol = kNameCol + static_cast<int>(kDropNameKeyLength) - 1;
constexpr char kCheckMark = static_cast<char>(251);

// The sysop's messages name the files as they always have, the count index
// once by the table's extension.
constexpr const char* kOpenTableText = "Error opening [DROPUSER.DBF]";
constexpr const char* kOpenNamesText = "Error updating [DROPUSER.DBF]";
constexpr const char* kOpenCountsText = "Error updating [DRPCOUNT.DBF]";
constexpr const char* kFindText = "Error reading [DROPUSER.NDX]";
constexpr const char* kReadText = "Error reading [DROPUSER.DBF]";
constexpr const char* kUpdateTableText = "Error updating [DROPUSER.DBF]";
constexpr const char* kUpdateNamesText = "Error updating [DROPUSER.NDX]";
constexpr const char* kUpdateCountsText = "Error updating [DRPCOUNT.NDX]";

// Where a page fill puts the name index before it takes its first key.
enum class From { kFirst, kLast, kAfter, kBefore };

// A move that ran off either end of the index, or a name that is no longer
// there (another node re-indexed), ends a page fill; anything else is a
// damaged or unreadable index.
bool EndOfMoves(int status) {
  return status == kDbEndOfIndex || status == kDbKeyNotFound || status == kDbNoPosition;
}

class UserList {
 public:
  explicit UserList(SetupApp& app) : app_(app) {}

  void Run() {
    Open();
    Fill(From::kFirst, "", true);
    if (count_ == 0) {
      Ask(app_, "", "", "No user available.", 0, kRed);
      Close();
      return;
    }
    DrawWindow();
    bool redraw = true;
    for (;;) {
      if (redraw) DrawPage();
      redraw = false;
      const int row = kFirstNameRow + row_ - 1;
      PaintRect(row, kNameCol, row, kNameLastCol, app_.Attr(kWhite, kBlack));
      const int key = ReadKey();
      PaintRect(row, kNameCol, row, kNameLastCol, app_.Attr(kBlack, kGrey));
      switch (key) {
        case key::kEnter:
          ChangeCount();
          break;
        case key::kDel:
          if (Delete()) {
            Close();
            return;
          }
          break;
        case key::kEscape:
          Close();
          return;
        default:
          redraw = Move(key);
          break;
      }
    }
  }

 private:
  bool Full() const { return count_ == kPageRows; }
  const std::string& Name(int row) const { return page_[static_cast<std::size_t>(row - 1)]; }

  // The message waits for a key; the locks go first, or every monitor on
  // the other nodes would wait for the sysop too.
  void Fail(const char* text, int status) {
    scope_.Release();
    FatalExit(app_, FailKind::kTable, text, status);
  }

  // Ends the network mode's lock scope when it leaves its block.
  class ScopeEnd {
   public:
    explicit ScopeEnd(LockScope& scope) : scope_(scope) {}
    ~ScopeEnd() { scope_.Release(); }
    ScopeEnd(const ScopeEnd&) = delete;
    ScopeEnd& operator=(const ScopeEnd&) = delete;

   private:
    LockScope& scope_;
  };

  void Open() {
    const std::string dir = app_.programDir;
    int status = TableOpen(table_, dir + "DROPUSER.DBF", app_.openMode);
    if (status != kDbOk) Fail(kOpenTableText, status);
    status = IndexOpen(names_, dir + "DROPUSER.NDX", app_.openMode);
    if (status != kDbOk) Fail(kOpenNamesText, status);
    status = IndexOpen(counts_, dir + "DRPCOUNT.NDX", app_.openMode);
    if (status != kDbOk) Fail(kOpenCountsText, status);
  }

  void Close() {
    int status = TableClose(table_, kCloseStrict);
    if (status != kDbOk) Fail(kUpdateTableText, status);
    status = IndexClose(names_);
    if (status != kDbOk) Fail(kUpdateNamesText, status);
    status = IndexClose(counts_);
    if (status != kDbOk) Fail(kUpdateCountsText, status);
  }

  // One move of the name index; false when it ran off an end.
  bool Step(std::string_view key, int mode, std::int32_t& recordNumber) {
    const int status = IndexLocate(names_, key, mode, recordNumber);
    if (status == kDbOk) return true;
    if (!EndOfMoves(status)) Fail(kFindText, status);
    return false;
  }

  // Puts the cursor on the first key of a fill; false when there is none.
  // A page fill leaves the cursor on its last name, where paging on starts,
  // so the find is needed only when the cursor stands elsewhere. (In
  // network mode the layer finds the cursor's key again for the step.)
  bool Position(From from, const std::string& name) {
    std::int32_t recordNumber = 0;
    const bool there = names_.CurrentKey() == name;
    switch (from) {
      case From::kFirst: return Step("", kLocateFirst, recordNumber);
      case From::kLast: return Step("", kLocateLast, recordNumber);
      case From::kAfter:
        return (there || Step(name, kLocateExact, recordNumber)) &&
               Step("", kLocateNext, recordNumber);
      case From::kBefore:
        return (there || Step(name, kLocateExact, recordNumber)) &&
               Step("", kLocatePrevious, recordNumber);
    }
    return false;
  }

  // Clears the page and fills it from the key that from reaches, forwards
  // into rows 1-10 or backwards into rows 10 down to 1. A backward fill
  // that ran out early is moved up to start at row 1, so that the names
  // always take rows 1 to count_.
  //
  // In network mode the fill holds read locks on the table and the name
  // index: the ten keys are then those of one moment, not a mix of before
  // and after a monitor's update on another node, and the moves after the
  // first reuse the pages it read instead of taking a lock and reading the
  // path again each.
  void Fill(From from, std::string name, bool forward) {
    page_.fill(std::string());
    count_ = 0;
    const ScopeEnd end(scope_);
    HoldForReading();
    if (!Position(from, name)) return;
    std::array<std::string, kPageRows> found;
    std::int32_t recordNumber = 0;
    do {
      found[static_cast<std::size_t>(count_++)] = names_.CurrentKey();
    } while (count_ < kPageRows && Step("", forward ? kLocateNext : kLocatePrevious, recordNumber));
    for (int i = 0; i < count_; ++i) {
      page_[static_cast<std::size_t>(forward ? i : count_ - 1 - i)] =
          std::move(found[static_cast<std::size_t>(i)]);
    }
  }

  void HoldForReading() {
    const int status = scope_.HoldForReading(table_, &names_);
    if (status != kDbOk) Fail(kFindText, status);
  }

  // Whether the name index holds a key before (or after) name.
  bool HasNeighbour(const std::string& name, bool before) {
    const ScopeEnd end(scope_);
    HoldForReading();
    return Position(before ? From::kBefore : From::kAfter, name);
  }

  // The list's moves; true when the page was refilled.
  bool Move(int key) {
    switch (key) {
      case key::kUp:
      case key::kLeft:
        if (row_ > 1) {
          --row_;
        } else if (Full() && HasNeighbour(Name(1), true)) {
          Fill(From::kBefore, Name(kPageRows), false);
          return true;
        }
        return false;
      case key::kDown:
      case key::kRight:
        if (row_ < count_) {
          ++row_;
        } else if (Full() && HasNeighbour(Name(kPageRows), false)) {
          Fill(From::kAfter, Name(1), true);
          return true;
        }
        return false;
      case key::kPgUp:
        if (!Full() || !HasNeighbour(Name(1), true)) {
          row_ = 1;
          return false;
        }
        Fill(From::kBefore, Name(1), false);
        if (!Full()) {
          Fill(From::kFirst, "", true);
          row_ = 1;
        }
        return true;
      case key::kPgDn:
        if (!Full()) {
          row_ = count_;
          return false;
        }
        Fill(From::kAfter, Name(kPageRows), true);
        if (!Full()) {
          Fill(From::kLast, "", false);
          row_ = count_;
        }
        return true;
      case key::kHome:
        row_ = 1;
        if (!Full()) return false;
        Fill(From::kFirst, "", true);
        return true;
      case key::kEnd:
        if (!Full()) {
          row_ = count_;
          return false;
        }
        Fill(From::kLast, "", false);
        row_ = count_;
        return true;
      default:
        return false;
    }
  }

  void DrawWindow() {
    const int frame = app_.Attr(kYellow, kGrey);
    FillRect(8, 19, 21, 46, app_.Attr(kCyan, kGrey), ' ');
    DrawBox(7, 18, 22, 47, kDoubleFrame, frame);
    for (int row = kFirstNameRow; row < kFirstNameRow + kPageRows; ++row) {
      PrintAt("\xB3", row, kBarCol, app_.Attr(kBlack, kGrey));
    }
    const std::string joint = "\xC7" + std::string(28, '\xC4') + "\xB6";
    PrintAt(joint, 9, 18, frame);
    PrintAt(joint, 20, 18, frame);
    PrintAt("USER'S WHO DROP CARRIER", 8, 22, frame);
    DrawKeyHelp(app_, "[DEL]ete    [ENTER]", 21, 23, kGrey, {{"DEL", 24}, {"ENTER", 36}});
  }

  void DrawPage() {
    for (int row = 1; row <= kPageRows; ++row) {
      PrintAt(PadRight(Name(row), kDropNameKeyLength), kFirstNameRow + row - 1, kNameCol,
              app_.Attr(kBlack, kGrey));
    }
  }

  void Mark(bool on) {
    const int row = kFirstNameRow + row_ - 1;
    if (on) {
      PrintAt(std::string(1, kCheckMark), row, kMarkCol, app_.Attr(kYellow, kGrey) + kBlink);
    } else {
      PrintAt(" ", row, kMarkCol, app_.Attr(kCyan, kGrey));
    }
  }

  // Finds the current name in DROPUSER.NDX and reads the record it points to.
  void ReadCurrent(std::int32_t& recordNumber, DropRecord& record) {
    int status = IndexLocate(names_, Name(row_), kLocateExact, recordNumber);
    if (status != kDbOk) Fail(kFindText, status);
    std::string bytes;
    status = RecordRead(table_, recordNumber, bytes);
    if (status != kDbOk) Fail(kReadText, status);
    DropRecord::Parse(bytes, record);
  }

  // In network mode a monitor on another node counts drops into the same
  // record and keys. From the find to the last key change the table and
  // both indexes are held, as the monitor holds them for its update, so
  // that the keys removed are those of the record as it is now and no
  // monitor's change falls between the record and its keys. The record is
  // found and read again inside the scope; the sysop's answer may have
  // taken minutes, and no lock is held while a dialog waits.
  void HoldForUpdate() {
    const int status = scope_.Hold(table_, &names_, &counts_);
    if (status != kDbOk) Fail(kUpdateTableText, status);
  }

  void ChangeCount() {
    Mark(true);
    std::int32_t recordNumber = 0;
    DropRecord shown;
    ReadCurrent(recordNumber, shown);
    const std::string heading = " User: " + TrimBlanks(Name(row_));
    InputDialogRequest request;
    request.heading = heading;
    request.label = "No of drop carrier: ";
    request.numericOnly = true;
    request.background = kBlue;
    std::string value = shown.dropCount;
    // The same count as shown writes nothing: the sysop changed nothing,
    // and a drop a monitor counted meanwhile stays.
    if (Input(app_, request, value) == key::kEnter) {
      const std::string count = PadLeftZeros(TrimBlanks(value), kDropCountWidth);
      if (count != shown.dropCount) WriteCount(count);
    }
    Mark(false);
  }

  void WriteCount(const std::string& count) {
    const ScopeEnd end(scope_);
    HoldForUpdate();
    std::int32_t recordNumber = 0;
    DropRecord stored;
    ReadCurrent(recordNumber, stored);
    if (count == stored.dropCount) return;
    DropRecord updated;
    updated.userName = Name(row_);
    updated.lastDrop = DropRecord::LastDropField(NumericValue(stored.lastDrop));
    updated.dropCount = count;
    DropRecord old = updated;
    old.dropCount = stored.dropCount;
    int status = RecordWrite(table_, recordNumber, updated.Compose());
    if (status != kDbOk) Fail(kUpdateTableText, status);
    status = IndexDeleteKey(counts_, old.CountKey(), recordNumber);
    if (status != kDbOk) Fail(kUpdateCountsText, status);
    status = IndexAddKey(counts_, updated.CountKey(), recordNumber);
    if (status != kDbOk) Fail(kUpdateCountsText, status);
  }

  // True when the record was deleted, which ends the list.
  bool Delete() {
    Mark(true);
    std::int32_t recordNumber = 0;
    DropRecord shown;
    ReadCurrent(recordNumber, shown);
    const std::string name = TrimBlanks(Name(row_));
    const int answer =
        Ask(app_, "(Y)es,(N)o", name, "Delete user " + name + "  (Y)es  (N)o ?", 0, kRed);
    if (answer != 'Y') {
      Mark(false);
      return false;
    }
    const ScopeEnd end(scope_);
    HoldForUpdate();
    DropRecord stored;
    ReadCurrent(recordNumber, stored);
    DropRecord removed;
    removed.MarkDeleted();
    int status = RecordWrite(table_, recordNumber, removed.Compose());
    if (status != kDbOk) Fail(kUpdateTableText, status);
    status = IndexDeleteKey(names_, Name(row_), recordNumber);
    if (status != kDbOk) Fail(kUpdateNamesText, status);
    DropRecord old;
    old.userName = Name(row_);
    old.dropCount = stored.dropCount;
    status = IndexDeleteKey(counts_, old.CountKey(), recordNumber);
    if (status != kDbOk) Fail(kUpdateCountsText, status);
    return true;
  }

  SetupApp& app_;
  Table table_;
  Index names_;
  Index counts_;
  LockScope scope_;  // declared after the handles: it ends before they do
  std::array<std::string, kPageRows> page_;
  int count_ = 0;  // names on the page, 0-10
  int row_ = 1;    // the current row, 1 to count_
};

}  // namespace

void EditDropUsers(SetupApp& app) {
  UserList list(app);
  list.Run();
}

}  // namespace tal
