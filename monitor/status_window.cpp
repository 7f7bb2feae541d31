/*
 * Draws and removes the status window on the screen page. Open saves the whole screen before
 * drawing each frame, from the smallest (k = 5) to the largest, then adds the banner and
 * separator. Show writes a status line and also echoes it when an echo stream is set. Close
 * restores the saved screens newest first, so the frames vanish largest first.
 */
#include "monitor/status_window.h"

#include "dos/dates.h"

namespace tal {
namespace {

constexpr int kSeparatorLeft = 199;   // code page 437: double-to-single tee
constexpr int kSeparatorRight = 182;
constexpr int kSeparatorLine = 196;
constexpr int kSeparatorWidth = 49;
constexpr int kEndPauseTicks = 10;
constexpr int kCursorEndRow = 23;

}  // namespace

void StatusWindow::Pause(int ticks) {
  // With pausing off, a headless run neither refreshes nor waits.
  if (!options_.pause) return;
  UpdateScreen();  // the terminal sees the page only when asked
  PauseTicks(ticks);
}

void StatusWindow::Open() {
  // The status row is reset even when nothing is drawn, so the line count starts at row 11 each
  // time.
  line_ = kFirstStatusRow;
  if (!options_.draw) return;
  SetCursor(false);
  MoveCursor(1, 1);
  // After the loop saves_ holds six snapshots; the last one shows frames 5 to 1 and the first one
  // shows the screen from before Open.
  for (int k = kFrameCount - 1; k >= 0; --k) {
    std::vector<Cell> screen(RectCells(1, 1, kScreenRows, kScreenCols));
    SaveRectFast(1, 1, kScreenRows, kScreenCols, screen);
    saves_.push_back(std::move(screen));
    // There is no pause before the first frame, only between frames.
    if (k != kFrameCount - 1) Pause(1);
    // For k = 5 the frame spans rows 12-15 and columns 29-49; for k = 0 it spans rows 7-20 and
    // columns 14-64.
    int top = kWindowTop + k;
    int left = kWindowLeft + 3 * k;
    int bottom = kWindowBottom - k;
    int right = kWindowRight - 3 * k;
    DrawBox(top, left, bottom, right, kDoubleFrame, kAttrFrame);
    FillRect(top + 1, left + 1, bottom - 1, right - 1, kAttrFrame, ' ');
  }
  PrintAt(kBannerLine1, kWindowTop + 1, kStatusColumn, kAttrBanner);
  PrintAt(kBannerLine2, kWindowTop + 2, kStatusColumn, kAttrBanner);
  // The separator is 1 + 49 + 1 = 51 characters from column 14, so it ends at column 64, the outer
  // frame's right edge.
  std::string separator(1, static_cast<char>(kSeparatorLeft));
  separator += std::string(kSeparatorWidth, static_cast<char>(kSeparatorLine));
  separator += static_cast<char>(kSeparatorRight);
  PrintAt(separator, kWindowTop + 3, kWindowLeft, kAttrFrame);
  UpdateScreen();
}

void StatusWindow::Show(std::string_view text, int attr) {
  if (options_.draw) {
    PrintAt(text, line_, kStatusColumn, attr);
    UpdateScreen();
  }
  if (options_.echo != nullptr) {
    std::fwrite(text.data(), 1, text.size(), options_.echo);
    std::fputc('\n', options_.echo);
    std::fflush(options_.echo);
  }
}

void StatusWindow::Close() {
  if (!options_.draw) return;
  Pause(kEndPauseTicks);
  bool first = true;
  while (!saves_.empty()) {
    // The first restore follows the closing pause directly; later ones are one tick apart.
    if (!first) Pause(1);
    first = false;
    RestoreRectFast(1, 1, kScreenRows, kScreenCols, saves_.back());
    saves_.pop_back();
  }
  MoveCursor(kCursorEndRow, 1);
  UpdateScreen();
}

}  // namespace tal
