#include "console/input.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "console/mouse.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace tal {
namespace {

// How long one wait for input lasts before the clock is serviced again:
// about one timer tick.
constexpr int kWaitSliceMs = 55;

using Clock = std::chrono::steady_clock;

// One entry of the memory back-end's script.
struct Scripted {
  enum class Kind { kEvent, kPause } kind = Kind::kEvent;
  InputEvent event;
  std::function<void()> onWait;  // kPause: run once the program waits
};

struct InputState {
  std::deque<KeyEvent> keys;       // keys that have arrived, oldest first
  std::deque<Scripted> script;     // memory back-end: what is still to come
  KeyDecoder decoder;              // terminal back-end
  Clock::time_point lastByte{};
  KeyEvent lastKey;  // the key last read or peeked: its Shift and paste marks
  bool deferEnd = false;  // DeferEnd was called
  int endRequested = 0;   // RequestEnd's signal, or SIGHUP for ended input
};

InputState in;

// Returns true for a mouse report that changes the buttons: the callers
// watch the button state as the driver reports it, so it must be looked at
// before the next report changes it again.
bool Deliver(const InputEvent& event) {
  // Nothing typed or pressed while the terminal cannot show the page acts.
  if (!ConsolePageVisible()) return false;
  if (event.isMouse) {
    ApplyMouseReport(event.mouse);
    return event.mouse.action != MouseReport::Action::kMove;
  }
  in.keys.push_back(event.key);
  return false;
}

// Takes the decoder's complete events, up to and including a press or
// release (a press and its release often come in one read: both applied at
// once, the press would never be seen). An incomplete sequence is resolved
// once the Escape delay has passed without a further byte. Returns whether
// anything was taken.
bool DrainDecoder() {
  InputEvent event;
  bool taken = false;
  for (;;) {
    if (in.decoder.Next(event, false)) {
      taken = true;
      if (Deliver(event)) return true;
      continue;
    }
    if (!in.decoder.HasPending() || in.decoder.InPaste()) return taken;
    const auto quiet = Clock::now() - in.lastByte;
    if (quiet < std::chrono::milliseconds(EscapeDelayMs())) return taken;
    if (!in.decoder.Next(event, true)) return taken;
    taken = true;
    if (Deliver(event)) return true;
  }
}

enum class Pump { kProgress, kNothing, kEnded };

// Moves input that has arrived into the key queue and the mouse state.
// waitMs: how long to wait for input when there is none (0 = look only).
// blocking: whether the script may go past a pause mark.
Pump PumpInput(int waitMs, bool blocking) {
  if (!in.script.empty()) {
    Scripted& s = in.script.front();
    if (s.kind == Scripted::Kind::kPause) {
      if (!blocking) return Pump::kNothing;
      const std::function<void()> onWait = std::move(s.onWait);
      in.script.pop_front();
      if (onWait) onWait();
      return Pump::kProgress;
    }
    const InputEvent event = s.event;
    in.script.pop_front();
    Deliver(event);
    return Pump::kProgress;
  }
  if (!ConsoleIsTerminal()) return Pump::kEnded;  // nothing more will come

  if (DrainDecoder()) return Pump::kProgress;
  int timeout = waitMs;
  if (in.decoder.HasPending() && !in.decoder.InPaste()) {
    // Wait no longer than the rest of the Escape delay. (Inside a paste the
    // start of the end marker simply waits for the rest of it.)
    const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(
                           Clock::now() - in.lastByte).count();
    const int rest = std::max<int>(0, EscapeDelayMs() - static_cast<int>(quiet));
    timeout = std::min(timeout < 0 ? rest : timeout, rest + 1);
  }
  std::string bytes;
  if (!terminal::Read(bytes, timeout)) return Pump::kEnded;
  if (!bytes.empty()) {
    in.lastByte = Clock::now();
    in.decoder.Feed(bytes);
  }
  const bool taken = DrainDecoder();
  return bytes.empty() && !taken ? Pump::kNothing : Pump::kProgress;
}

int PendingEnd() {
  if (in.endRequested != 0) return in.endRequested;
  return in.deferEnd ? terminal::EndSignal() : 0;
}

// The terminal's input has ended: the line hung up. The program cannot go on
// without a keyboard: unless it ends by itself (DeferEnd), it ends the way a
// hang-up ends it.
void InputEnded() {
  if (in.deferEnd) {
    in.endRequested = SIGHUP;
    return;
  }
  terminal::Close();
  std::raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

// Takes what has arrived without waiting (up to a pause mark of the script).
void PumpWaiting() {
  for (int guard = 0; guard < 4096; ++guard) {
    if (!in.keys.empty()) return;
    const Pump p = PumpInput(0, false);
    if (p != Pump::kProgress) return;
  }
}

// Waits until a key has arrived or, when stopOnButton, until the mouse buttons
// read something other than `buttonsWere`. Returns false when no input will
// come any more (memory back-end with the script spent).
bool WaitInput(bool stopOnButton = false, int buttonsWere = 0) {
  for (;;) {
    if (PendingEnd() != 0) return false;
    if (!in.keys.empty()) return true;
    if (stopOnButton) {
      int x = 0, y = 0, b = 0;
      MouseStatePixels(x, y, b);
      if (b != buttonsWere) return true;
    }
    ServiceClock();
    UpdateScreen();
    const Pump p = PumpInput(kWaitSliceMs, true);
    if (p == Pump::kEnded) {
      if (ConsoleIsTerminal()) InputEnded();
      if (PendingEnd() == 0) return false;
    }
  }
}

KeyEvent TakeKey() {
  const KeyEvent k = in.keys.front();
  in.keys.pop_front();
  in.lastKey = k;
  return k;
}

// ReadKey's key: kHangUp once the program is to end, Escape when no key
// will ever come.
KeyEvent ReadKeyEvent() {
  if (!WaitInput()) {
    in.lastKey = KeyEvent{PendingEnd() != 0 ? key::kHangUp : key::kEscape, false};
    return in.lastKey;
  }
  return TakeKey();
}

int ButtonsNow() {
  int x = 0, y = 0, b = 0;
  MouseStatePixels(x, y, b);
  return b;
}

int ClickCode(int buttons) {
  switch (buttons) {
    case 1: return 1000;
    case 2: return 1001;
    case 4: return 1002;
    default: return 0;
  }
}

void PointerCell(int& row, int& col) {
  int x = 0, y = 0, b = 0;
  MouseStatePixels(x, y, b);
  row = y / MouseCellHeight() + 1;
  col = x / MouseCellWidth() + 1;
}

// ---------------------------------------------------------------------------
// Field editor

int UpperIf(bool upper, int ch) {
  return upper && ch >= 'a' && ch <= 'z' ? (ch & ~0x20) : ch;
}

bool NumericChar(int ch) {
  return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'E' ||
         ch == 'e';
}

// The field editor's wait for input while a mouse is present: waits for a
// key (returns nullopt: read it) or a press that ends the field (returns its
// code, with the cell in row/col); a left press inside the field moves the
// cursor there and the wait goes on.
std::optional<int> FieldMouseWait(FieldEditor& field, int& row, int& col) {
  MouseShow();
  // A button still down from before the field began is no press of its
  // own: a press that ended an earlier edit of the field (the input dialog
  // starts the field again after it) would end this one at once too, and
  // the caller would loop without ever reading the release.
  int held = ButtonsNow();
  for (;;) {
    if (!in.keys.empty()) {
      MouseHide();
      return std::nullopt;
    }
    const int buttons = ButtonsNow();
    if (held != 0 && buttons != 0) {
      if (!WaitInput(true, buttons)) {
        MouseHide();
        return std::nullopt;
      }
      continue;
    }
    held = 0;
    const int code = ClickCode(buttons);
    if (code != 0) {
      int r = 0, c = 0;
      PointerCell(r, c);
      if (field.HandleClick(code, r, c)) {
        field.PlaceCursor();
      } else {
        row = r;
        col = c;
        MouseHide();
        return code;
      }
    }
    if (!WaitInput(true, buttons)) {
      MouseHide();
      return std::nullopt;  // nothing will come: ReadKey gives Escape
    }
  }
}

// The pick list that PickList resumes with code 3: the only list that
// lives between calls, since the call's arguments do not name one.
std::optional<ListPicker> resumable;

}  // namespace

// ---------------------------------------------------------------------------
// Keys

int ReadKey() { return ReadKeyEvent().code; }

// A program that polls for keys instead of waiting still sees its screen
// and its clock kept up.
void KeepUp() {
  ServiceClock();
  UpdateScreen();
}

int KeyPeek() {
  KeepUp();
  PumpWaiting();
  if (in.keys.empty() || PendingEnd() != 0) return 0;
  in.lastKey = in.keys.front();
  return in.keys.front().code;
}

int ReadKeyNoWait() {
  KeepUp();
  PumpWaiting();
  if (in.keys.empty() || PendingEnd() != 0) return 0;
  return TakeKey().code;
}

bool WaitForInput() {
  PumpWaiting();
  return WaitInput(true, ButtonsNow());
}

void DeferEnd() {
  in.deferEnd = true;
  terminal::DeferEndSignals();
}

int EndSignal() { return PendingEnd(); }

void RequestEnd(int signal) { in.endRequested = signal; }

int WaitKeyOrClick(int& row, int& col) {
  if (PendingEnd() != 0) return ReadKeyEvent().code;
  PumpWaiting();
  while (!in.keys.empty()) {
    in.keys.clear();
    PumpWaiting();
  }
  if (MousePresent()) {
    // A button still down from before the call does not count.
    bool more = true;
    while (more && ButtonsNow() != 0 && in.keys.empty()) more = WaitInput(true, ButtonsNow());
    while (more && in.keys.empty()) {
      const int buttons = ButtonsNow();
      const int code = ClickCode(buttons);
      if (code != 0) {
        PointerCell(row, col);
        return code;
      }
      more = WaitInput(true, buttons);
    }
  }
  return ReadKeyEvent().code;
}

int ShiftPressed() { return in.lastKey.shift ? -1 : 0; }

int KeyPasted() { return in.lastKey.pasted ? -1 : 0; }

// ---------------------------------------------------------------------------
// Field editor

FieldEditor::FieldEditor(int row, int col, std::string text, const FieldStyle& style)
    : row_(row), col_(col), text_(std::move(text)), style_(style) {
  for (char& ch : text_) {
    ch = static_cast<char>(UpperIf(style_.upperCase, static_cast<unsigned char>(ch)));
  }
  entry_ = text_;
}

int FieldEditor::usedLength() const {
  const std::size_t last = text_.find_last_not_of(' ');
  return last == std::string::npos ? 0 : static_cast<int>(last) + 1;
}

void FieldEditor::SetCursorCol(int col) {
  cursor_ = std::clamp(col, firstCol(), lastCol()) - col_;
}

void FieldEditor::Draw() const { PrintAt(text_, row_, col_, style_.editAttr); }

void FieldEditor::DrawDone() const {
  PaintRectFast(row_, firstCol(), row_, lastCol(), style_.doneAttr);
}

void FieldEditor::PlaceCursor() const {
  const int type = DetectMonitor();
  const bool mono = type == 1 || type == 2;
  if (insert_) {
    SetCursor(true, mono ? 6 : 3, mono ? 13 : 7);
  } else {
    SetCursor(true, mono ? 12 : 6, mono ? 13 : 7);
  }
  MoveCursor(row_, cursorCol());
}

bool FieldEditor::HandleKey(int k) {
  if (k == key::kHangUp) return false;
  const int last = static_cast<int>(text_.size()) - 1;
  const auto at = static_cast<std::size_t>(cursor_);
  // Deleting pulls the rest of the field one cell left; a blank comes in
  // at the end.
  const auto deleteAt = [&](std::size_t i) {
    text_.erase(i, 1);
    text_.push_back(' ');
  };
  if (k == key::kBackspace) {
    if (cursor_ == 0) return false;
    --cursor_;
    deleteAt(at - 1);
  } else if (k >= 1 && k <= 31) {
    return false;
  } else if (k >= 32 && k <= 255) {
    if (style_.numericOnly && !NumericChar(k)) return true;
    const char ch = static_cast<char>(UpperIf(style_.upperCase, k));
    if (insert_) {
      // The last cell's character is pushed out of the field.
      text_.insert(at, 1, ch);
      text_.pop_back();
    } else {
      text_[at] = ch;
    }
    if (cursor_ == last) return false;
    ++cursor_;
  } else if (k == key::kLeft) {
    if (cursor_ == 0) return false;
    --cursor_;
  } else if (k == key::kRight) {
    if (cursor_ == last) return false;
    ++cursor_;
  } else if (k == key::kDel) {
    deleteAt(at);
  } else if (k == key::kHome) {
    cursor_ = 0;
  } else if (k == key::kEnd) {
    const int used = usedLength();
    cursor_ = used == 0 ? 0 : std::min(used, last);
  } else if (k == key::kAltC) {
    text_.assign(text_.size(), ' ');
    cursor_ = 0;
  } else if (k == key::kAltR) {
    text_ = entry_;
  } else if (k == key::kIns) {
    insert_ = !insert_;
  } else {
    return false;
  }
  return true;
}

bool FieldEditor::HandleClick(int code, int row, int col) {
  if (code != 1000 || row != row_ || col < firstCol() || col > lastCol()) return false;
  cursor_ = col - col_;
  return true;
}

int RunField(FieldEditor& field, int& row, int& col) {
  MouseHide();
  int shapeStart = 0, shapeEnd = 0;
  GetCursorShape(shapeStart, shapeEnd);
  field.Draw();
  field.PlaceCursor();
  int code = 0;
  for (;;) {
    if (MousePresent()) {
      if (auto click = FieldMouseWait(field, row, col)) {
        code = *click;
        break;
      }
    }
    const int k = ReadKeyEvent().code;
    const bool goOn = field.HandleKey(k);
    field.Draw();
    if (!goOn) {
      code = k;
      break;
    }
    field.PlaceCursor();
  }
  field.DrawDone();
  MouseShow();
  SetCursor(CursorVisible(), shapeStart, shapeEnd);
  return code;
}

void EditField(std::string& text, int& usedLen, int& exitCode, int numericOnly, int upperCase,
               int doneAttr, int editAttr, int& row, int& col, int& cursorCol) {
  if (text.empty()) {
    // The mouse pointer and the cursor are handed back as they were found.
    MouseHide();
    int shapeStart = 0, shapeEnd = 0;
    GetCursorShape(shapeStart, shapeEnd);
    MouseShow();
    SetCursor(CursorVisible(), shapeStart, shapeEnd);
    return;
  }
  FieldEditor field(row, col, text,
                    {.numericOnly = numericOnly != 0,
                     .upperCase = upperCase != 0,
                     .editAttr = editAttr,
                     .doneAttr = doneAttr});
  // Insert mode follows the cursor shape found on entry: a tall one is insert.
  int shapeStart = 0, shapeEnd = 0;
  GetCursorShape(shapeStart, shapeEnd);
  field.SetInsert(shapeEnd - shapeStart >= 4);
  field.SetCursorCol(cursorCol);
  exitCode = RunField(field, row, col);
  cursorCol = field.cursorCol();
  usedLen = field.usedLength();
  text = field.text();
}

// ---------------------------------------------------------------------------
// Pick list

ListPicker::ListPicker(std::span<const std::string> items, int start, const PickLayout& layout)
    : items_(items.begin(), items.end()),
      layout_(layout),
      width_(static_cast<int>(items_.front().size())) {
  current_ = std::clamp(start, 1, count());
  firstShown_ = current_ - (current_ - 1) % PerPage();
}

void ListPicker::Draw() const {
  const std::string blanks(static_cast<std::size_t>(width_), ' ');
  for (int k = 0; k < PerPage(); ++k) {
    const int row = layout_.top + k % layout_.rowsPerColumn;
    const int col = layout_.left + (k / layout_.rowsPerColumn) * (width_ + layout_.gap);
    const int item = firstShown_ + k;
    if (item >= 1 && item <= count()) {
      std::string shown = items_[static_cast<std::size_t>(item - 1)].substr(
          0, static_cast<std::size_t>(width_));
      shown.resize(static_cast<std::size_t>(width_), ' ');
      PrintAt(shown, row, col, item == current_ ? layout_.barAttr : layout_.normalAttr);
    } else {
      PrintAt(blanks, row, col, layout_.normalAttr);
    }
  }
}

// The page moves by whole columns until the bar's item is on it.
void ListPicker::ShowCurrent() {
  while (current_ > firstShown_ + PerPage() - 1) firstShown_ += layout_.rowsPerColumn;
  while (current_ < firstShown_) firstShown_ -= layout_.rowsPerColumn;
}

bool ListPicker::HandleKey(int code) {
  switch (code) {
    case key::kDown:
      if (current_ < count()) ++current_;
      break;
    case key::kUp:
      if (current_ > 1) --current_;
      break;
    case key::kRight:
      current_ = std::min(current_ + layout_.rowsPerColumn, count());
      break;
    case key::kLeft:
      if (current_ <= layout_.rowsPerColumn) {
        current_ = 1;
        firstShown_ = 1;
      } else {
        current_ -= layout_.rowsPerColumn;
      }
      break;
    default:
      return false;
  }
  ShowCurrent();
  return true;
}

int RunPickList(ListPicker& list) {
  for (;;) {
    list.Draw();
    const int code = ReadKeyEvent().code;
    if (!list.HandleKey(code)) return code;
  }
}

void PickList(std::span<const std::string> items, int start, int& count, int& code,
              int normalAttr, int barAttr, int rowsPerColumn, int columns, int gap, int top,
              int left) {
  if (code == 3) {
    if (!resumable) return;  // nothing to resume
  } else {
    if (items.empty() || count < 1 || rowsPerColumn < 1 || columns < 1) return;
    const auto used = std::min(static_cast<std::size_t>(count), items.size());
    resumable.emplace(items.first(used), start,
                      PickLayout{.top = top,
                                 .left = left,
                                 .rowsPerColumn = rowsPerColumn,
                                 .columns = columns,
                                 .gap = gap,
                                 .normalAttr = normalAttr,
                                 .barAttr = barAttr});
  }
  code = RunPickList(*resumable);
  count = resumable->choice();
}

// ---------------------------------------------------------------------------
// Script

void QueueKey(int code, bool shift) {
  Scripted s;
  s.event.key = {code, shift};
  in.script.push_back(s);
}

void QueueInput(std::string_view bytes) {
  for (const InputEvent& e : DecodeBytes(bytes)) {
    Scripted s;
    s.event = e;
    in.script.push_back(s);
  }
}

void QueueMouse(int row, int col, int buttons) {
  // Expressed as the reports a terminal sends: a move, then presses and
  // releases of the buttons that change.
  int was = ButtonsNow();
  for (const Scripted& s : in.script) {
    if (s.kind == Scripted::Kind::kEvent && s.event.isMouse) {
      const MouseReport& r = s.event.mouse;
      if (r.action == MouseReport::Action::kPress) was |= r.button;
      if (r.action == MouseReport::Action::kRelease) was &= ~r.button;
    }
  }
  Scripted s;
  s.event.isMouse = true;
  s.event.mouse = {row, col, 0, MouseReport::Action::kMove};
  in.script.push_back(s);
  for (int bit : {1, 2, 4}) {
    if ((was & bit) == (buttons & bit)) continue;
    s.event.mouse = {row, col, bit,
                     (buttons & bit) ? MouseReport::Action::kPress : MouseReport::Action::kRelease};
    in.script.push_back(s);
  }
}

void QueuePause() { QueueWaitCall(nullptr); }

void QueueWaitCall(std::function<void()> call) {
  Scripted s;
  s.kind = Scripted::Kind::kPause;
  s.onWait = std::move(call);
  in.script.push_back(std::move(s));
}

void ClearInput() {
  in.keys.clear();
  in.script.clear();
  in.lastKey = KeyEvent{};
  in.decoder = KeyDecoder{};
  in.endRequested = 0;
}

bool InputPending() { return !in.script.empty() || !in.keys.empty(); }

}  // namespace tal
