#include "setup/drop_settings.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/input.h"
#include "console/keys.h"
#include "console/screen.h"
#include "dbase/dbase.h"
#include "dos/strings.h"
#include "setup/app.h"
#include "setup/picker.h"
#include "setup/selectors.h"

namespace tal {
namespace {

using namespace colour;

// Columns (0-based) of a display row.
constexpr std::size_t kValuesCol = 4;  // where a duplicate starts copying
constexpr std::size_t kHeaderCol = 10;
constexpr std::size_t kCommentCol = 24;
constexpr std::size_t kMessageCol = 38;
constexpr std::size_t kProfileCol = 52;

// The table window.
constexpr int kFrameTop = 6;
constexpr int kFrameLeft = 10;
constexpr int kFrameBottom = 23;
constexpr int kFrameRight = 75;
constexpr int kTitleRow = 7;
constexpr int kHeadsRow = 8;
constexpr int kJoinRows[] = {9, 21};
constexpr int kFirstListRow = 10;
constexpr int kHelpRow = 22;
constexpr int kListCol = 11;
constexpr int kListLastCol = 74;
constexpr int kTitleWidth = 63;
constexpr int kLastTop = kProfileDrops - kDropRowsShown + 1;  // drops 89-99 shown

constexpr const char* kHeads = "DROP NO    HEADER       COMMENT       MESSAGE         PROFILE";
constexpr const char* kHelp = "[F1]Duplicate  [F2]Header  [F3]Comment  [F4]Message  [F5]Profile";

constexpr const char* kDeleteHeading = "Number of drop carrier before deleting the user account";
constexpr const char* kLockHeading = "Number of drop carrier before locking the user account";
constexpr const char* kRangeError = "Starting range is higher then ending range";

constexpr const char* kOpenTableText = "Error opening [TALLIVOS.DBF]";
constexpr const char* kUpdateTableText = "Error updating [TALLIVOS.DBF]";
constexpr const char* kReadTableText = "Error reading [TALLIVOS.DBF]";
constexpr const char* kUpdateIndexText = "Error updating [TALLIVOS.NDX]";

std::string TwoDigits(int n) { return PadLeftZeros(std::to_string(n), 2); }

// The picked file as a drop entry stores it: without its extension (a
// pattern has none), "N/A" as it is.
std::string BaseName(const std::string& picked, std::string_view extension) {
  const std::size_t dot = picked.rfind('.');
  if (dot != std::string::npos && dot + 1 + extension.size() == picked.size()) {
    std::string tail = picked.substr(dot + 1);
    for (char& c : tail) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (tail == extension) return picked.substr(0, dot);
  }
  return picked;
}

class DropSettings {
 public:
  explicit DropSettings(SetupApp& app) : app_(app) {}

  Outcome Run() {
    if (!Open()) return std::move(outcome_);
    for (;;) {
      std::string mode(kDropSettingMode);
      const std::string profile = SelectProfile(app_, mode);
      if (Ending()) return Outcome::Ended();
      if (IsBlank(profile)) break;
      const bool goOn = mode == kDuplicateMarker ? Copy(profile) : Edit(profile);
      if (!goOn) return std::move(outcome_);
    }
    Close();
    return std::move(outcome_);
  }

 private:
  // Notes the failure and returns false: the editor ends, and its handles
  // and locks go before the message is shown.
  bool Fail(const char* text, int status) {
    outcome_ = Outcome::Failed(FailKind::kTable, text, status);
    return false;
  }
  bool HungUp() {
    outcome_ = Outcome::Ended();
    return false;
  }

  // In network mode a step that finds a profile and then writes its record
  // (or appends it with its key) holds the table and the index throughout,
  // so that two sysops choosing the same new profile make one record, not
  // two. No lock is held while a question waits.
  bool Hold(LockScope& hold) {
    const int status = hold.Hold(table_, &index_);
    return status == kDbOk || Fail(kUpdateTableText, status);
  }

  bool Open() {
    int status = TableOpen(table_, app_.programDir + "TALLIVOS.DBF", app_.openMode);
    if (status != kDbOk) return Fail(kOpenTableText, status);
    status = IndexOpen(index_, app_.programDir + "TALLIVOS.NDX", app_.openMode);
    if (status != kDbOk) return Fail(kUpdateTableText, status);
    return true;
  }

  bool Close() {
    int status = TableClose(table_, kCloseStrict);
    if (status != kDbOk) return Fail(kUpdateTableText, status);
    status = IndexClose(index_);
    if (status != kDbOk) return Fail(kUpdateIndexText, status);
    return true;
  }

  // The record number of profile's record in number, 0 when it has none.
  bool Find(const std::string& profile, std::int32_t& number) {
    number = 0;
    const int status = IndexLocate(index_, ProfileRecord::KeyOf(profile), kLocateExact, number);
    if (status == kDbKeyNotFound) {
      number = 0;
      return true;
    }
    return status == kDbOk || Fail(kUpdateTableText, status);
  }

  bool Read(std::int32_t number, ProfileRecord& record) {
    std::string bytes;
    const int status = RecordRead(table_, number, bytes);
    if (status != kDbOk) return Fail(kReadTableText, status);
    ProfileRecord::Parse(bytes, record);
    return true;
  }

  bool Write(std::int32_t number, const ProfileRecord& record) {
    const int status = RecordWrite(table_, number, record.Compose());
    return status == kDbOk || Fail(kUpdateTableText, status);
  }

  // Appends record with its key; its record number in number.
  bool Append(const ProfileRecord& record, std::int32_t& number) {
    number = 0;
    int status = RecordWrite(table_, number, record.Compose());
    if (status != kDbOk) return Fail(kUpdateTableText, status);
    status = IndexAddKey(index_, record.Key(), number);
    return status == kDbOk || Fail(kUpdateIndexText, status);
  }

  // What the sysop confirmed is on disk, the record and its key, before the
  // screen goes on: a hang-up or a kill loses nothing the sysop was shown as
  // done. (The shared mode writes every change at once.)
  bool Commit() {
    const int status = IndexFlush(index_);
    if (status != kDbOk) return Fail(kUpdateIndexText, status);
    if (const char* name = SyncFiles(app_.programDir, {"TALLIVOS.DBF", "TALLIVOS.NDX"})) {
      outcome_ = SystemFailure(std::string("Error updating [") + name + "]");
      return false;
    }
    return true;
  }

  // The profile's record as the sysop has it now, written over its own.
  bool Save() {
    StoreRows(rows_, record_);
    {
      LockScope hold;
      if (!Hold(hold) || !Write(number_, record_)) return false;
    }
    return Commit();
  }

  // F2 in the selector: source's settings onto a profile chosen next.
  bool Copy(const std::string& source) {
    std::int32_t number = 0;
    if (!Find(source, number)) return false;
    if (number == 0) {
      Ask(app_, "", "",
          "Profile [" + TrimBlanks(source) + "] is not configured.  Press any key to continue", 0,
          kGreen);
      return !Ending() || HungUp();
    }
    std::string mode;
    const std::string target = SelectProfile(app_, mode);
    if (Ending()) return HungUp();
    if (IsBlank(target) || target == source) return true;
    const std::string question = "Copy profile setting " + TrimBlanks(source) + " to " +
                                 TrimBlanks(target) + "  (Y)es  (N)o: N";
    const int answer = Ask(app_, "(Y)es,(N)o", "", question, 0, kGreen);
    if (answer == key::kHangUp) return HungUp();
    if (answer != 'Y') return true;
    {
      LockScope hold;
      if (!Hold(hold)) return false;
      // The source as stored now, not as it was before the question.
      ProfileRecord record;
      if (!Find(source, number) || !Read(number, record)) return false;
      record.flag = kLiveFlag;
      record.profile = ProfileRecord::KeyOf(target);
      if (!Find(target, number)) return false;
      if (number != 0) {
        if (!Write(number, record)) return false;
      } else if (!Append(record, number)) {
        return false;
      }
    }
    return Commit();
  }

  bool Edit(const std::string& profile) {
    {
      LockScope hold;
      if (!Hold(hold) || !Find(profile, number_)) return false;
      if (number_ == 0) {
        record_ = ProfileRecord::New(profile);
        if (!Append(record_, number_)) return false;
      } else if (!Read(number_, record_)) {
        return false;
      }
    }
    if (!Commit()) return false;
    record_.flag = kLiveFlag;
    record_.profile = ProfileRecord::KeyOf(profile);
    rows_ = RowsOf(record_);
    if (!AskThreshold(kDeleteHeading, profile, record_.deleteAt) ||
        !AskThreshold(kLockHeading, profile, record_.disableAt)) {
      return false;
    }
    title_ = TrimBlanks(profile);
    DrawWindow();
    return RunTable();
  }

  bool AskThreshold(const char* heading, const std::string& profile, std::string& threshold) {
    const std::string label = "PROFILE [" + TrimBlanks(profile) + "]     Enter 0 to disable option: ";
    InputDialogRequest request;
    request.heading = heading;
    request.label = label;
    request.numericOnly = true;
    request.background = kGreen;
    std::string value = PadRight(threshold, kProfileThresholdWidth);
    const int key = Input(app_, request, value);
    if (key == key::kHangUp) return HungUp();
    if (key != key::kEnter) return true;
    threshold = ThresholdField(value);
    return Save();
  }

  void DrawWindow() {
    const int frame = app_.Attr(kYellow, kBlue);
    PaintRect(kFrameTop + 1, kFrameLeft + 2, kFrameBottom + 1, kFrameRight + 2, kShadowAttr);
    FillRect(kFrameTop + 1, kListCol, kFrameBottom - 1, kListLastCol, frame, ' ');
    DrawBox(kFrameTop, kFrameLeft, kFrameBottom, kFrameRight, kDoubleFrame, frame);
    const std::string title = "TALLIVOS SETTING FOR " + title_;
    const int indent = std::max(0, (kTitleWidth - static_cast<int>(title.size())) / 2);
    PrintAt(std::string(static_cast<std::size_t>(indent), ' ') + title, kTitleRow, kListCol,
            app_.Attr(kWhite, kBlue));
    PrintAt(kHeads, kHeadsRow, kListCol, frame);
    for (const int row : kJoinRows) DrawJoinLine(row, kFrameLeft, kFrameRight, frame);
    DrawKeyHelp(app_, kHelp, kHelpRow, kListCol, kBlue,
                {{"F1", 12}, {"F2", 27}, {"F3", 39}, {"F4", 52}, {"F5", 65}});
  }

  void DrawRows() {
    for (int i = 0; i < kDropRowsShown; ++i) {
      PrintAt(rows_[static_cast<std::size_t>(top_ - 1 + i)], kFirstListRow + i, kListCol,
              app_.Attr(kWhite, kBlue));
    }
  }

  std::string& Current() { return rows_[static_cast<std::size_t>(top_ + row_ - 2)]; }

  // Every change to a row is saved as soon as it is made.
  bool RunTable() {
    top_ = 1;
    row_ = 1;
    for (;;) {
      DrawRows();
      const int screenRow = kFirstListRow + row_ - 1;
      PaintRect(screenRow, kListCol, screenRow, kListLastCol, app_.Attr(kBlue, kGrey));
      const int key = ReadKey();
      PaintRect(screenRow, kListCol, screenRow, kListLastCol, app_.Attr(kWhite, kBlue));
      const DropRows before = rows_;
      switch (key) {
        case key::kEscape:
          // Written once more as the table is left, as it always was: a
          // record found with a deletion mark is live again.
          return Save();
        case key::kHangUp:
          return HungUp();
        case key::kF1:
          Duplicate();
          break;
        case key::kF2:
          PickFile(kHeaderFiles, kHeaderCol);
          break;
        case key::kF3:
          PickFile(kCommentFiles, kCommentCol);
          break;
        case key::kF4:
          PickFile(kMessageFiles, kMessageCol);
          break;
        case key::kF5: {
          std::string mode;
          const std::string profile = SelectProfile(app_, mode);
          if (!Ending()) Current().replace(kProfileCol, kActionNewProfileWidth, profile);
          break;
        }
        default:
          Move(key);
          break;
      }
      if (Ending()) return HungUp();
      if (rows_ != before && !Save()) return false;
    }
  }

  void Move(int key) {
    switch (key) {
      case key::kUp:
      case key::kLeft:
        if (row_ > 1) {
          --row_;
        } else if (top_ > 1) {
          --top_;
        }
        break;
      case key::kDown:
      case key::kRight:
        if (row_ < kDropRowsShown) {
          ++row_;
        } else if (top_ < kLastTop) {
          ++top_;
        }
        break;
      case key::kPgUp:
        row_ = 1;
        top_ = std::max(1, top_ - kDropRowsShown);
        break;
      case key::kPgDn:
        row_ = kDropRowsShown;
        top_ = std::min(kLastTop, top_ + kDropRowsShown);
        break;
      case key::kHome:
        top_ = 1;
        row_ = 1;
        break;
      case key::kEnd:
        top_ = kLastTop;
        row_ = kDropRowsShown;
        break;
      default:
        break;
    }
  }

  void PickFile(const DisplayFileKind& kind, std::size_t col) {
    const std::string current = Current().substr(col, kActionBaseNameWidth);
    const std::string picked =
        PickDisplayFile(app_, kind, current, PickerMode::kChooseExisting);
    if (Ending()) return;
    Current().replace(col, kActionBaseNameWidth,
                      PadRight(BaseName(picked, kind.extension), kActionBaseNameWidth));
  }

  // A range bound from 1 to 99, asked until one is given; 0 on Escape.
  int AskBound(const std::string& heading, const char* label, int proposed) {
    InputDialogRequest request;
    request.heading = heading;
    request.label = label;
    request.numericOnly = true;
    request.background = kGrey;
    for (;;) {
      std::string value = TwoDigits(proposed);
      if (Input(app_, request, value) != key::kEnter) return 0;  // Escape, or the end
      const long bound = NumericValue(value);
      if (bound >= 1 && bound <= kProfileDrops) return static_cast<int>(bound);
    }
  }

  void Duplicate() {
    const int drop = top_ + row_ - 1;
    const std::string heading = "Duplicate drop no: " + std::to_string(drop);
    for (;;) {
      // The drop after this one, which for drop 99 is 99 itself: the field
      // holds two digits.
      const int first = AskBound(heading, "Starting range: ", std::min(drop + 1, kProfileDrops));
      if (first == 0) return;
      const int last = AskBound(heading, "Ending range: ", kProfileDrops);
      if (last == 0) return;
      if (last >= first) {
        DuplicateRow(rows_, drop, first, last);
        return;
      }
      if (Ask(app_, "", "", kRangeError, 0, kRed) == key::kHangUp) return;
    }
  }

  SetupApp& app_;
  Table table_;
  Index index_;
  Outcome outcome_ = Outcome::Done();
  // The profile under edit: its record number, its record as last saved
  // and its drops as display rows.
  std::int32_t number_ = 0;
  ProfileRecord record_;
  DropRows rows_;
  std::string title_;
  int top_ = 1;  // the drop shown on the first row of the window
  int row_ = 1;  // the current row of the window, 1-11
};

}  // namespace

std::string DropRow(int drop, const ActionEntry& entry) {
  const std::string gap(6, ' ');
  return "  " + TwoDigits(drop) + gap + PadRight(entry.header, kActionBaseNameWidth) + gap +
         PadRight(entry.comment, kActionBaseNameWidth) + gap +
         PadRight(entry.message, kActionBaseNameWidth) + gap +
         PadRight(entry.newProfile, kActionNewProfileWidth);
}

ActionEntry EntryOfRow(std::string_view row) {
  return ActionEntry{TextAt(row, kHeaderCol, kActionBaseNameWidth),
                     TextAt(row, kCommentCol, kActionBaseNameWidth),
                     TextAt(row, kMessageCol, kActionBaseNameWidth),
                     TextAt(row, kProfileCol, kActionNewProfileWidth)};
}

DropRows RowsOf(const ProfileRecord& record) {
  DropRows rows;
  for (int d = 1; d <= kProfileDrops; ++d) rows[static_cast<std::size_t>(d - 1)] = DropRow(d, record.Drop(d));
  return rows;
}

void StoreRows(const DropRows& rows, ProfileRecord& record) {
  for (std::size_t i = 0; i < rows.size(); ++i) record.drops[i] = EntryOfRow(rows[i]);
}

void DuplicateRow(DropRows& rows, int source, int first, int last) {
  const std::string values = rows[static_cast<std::size_t>(source - 1)].substr(kValuesCol);
  for (int d = first; d <= last; ++d) {
    std::string& row = rows[static_cast<std::size_t>(d - 1)];
    row = row.substr(0, kValuesCol) + values;
  }
}

std::string ThresholdField(const std::string& entered) {
  return PadLeftZeros(TrimBlanks(entered), kProfileThresholdWidth);
}

Outcome EditDropSettings(SetupApp& app) {
  DropSettings editor(app);
  return editor.Run();
}

}  // namespace tal
