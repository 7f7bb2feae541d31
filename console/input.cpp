#include "console/input.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <deque>
#include <optional>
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
};

struct InputState {
  std::deque<KeyEvent> keys;       // keys that have arrived, oldest first
  std::deque<Scripted> script;     // memory back-end: what is still to come
  KeyDecoder decoder;              // terminal back-end
  Clock::time_point lastByte{};
  bool lastShift = false;
};

InputState in;

void Deliver(const InputEvent& event) {
  if (event.isMouse) {
    ApplyMouseReport(event.mouse);
  } else {
    in.keys.push_back(event.key);
  }
}

// Takes the decoder's complete events. An incomplete sequence is resolved
// once the Escape delay has passed without a further byte.
void DrainDecoder() {
  InputEvent event;
  for (;;) {
    if (in.decoder.Next(event, false)) {
      Deliver(event);
      continue;
    }
    if (!in.decoder.HasPending() || in.decoder.InPaste()) return;
    const auto quiet = Clock::now() - in.lastByte;
    if (quiet < std::chrono::milliseconds(EscapeDelayMs())) return;
    if (!in.decoder.Next(event, true)) return;
    Deliver(event);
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
      in.script.pop_front();
      return Pump::kProgress;
    }
    const InputEvent event = s.event;
    in.script.pop_front();
    Deliver(event);
    return Pump::kProgress;
  }
  if (!ConsoleIsTerminal()) return Pump::kEnded;  // nothing more will come

  const std::size_t before = in.keys.size();
  DrainDecoder();
  if (in.keys.size() != before) return Pump::kProgress;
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
  DrainDecoder();
  return bytes.empty() && in.keys.size() == before ? Pump::kNothing : Pump::kProgress;
}

// The terminal's input has ended: the line hung up. The program cannot go on
// without a keyboard, so it ends the way a hang-up ends it.
[[noreturn]] void InputEnded() {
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
      return false;
    }
  }
}

KeyEvent TakeKey() {
  const KeyEvent k = in.keys.front();
  in.keys.pop_front();
  in.lastShift = k.shift;
  return k;
}

// ReadKey's key: Escape when no key will ever come.
KeyEvent ReadKeyEvent() {
  if (!WaitInput()) {
    in.lastShift = false;
    return KeyEvent{key::kEscape, false};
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

// Field geometry and state of one EditField call.
struct Field {
  int row = 0, first = 0, last = 0, cursor = 0;
  bool insert = false;
  bool upper = false;
  int editAttr = 0;
  int shapeStart = 0, shapeEnd = 0;  // found on entry
};

int UpperIf(bool upper, int ch) {
  return upper && ch >= 'a' && ch <= 'z' ? (ch & ~0x20) : ch;
}

void DrawFieldText(const Field& f, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int ch = UpperIf(f.upper, static_cast<unsigned char>(text[i]));
    PrintAt(std::string(1, static_cast<char>(ch)), f.row, f.first + static_cast<int>(i),
            f.editAttr);
  }
}

void SetFieldCursor(const Field& f) {
  const int type = DetectMonitor();
  const bool mono = type == 1 || type == 2;
  if (f.insert) {
    SetCursor(true, mono ? 6 : 3, mono ? 13 : 7);
  } else {
    SetCursor(true, mono ? 12 : 6, mono ? 13 : 7);
  }
  MoveCursor(f.row, f.cursor);
}

// Cells from..to-1 move one cell right (to's cell is lost).
void ShiftRight(const Field& f, int from) {
  for (int c = f.last; c > from; --c) {
    const Cell cell = ScreenCell(f.row, c - 1);
    PrintAt(std::string(1, static_cast<char>(CellChar(cell))), f.row, c, CellAttr(cell));
  }
}

// Cells from+1..last move one cell left; the last gets a blank, attribute kept.
void DeleteAt(const Field& f, int at) {
  for (int c = at; c < f.last; ++c) {
    const Cell cell = ScreenCell(f.row, c + 1);
    PrintAt(std::string(1, static_cast<char>(CellChar(cell))), f.row, c, CellAttr(cell));
  }
  PrintAt(" ", f.row, f.last, kKeepAttr);
}

int LastNonBlank(const Field& f) {
  for (int c = f.last; c >= f.first; --c) {
    if (ScreenChar(f.row, c) != ' ') return c;
  }
  return 0;
}

bool NumericChar(int ch) {
  return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'E' ||
         ch == 'e';
}

// The field editor's wait for input while a mouse is present: waits for a
// key (returns nullopt: read it) or a press that ends the field (returns its
// code, with the cell in row/col); a left press inside the field moves the
// cursor there and the wait goes on.
std::optional<int> FieldMouseWait(Field& f, int& row, int& col) {
  MouseShow();
  for (;;) {
    if (!in.keys.empty()) {
      MouseHide();
      return std::nullopt;
    }
    const int buttons = ButtonsNow();
    const int code = ClickCode(buttons);
    if (code != 0) {
      int r = 0, c = 0;
      PointerCell(r, c);
      if (code == 1000 && r == f.row && c >= f.first && c <= f.last) {
        if (c != f.cursor) {
          f.cursor = c;
          SetFieldCursor(f);
        }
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

// ---------------------------------------------------------------------------
// Pick list

struct PickState {
  bool valid = false;
  std::vector<std::string> items;
  int count = 0, current = 1, firstShown = 1;
  int rowsPerColumn = 1, columns = 1, gap = 0, top = 1, left = 1, width = 0;
  int normalAttr = 7, barAttr = 0x70;
};

PickState pick;

void DrawPickPage() {
  const int perPage = pick.rowsPerColumn * pick.columns;
  const std::string blanks(static_cast<std::size_t>(pick.width), ' ');
  for (int k = 0; k < perPage; ++k) {
    const int row = pick.top + k % pick.rowsPerColumn;
    const int col = pick.left + (k / pick.rowsPerColumn) * (pick.width + pick.gap);
    const int item = pick.firstShown + k;
    if (item >= 1 && item <= pick.count) {
      const std::string& text = pick.items[static_cast<std::size_t>(item - 1)];
      // Every slot is the first item's width, whatever this item holds.
      std::string shown = text.substr(0, static_cast<std::size_t>(pick.width));
      shown.resize(static_cast<std::size_t>(pick.width), ' ');
      PrintAt(shown, row, col, item == pick.current ? pick.barAttr : pick.normalAttr);
    } else {
      PrintAt(blanks, row, col, pick.normalAttr);
    }
  }
}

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
  if (in.keys.empty()) return 0;
  in.lastShift = in.keys.front().shift;
  return in.keys.front().code;
}

int ReadKeyNoWait() {
  KeepUp();
  PumpWaiting();
  if (in.keys.empty()) return 0;
  return TakeKey().code;
}

int WaitKeyOrClick(int& row, int& col) {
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

int ShiftPressed() { return in.lastShift ? -1 : 0; }

// ---------------------------------------------------------------------------
// Field editor

void EditField(std::string& text, int& usedLen, int& exitCode, int numericOnly, int upperCase,
               int doneAttr, int editAttr, int& row, int& col, int& cursorCol) {
  MouseHide();
  Field f;
  GetCursorShape(f.shapeStart, f.shapeEnd);
  f.insert = f.shapeEnd - f.shapeStart >= 4;
  if (text.empty()) {
    MouseShow();
    SetCursor(CursorVisible(), f.shapeStart, f.shapeEnd);
    return;
  }
  f.row = row;
  f.first = col;
  f.last = col + static_cast<int>(text.size()) - 1;
  f.upper = upperCase != 0;
  f.editAttr = editAttr;
  const bool numeric = numericOnly != 0;

  DrawFieldText(f, text);
  f.cursor = std::clamp(cursorCol, f.first, f.last);
  SetFieldCursor(f);

  int code = 0;
  for (;;) {
    if (MousePresent()) {
      if (auto click = FieldMouseWait(f, row, col)) {
        code = *click;
        break;
      }
    }
    const int k = ReadKeyEvent().code;
    if (k == key::kBackspace) {
      if (f.cursor == f.first) {
        code = k;
        break;
      }
      --f.cursor;
      DeleteAt(f, f.cursor);
    } else if (k >= 1 && k <= 31) {
      code = k;
      break;
    } else if (k >= 32 && k <= 255) {
      if (numeric && !NumericChar(k)) continue;
      if (f.insert) ShiftRight(f, f.cursor);
      PrintAt(std::string(1, static_cast<char>(UpperIf(f.upper, k))), f.row, f.cursor,
              kKeepAttr);
      if (f.cursor == f.last) {
        code = k;
        break;
      }
      ++f.cursor;
    } else if (k == key::kLeft) {
      if (f.cursor == f.first) {
        code = k;
        break;
      }
      --f.cursor;
    } else if (k == key::kRight) {
      if (f.cursor == f.last) {
        code = k;
        break;
      }
      ++f.cursor;
    } else if (k == key::kDel) {
      DeleteAt(f, f.cursor);
    } else if (k == key::kHome) {
      f.cursor = f.first;
    } else if (k == key::kEnd) {
      const int lastChar = LastNonBlank(f);
      f.cursor = lastChar == 0 ? f.first : std::min(lastChar + 1, f.last);
    } else if (k == key::kAltC) {
      FillRect(f.row, f.first, f.row, f.last, editAttr, ' ');
      f.cursor = f.first;
    } else if (k == key::kAltR) {
      DrawFieldText(f, text);
    } else if (k == key::kIns) {
      f.insert = !f.insert;
    } else {
      code = k;
      break;
    }
    SetFieldCursor(f);
  }

  cursorCol = f.cursor;
  exitCode = code;
  const int lastChar = LastNonBlank(f);
  usedLen = lastChar == 0 ? 0 : lastChar - f.first + 1;
  ReadScreenText(f.row, f.first, text);
  PaintRectFast(f.row, f.first, f.row, f.last, doneAttr);
  MouseShow();
  SetCursor(CursorVisible(), f.shapeStart, f.shapeEnd);
}

// ---------------------------------------------------------------------------
// Pick list

void PickList(std::span<const std::string> items, int start, int& count, int& code,
              int normalAttr, int barAttr, int rowsPerColumn, int columns, int gap, int top,
              int left) {
  if (code == 3) {
    if (!pick.valid) return;  // nothing to resume
  } else {
    if (items.empty() || count < 1 || rowsPerColumn < 1 || columns < 1) return;
    pick.valid = true;
    pick.count = std::min<long>(count, static_cast<long>(items.size()));
    pick.items.assign(items.begin(), items.begin() + pick.count);
    pick.width = static_cast<int>(items[0].size());
    pick.rowsPerColumn = rowsPerColumn;
    pick.columns = columns;
    pick.gap = gap;
    pick.top = top;
    pick.left = left;
    pick.normalAttr = normalAttr;
    pick.barAttr = barAttr;
    const int perPage = rowsPerColumn * columns;
    pick.current = std::clamp(start, 1, pick.count);
    pick.firstShown = pick.current - (pick.current - 1) % perPage;
  }
  const int perPage = pick.rowsPerColumn * pick.columns;
  for (;;) {
    DrawPickPage();
    const KeyEvent k = ReadKeyEvent();
    if (k.code > 0) {
      code = k.code;
      count = pick.current;
      return;
    }
    switch (k.code) {
      case key::kDown:
        if (pick.current < pick.count) ++pick.current;
        while (pick.current > pick.firstShown + perPage - 1) pick.firstShown += pick.rowsPerColumn;
        break;
      case key::kUp:
        if (pick.current > 1) --pick.current;
        while (pick.current < pick.firstShown) pick.firstShown -= pick.rowsPerColumn;
        break;
      case key::kRight:
        pick.current = std::min(pick.current + pick.rowsPerColumn, pick.count);
        while (pick.current > pick.firstShown + perPage - 1) pick.firstShown += pick.rowsPerColumn;
        break;
      case key::kLeft:
        if (pick.current <= pick.rowsPerColumn) {
          pick.current = 1;
          pick.firstShown = 1;
        } else {
          pick.current -= pick.rowsPerColumn;
          while (pick.current < pick.firstShown) pick.firstShown -= pick.rowsPerColumn;
        }
        break;
      default:
        code = k.code;
        count = pick.current;
        return;
    }
  }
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

void QueuePause() {
  Scripted s;
  s.kind = Scripted::Kind::kPause;
  in.script.push_back(s);
}

void ClearInput() {
  in.keys.clear();
  in.script.clear();
  in.lastShift = false;
  in.decoder = KeyDecoder{};
}

bool InputPending() { return !in.script.empty() || !in.keys.empty(); }

}  // namespace tal
