#include "tools/viewer/teletype.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/screen.h"

namespace tal::viewer {

Teletype::Teletype() { Clear(); }

void Teletype::Clear() {
  FillRect(1, 1, kScreenRows, kScreenCols, attr_, ' ');
  row_ = 1;
  col_ = 1;
  wrapPending_ = false;
  MoveCursor(row_, col_);
}

void Teletype::NewLine() {
  wrapPending_ = false;
  if (row_ < kScreenRows) {
    ++row_;
    return;
  }
  ScrollRectUp(1, 1, kScreenRows, kScreenCols, 1);
  // The row scrolled in takes the current colour, as on a terminal that
  // erases with the background colour.
  FillRect(kScreenRows, 1, kScreenRows, kScreenCols, attr_, ' ');
}

void Teletype::Put(unsigned char c) {
  switch (c) {
    case '\r':
      col_ = 1;
      wrapPending_ = false;
      return;
    case '\n':
      NewLine();
      return;
    case '\t': {
      const int next = ((col_ - 1) / 8 + 1) * 8 + 1;
      col_ = next > kScreenCols ? kScreenCols : next;
      return;
    }
    case 7:  // bell
      return;
    case 8:  // backspace
      if (col_ > 1) --col_;
      wrapPending_ = false;
      return;
    case 12:  // form feed clears, as the terminal programs of callers do
      Clear();
      return;
    default:
      break;
  }
  if (wrapPending_) {
    col_ = 1;
    NewLine();
  }
  PrintAt(std::string(1, static_cast<char>(c)), row_, col_, attr_);
  drawnSincePause_ = true;
  if (col_ < kScreenCols) {
    ++col_;
  } else {
    wrapPending_ = true;
  }
}

void Teletype::Text(std::string_view text) {
  for (char c : text) Put(static_cast<unsigned char>(c));
}

bool Teletype::Pause(const KeyWait& wait) {
  // The prompt goes on the cursor's row without moving anything (shifted left
  // when it would not fit after the cursor), and the cells it covered come
  // back afterwards, so the page reads on as before.
  const int length = static_cast<int>(kPausePrompt.size());
  const int at = std::max(1, std::min(col_, kScreenCols - length + 1));
  std::vector<Cell> saved(static_cast<size_t>(kScreenCols - at + 1));
  SaveRect(row_, at, row_, kScreenCols, saved);
  PrintAt(kPausePrompt, row_, at, kStartAttr);
  MoveCursor(row_, std::min(at + length, kScreenCols));
  const bool goOn = wait();
  RestoreRect(row_, at, row_, kScreenCols, saved);
  MoveCursor(row_, col_);
  drawnSincePause_ = false;
  return goOn;
}

bool Teletype::Play(const std::vector<DisplayToken>& tokens, const KeyWait& wait) {
  for (const DisplayToken& token : tokens) {
    switch (token.kind) {
      case DisplayToken::Kind::kText:
        Text(token.text);
        break;
      case DisplayToken::Kind::kColour:
        attr_ = token.attr;
        break;
      case DisplayToken::Kind::kClear:
        Clear();
        break;
      case DisplayToken::Kind::kPause:
        if (!Pause(wait)) return false;
        break;
      case DisplayToken::Kind::kNoStop:
        break;
    }
  }
  MoveCursor(row_, col_);
  return true;
}

void Teletype::FinalWait(const KeyWait& wait) {
  if (!drawnSincePause_) return;
  if (col_ != 1 || wrapPending_) {
    col_ = 1;
    NewLine();
  }
  attr_ = kStartAttr;
  Text(kEndPrompt);
  MoveCursor(row_, col_);
  wait();
}

}  // namespace tal::viewer
