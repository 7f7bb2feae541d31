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

  void Run() {
    Open();
    for (;;) {
      std::string mode(kDropSettingMode);
      const std::string profile = SelectProfile(app_, mode);
      if (IsBlank(profile)) break;
      if (mode == kDuplicateMarker) {
        Copy(profile);
      } else {
        Edit(profile);
      }
    }
    Close();
  }

 private:
  // The message waits for a key; the locks go first, or every monitor on
  // the other nodes would wait for the sysop too.
  [[noreturn]] void Fail(const char* text, int status) {
    scope_.Release();
    FatalExit(app_, FailKind::kTable, text, status);
  }

  // In network mode a step that finds a profile and then writes its record
  // (or appends it with its key) holds the table and the index throughout,
  // so that two sysops choosing the same new profile make one record, not
  // two. No lock is held while a question waits.
  class Held {
   public:
    explicit Held(DropSettings& editor) : editor_(editor) {
      const int status = editor_.scope_.Hold(editor_.table_, &editor_.index_);
      if (status != kDbOk) editor_.Fail(kUpdateTableText, status);
    }
    ~Held() { editor_.scope_.Release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    DropSettings& editor_;
  };

  void Open() {
    int status = TableOpen(table_, app_.programDir + "TALLIVOS.DBF", app_.openMode);
    if (status != kDbOk) Fail(kOpenTableText, status);
    status = IndexOpen(index_, app_.programDir + "TALLIVOS.NDX", app_.openMode);
    if (status != kDbOk) Fail(kUpdateTableText, status);
  }

  void Close() {
    int status = TableClose(table_, kCloseStrict);
    if (status != kDbOk) Fail(kUpdateTableText, status);
    status = IndexClose(index_);
    if (status != kDbOk) Fail(kUpdateIndexText, status);
  }

  // The record number of profile's record, 0 when it has none.
  std::int32_t Find(const std::string& profile) {
    std::int32_t number = 0;
    const int status = IndexLocate(index_, ProfileRecord::KeyOf(profile), kLocateExact, number);
    if (status == kDbKeyNotFound) return 0;
    if (status != kDbOk) Fail(kUpdateTableText, status);
    return number;
  }

  ProfileRecord Read(std::int32_t number) {
    std::string bytes;
    const int status = RecordRead(table_, number, bytes);
    if (status != kDbOk) Fail(kReadTableText, status);
    ProfileRecord record;
    ProfileRecord::Parse(bytes, record);
    return record;
  }

  void Write(std::int32_t number, const ProfileRecord& record) {
    const int status = RecordWrite(table_, number, record.Compose());
    if (status != kDbOk) Fail(kUpdateTableText, status);
  }

  // Appends record with its key; returns its record number.
  std::int32_t Append(const ProfileRecord& record) {
    std::int32_t number = 0;
    int status = RecordWrite(table_, number, record.Compose());
    if (status != kDbOk) Fail(kUpdateTableText, status);
    status = IndexAddKey(index_, record.Key(), number);
    if (status != kDbOk) Fail(kUpdateIndexText, status);
    return number;
  }

  // F2 in the selector: source's settings onto a profile chosen next.
  void Copy(const std::string& source) {
    if (Find(source) == 0) {
      Ask(app_, "", "",
          "Profile [" + TrimBlanks(source) + "] is not configured.  Press any key to continue", 0,
          kGreen);
      return;
    }
    std::string mode;
    const std::string target = SelectProfile(app_, mode);
    if (IsBlank(target) || target == source) return;
    const std::string question = "Copy profile setting " + TrimBlanks(source) + " to " +
                                 TrimBlanks(target) + "  (Y)es  (N)o: N";
    if (Ask(app_, "(Y)es,(N)o", "", question, 0, kGreen) != 'Y') return;

    const Held held(*this);
    // The source as stored now, not as it was before the question.
    ProfileRecord record = Read(Find(source));
    record.flag = kLiveFlag;
    record.profile = ProfileRecord::KeyOf(target);
    const std::int32_t number = Find(target);
    if (number != 0) {
      Write(number, record);
    } else {
      Append(record);
    }
  }

  void Edit(const std::string& profile) {
    std::int32_t number = 0;
    ProfileRecord record;
    {
      const Held held(*this);
      number = Find(profile);
      if (number == 0) {
        record = ProfileRecord::New(profile);
        number = Append(record);
      } else {
        record = Read(number);
      }
    }
    record.flag = kLiveFlag;
    record.profile = ProfileRecord::KeyOf(profile);
    rows_ = RowsOf(record);
    AskThreshold(kDeleteHeading, profile, record.deleteAt);
    AskThreshold(kLockHeading, profile, record.disableAt);
    title_ = TrimBlanks(profile);
    DrawWindow();
    RunTable();
    StoreRows(rows_, record);
    const Held held(*this);
    Write(number, record);
  }

  void AskThreshold(const char* heading, const std::string& profile, std::string& threshold) {
    const std::string label = "PROFILE [" + TrimBlanks(profile) + "]     Enter 0 to disable option: ";
    InputDialogRequest request;
    request.heading = heading;
    request.label = label;
    request.numericOnly = true;
    request.background = kGreen;
    std::string value = PadRight(threshold, kProfileThresholdWidth);
    if (Input(app_, request, value) == key::kEnter) threshold = ThresholdField(value);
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

  void RunTable() {
    top_ = 1;
    row_ = 1;
    for (;;) {
      DrawRows();
      const int screenRow = kFirstListRow + row_ - 1;
      PaintRect(screenRow, kListCol, screenRow, kListLastCol, app_.Attr(kBlue, kGrey));
      const int key = ReadKey();
      PaintRect(screenRow, kListCol, screenRow, kListLastCol, app_.Attr(kWhite, kBlue));
      switch (key) {
        case key::kEscape:
          return;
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
          Current().replace(kProfileCol, kActionNewProfileWidth, SelectProfile(app_, mode));
          break;
        }
        default:
          Move(key);
          break;
      }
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
      if (Input(app_, request, value) != key::kEnter) return 0;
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
      Ask(app_, "", "", kRangeError, 0, kRed);
    }
  }

  SetupApp& app_;
  Table table_;
  Index index_;
  LockScope scope_;  // declared after the handles: it ends before they do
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

void EditDropSettings(SetupApp& app) {
  DropSettings editor(app);
  editor.Run();
}

}  // namespace tal
