#include "console/mouse.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "console/screen.h"
#include "console/terminal.h"

namespace tal {
namespace {

// The simulated driver's state. Positions are in driver units.
struct MouseDriver {
  bool present = false;
  int visible = -1;  // the driver starts with the pointer hidden
  int x = 0, y = 0;
  int buttons = 0;
  std::array<int, 3> presses{};   // left, right, middle
  std::array<int, 3> pressX{};
  std::array<int, 3> pressY{};
  int minX = 0, maxX = (kScreenCols - 1) * 8;
  int minY = 0, maxY = (kScreenRows - 1) * 8;
};

MouseDriver m;

int ButtonIndex(int bit) { return bit == 1 ? 0 : bit == 2 ? 1 : 2; }

}  // namespace

int MouseCellWidth() {
  int mode = 0, page = 0, pageBytes = 0, rows = 0, cols = 0;
  GetVideoInfo(mode, page, pageBytes, rows, cols);
  return cols == 80 ? 8 : 16;
}

int MouseCellHeight() {
  int mode = 0, page = 0, pageBytes = 0, rows = 0, cols = 0;
  GetVideoInfo(mode, page, pageBytes, rows, cols);
  const int type = DetectMonitor();
  // The taller-than-8 rows rule needs a colour display of type 4 or higher
  // with at least 44 rows under DOS 10 or later; the port reports DOS 3.30
  // and 25 rows, so the cell is 8 units high.
  constexpr int kDosMajor = 3;
  const bool monochrome = type == 1 || type == 2;
  if (!monochrome && type >= 4 && rows - 1 >= 43 && kDosMajor >= 10) return 7;
  return 8;
}

void MouseInit(int& present) {
  if (m.present && ConsoleIsTerminal()) terminal::EnableMouse(false);
  m = MouseDriver{};
  present = 0;
  if (ConsoleIsTerminal()) {
    // A terminal that sends no mouse reports is a PC without a driver: the
    // programs then work from the keyboard alone.
    const char* term = std::getenv("TERM");
    if (!TermReportsMouse(term == nullptr ? "" : term)) return;
    terminal::EnableMouse(true);
  }
  m.present = true;
  present = -1;
}

bool MousePresent() { return m.present; }

void MouseShow() {
  if (m.present && m.visible < 0) ++m.visible;
}

void MouseHide() {
  if (m.present) --m.visible;
}

bool MousePointerShown() { return m.present && m.visible >= 0; }

void MouseState(int& col, int& row, int& buttons) {
  if (!m.present) {
    col = row = buttons = 0;
    return;
  }
  col = m.x / MouseCellWidth() + 1;
  row = m.y / MouseCellHeight() + 1;
  buttons = m.buttons & 7;
}

void MouseStatePixels(int& x, int& y, int& buttons) {
  if (!m.present) {
    x = y = buttons = 0;
    return;
  }
  x = m.x;
  y = m.y;
  buttons = m.buttons & 7;
}

void MouseButtonPress(int button, int& status, int& count, int& x, int& y) {
  if (!m.present || button < 1 || button > 3) {
    status = count = x = y = 0;
    return;
  }
  const auto i = static_cast<std::size_t>(button - 1);  // 1 left, 2 right, 3 middle
  status = m.buttons & 7;
  count = m.presses[i];
  x = m.pressX[i];
  y = m.pressY[i];
  m.presses[i] = 0;
}

void MouseRange(int top, int left, int bottom, int right) {
  if (!m.present) return;
  m.minX = (left - 1) * MouseCellWidth();
  m.maxX = (right - 1) * MouseCellWidth();
  m.minY = (top - 1) * MouseCellHeight();
  m.maxY = (bottom - 1) * MouseCellHeight();
  m.x = std::clamp(m.x, m.minX, std::max(m.minX, m.maxX));
  m.y = std::clamp(m.y, m.minY, std::max(m.minY, m.maxY));
}

void ApplyMouseReport(const MouseReport& report) {
  if (!m.present) return;
  m.x = std::clamp((report.col - 1) * MouseCellWidth(), m.minX, std::max(m.minX, m.maxX));
  m.y = std::clamp((report.row - 1) * MouseCellHeight(), m.minY, std::max(m.minY, m.maxY));
  switch (report.action) {
    case MouseReport::Action::kPress: {
      m.buttons |= report.button;
      const auto i = static_cast<std::size_t>(ButtonIndex(report.button));
      ++m.presses[i];
      m.pressX[i] = m.x;
      m.pressY[i] = m.y;
      break;
    }
    case MouseReport::Action::kRelease:
      m.buttons &= ~report.button;
      break;
    case MouseReport::Action::kMove:
      break;
  }
}

void ResetMouse() {
  if (m.present && ConsoleIsTerminal()) terminal::EnableMouse(false);
  m = MouseDriver{};
}

}  // namespace tal
