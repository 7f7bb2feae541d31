#include "setup/user_list.h"

#include <array>
#include <cstdint>
#include <utility>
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

  Outcome Run() {
    if (!Open() || !Fill(From::kFirst, "", true)) return std::move(outcome_);
    if (count_ == 0) {
      Ask(app_, "", "", "No user available.", 0, kRed);
      Close();
      return std::move(outcome_);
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
      bool goOn = true;
      bool leave = false;
      switch (key) {
        case key::kEnter:
          goOn = ChangeCount();
          break;
        case key::kDel:
          goOn = Delete(leave);
          break;
        case key::kEscape:
          leave = true;
          break;
        case key::kHangUp:
          return Outcome::Ended();
        default:
          goOn = Move(key, redraw);
          break;
      }
      if (!goOn) return std::move(outcome_);
      if (leave) {
        Close();
        return std::move(outcome_);
      }
    }
  }

 private:
  bool Full() const { return count_ == kPageRows; }
  const std::string& Name(int row) const { return page_[static_cast<std::size_t>(row - 1)]; }

  // Notes the failure and returns false: the list ends, and its handles and
  // locks go before the message is shown.
  bool Fail(const char* text, int status) {
    outcome_ = Outcome::Failed(FailKind::kTable, text, status);
    return false;
  }
  bool HungUp() {
    outcome_ = Outcome::Ended();
    return false;
  }

  bool Open() {
    const std::string dir = app_.programDir;
    int status = TableOpen(table_, dir + "DROPUSER.DBF", app_.openMode);
    if (status != kDbOk) return Fail(kOpenTableText, status);
    status = IndexOpen(names_, dir + "DROPUSER.NDX", app_.openMode);
    if (status != kDbOk) return Fail(kOpenNamesText, status);
    status = IndexOpen(counts_, dir + "DRPCOUNT.NDX", app_.openMode);
    if (status != kDbOk) return Fail(kOpenCountsText, status);
    return true;
  }

  bool Close() {
    int status = TableClose(table_, kCloseStrict);
    if (status != kDbOk) return Fail(kUpdateTableText, status);
    status = IndexClose(names_);
    if (status != kDbOk) return Fail(kUpdateNamesText, status);
    status = IndexClose(counts_);
    if (status != kDbOk) return Fail(kUpdateCountsText, status);
    return true;
  }

  // One move of the name index. moved is false when it ran off an end;
  // false is returned for a failure.
  bool Step(std::string_view key, int mode, std::int32_t& recordNumber, bool& moved) {
    const int status = IndexLocate(names_, key, mode, recordNumber);
    moved = status == kDbOk;
    if (status == kDbOk || EndOfMoves(status)) return true;
    return Fail(kFindText, status);
  }

  // Puts the cursor on the first key of a fill; found is false when there is
  // none. A page fill leaves the cursor on its last name, where paging on
  // starts, so the find is needed only when the cursor stands elsewhere. (In
  // network mode the layer finds the cursor's key again for the step.)
  bool Position(From from, const std::string& name, bool& found) {
    std::int32_t recordNumber = 0;
    const bool there = names_.CurrentKey() == name;
    switch (from) {
      case From::kFirst: return Step("", kLocateFirst, recordNumber, found);
      case From::kLast: return Step("", kLocateLast, recordNumber, found);
      case From::kAfter:
      case From::kBefore:
        found = there;
        if (!there && !Step(name, kLocateExact, recordNumber, found)) return false;
        if (!found) return true;
        return Step("", from == From::kAfter ? kLocateNext : kLocatePrevious, recordNumber, found);
    }
    found = false;
    return true;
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
  bool Fill(From from, std::string name, bool forward) {
    page_.fill(std::string());
    count_ = 0;
    LockScope hold;
    if (const int status = hold.HoldForReading(table_, &names_); status != kDbOk) {
      return Fail(kFindText, status);
    }
    bool found = false;
    if (!Position(from, name, found)) return false;
    if (!found) return true;
    std::array<std::string, kPageRows> keys;
    std::int32_t recordNumber = 0;
    bool moved = true;
    while (moved) {
      keys[static_cast<std::size_t>(count_++)] = names_.CurrentKey();
      if (count_ == kPageRows) break;
      if (!Step("", forward ? kLocateNext : kLocatePrevious, recordNumber, moved)) return false;
    }
    for (int i = 0; i < count_; ++i) {
      page_[static_cast<std::size_t>(forward ? i : count_ - 1 - i)] =
          std::move(keys[static_cast<std::size_t>(i)]);
    }
    return true;
  }

  // Whether the name index holds a key before (or after) name.
  bool HasNeighbour(const std::string& name, bool before, bool& found) {
    LockScope hold;
    if (const int status = hold.HoldForReading(table_, &names_); status != kDbOk) {
      return Fail(kFindText, status);
    }
    return Position(before ? From::kBefore : From::kAfter, name, found);
  }

  // The list's moves; redraw is set when the page was refilled. False for a
  // failure.
  bool Move(int key, bool& redraw) {
    bool found = false;
    switch (key) {
      case key::kUp:
      case key::kLeft:
        if (row_ > 1) {
          --row_;
          return true;
        }
        if (!Full()) return true;
        if (!HasNeighbour(Name(1), true, found)) return false;
        if (!found) return true;
        redraw = true;
        return Fill(From::kBefore, Name(kPageRows), false);
      case key::kDown:
      case key::kRight:
        if (row_ < count_) {
          ++row_;
          return true;
        }
        if (!Full()) return true;
        if (!HasNeighbour(Name(kPageRows), false, found)) return false;
        if (!found) return true;
        redraw = true;
        return Fill(From::kAfter, Name(1), true);
      case key::kPgUp:
        if (Full() && !HasNeighbour(Name(1), true, found)) return false;
        if (!found) {
          row_ = 1;
          return true;
        }
        redraw = true;
        if (!Fill(From::kBefore, Name(1), false)) return false;
        if (Full()) return true;
        row_ = 1;
        return Fill(From::kFirst, "", true);
      case key::kPgDn:
        if (!Full()) {
          row_ = count_;
          return true;
        }
        redraw = true;
        if (!Fill(From::kAfter, Name(kPageRows), true)) return false;
        if (Full()) return true;
        row_ = count_;
        if (!Fill(From::kLast, "", false)) return false;
        row_ = count_;
        return true;
      case key::kHome:
        row_ = 1;
        if (!Full()) return true;
        redraw = true;
        return Fill(From::kFirst, "", true);
      case key::kEnd:
        if (!Full()) {
          row_ = count_;
          return true;
        }
        redraw = true;
        if (!Fill(From::kLast, "", false)) return false;
        row_ = count_;
        return true;
      default:
        return true;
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
  bool ReadCurrent(std::int32_t& recordNumber, DropRecord& record) {
    int status = IndexLocate(names_, Name(row_), kLocateExact, recordNumber);
    if (status != kDbOk) return Fail(kFindText, status);
    std::string bytes;
    status = RecordRead(table_, recordNumber, bytes);
    if (status != kDbOk) return Fail(kReadText, status);
    DropRecord::Parse(bytes, record);
    return true;
  }

  // In network mode a monitor on another node counts drops into the same
  // record and keys. From the find to the last key change the table and
  // both indexes are held, as the monitor holds them for its update, so
  // that the keys removed are those of the record as it is now and no
  // monitor's change falls between the record and its keys. The record is
  // found and read again inside the scope; the sysop's answer may have
  // taken minutes, and no lock is held while a dialog waits.
  bool HoldForUpdate(LockScope& hold) {
    const int status = hold.Hold(table_, &names_, &counts_);
    return status == kDbOk || Fail(kUpdateTableText, status);
  }

  // A changed key is on disk before the list is drawn again: a sysop whose
  // line drops, or a TALSETUP that is killed, leaves the record and both
  // indexes in agreement. (The shared mode writes every change at once.)
  bool Commit(const char* indexText, Index& index) {
    const int status = IndexFlush(index);
    if (status != kDbOk) return Fail(indexText, status);
    if (const char* name = SyncFiles(app_.programDir, {"DROPUSER.DBF", "DROPUSER.NDX", "DRPCOUNT.NDX"})) {
      outcome_ = SystemFailure(std::string("Error updating [") + name + "]");
      return false;
    }
    return true;
  }

  bool ChangeCount() {
    Mark(true);
    std::int32_t recordNumber = 0;
    DropRecord shown;
    if (!ReadCurrent(recordNumber, shown)) return false;
    const std::string heading = " User: " + TrimBlanks(Name(row_));
    InputDialogRequest request;
    request.heading = heading;
    request.label = "No of drop carrier: ";
    request.numericOnly = true;
    request.background = kBlue;
    std::string value = shown.dropCount;
    // The same count as shown writes nothing: the sysop changed nothing,
    // and a drop a monitor counted meanwhile stays.
    const int key = Input(app_, request, value);
    if (key == key::kHangUp) return HungUp();
    if (key == key::kEnter) {
      const std::string count = PadLeftZeros(TrimBlanks(value), kDropCountWidth);
      if (count != shown.dropCount && !WriteCount(count)) return false;
    }
    Mark(false);
    return true;
  }

  bool WriteCount(const std::string& count) {
    {
      LockScope hold;
      if (!HoldForUpdate(hold)) return false;
      std::int32_t recordNumber = 0;
      DropRecord stored;
      if (!ReadCurrent(recordNumber, stored)) return false;
      if (count == stored.dropCount) return true;
      DropRecord updated;
      updated.userName = Name(row_);
      updated.lastDrop = DropRecord::LastDropField(NumericValue(stored.lastDrop));
      updated.dropCount = count;
      DropRecord old = updated;
      old.dropCount = stored.dropCount;
      int status = RecordWrite(table_, recordNumber, updated.Compose());
      if (status != kDbOk) return Fail(kUpdateTableText, status);
      status = IndexDeleteKey(counts_, old.CountKey(), recordNumber);
      if (status != kDbOk) return Fail(kUpdateCountsText, status);
      status = IndexAddKey(counts_, updated.CountKey(), recordNumber);
      if (status != kDbOk) return Fail(kUpdateCountsText, status);
    }
    return Commit(kUpdateCountsText, counts_);
  }

  // leave is set when the record was deleted, which ends the list.
  bool Delete(bool& leave) {
    Mark(true);
    std::int32_t recordNumber = 0;
    DropRecord shown;
    if (!ReadCurrent(recordNumber, shown)) return false;
    const std::string name = TrimBlanks(Name(row_));
    const int answer =
        Ask(app_, "(Y)es,(N)o", name, "Delete user " + name + "  (Y)es  (N)o ?", 0, kRed);
    if (answer == key::kHangUp) return HungUp();
    if (answer != 'Y') {
      Mark(false);
      return true;
    }
    {
      LockScope hold;
      if (!HoldForUpdate(hold)) return false;
      DropRecord stored;
      if (!ReadCurrent(recordNumber, stored)) return false;
      DropRecord removed;
      removed.MarkDeleted();
      int status = RecordWrite(table_, recordNumber, removed.Compose());
      if (status != kDbOk) return Fail(kUpdateTableText, status);
      status = IndexDeleteKey(names_, Name(row_), recordNumber);
      if (status != kDbOk) return Fail(kUpdateNamesText, status);
      DropRecord old;
      old.userName = Name(row_);
      old.dropCount = stored.dropCount;
      status = IndexDeleteKey(counts_, old.CountKey(), recordNumber);
      if (status != kDbOk) return Fail(kUpdateCountsText, status);
    }
    if (!Commit(kUpdateNamesText, names_) || !Commit(kUpdateCountsText, counts_)) return false;
    leave = true;
    return true;
  }

  SetupApp& app_;
  Table table_;
  Index names_;
  Index counts_;
  Outcome outcome_ = Outcome::Done();
  std::array<std::string, kPageRows> page_;
  int count_ = 0;  // names on the page, 0-10
  int row_ = 1;    // the current row, 1 to count_
};

}  // namespace

Outcome EditDropUsers(SetupApp& app) {
  UserList list(app);
  return list.Run();
}

}  // namespace tal
