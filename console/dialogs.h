// The pop-up dialogs of the setup program and its editor: the message window
// with its five-level stack, the message prompt, the input dialog, and the
// key reader that turns a mouse press on a prompt into the key it shows.
//
// Every window is drawn on a background k (a colour number 0-7) and takes its
// attributes as fg/k from the program's colour table, so the monochrome set
// turns every window into bright white on black or black on light grey.
//
// Word lists (hot keys, highlights) are words separated by commas, such as
// "(Y)es,(N)o"; an empty text is no list. A "?" in a hot-key word matches any
// character.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace tal {

// The 16 x 8 table of attributes by (foreground 0-15, background 0-7).
// The colour set is bg * 16 + fg; the monochrome set is 15 (bright white on
// black) for backgrounds 0-6 and 112 (black on light grey) for background 7.
class ColourTable {
 public:
  explicit ColourTable(bool colour);
  // Pre: fg in 0-15, bg in 0-7.
  int operator()(int fg, int bg) const { return attrs_[static_cast<std::size_t>(bg * 16 + fg)]; }
  bool Colour() const { return colour_; }

 private:
  bool colour_;
  std::array<std::uint8_t, 128> attrs_{};
};

// What a message window covers: the frame's rectangle and the width of the
// text area inside it.
struct WindowRect {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  int textWidth = 0;
};

// What a message window shows.
struct MsgWindowRequest {
  std::string_view hotKeys;     // hot-key word list
  std::string_view highlights;  // highlight word list
  std::string_view text;
  int extraRows = 0;  // rows below the text (0 or 1)
  int width = 0;      // text width; 0 is the default of 70
  int minWidth = 0;
  // A negative top places the window at (-top, -left); otherwise it is
  // centred on the page.
  int top = 0;
  int left = 0;
  int background = 1;
};

// The text cut into the window's lines: at most 23 lines of at most width
// characters, each broken at the last blank that lets it fit (the blank is
// dropped). A word longer than the width is cut at the width.
std::vector<std::string> WrapText(std::string_view text, int width);

// The column (1-based, within line) where word first occurs, "?" matching any
// character; 0 when it does not occur.
int FindWord(std::string_view line, std::string_view word);

// The stack of open message windows: up to five, each with the screen cells
// it covered, shadow included, so that closing puts them back.
class MsgWindowStack {
 public:
  static constexpr int kLevels = 5;
  static constexpr const char* kLimitText = "ERROR!-MsgWindow() Limit exceeded! ";

  // endProgram is called when a sixth window is asked for, after the limit
  // message is on the page; the setup program ends there. When it returns
  // (tests), Open draws nothing and reports false.
  MsgWindowStack(const ColourTable& colours, std::function<void()> endProgram);

  // Draws the window on top of the stack: shadow, frame, the wrapped text,
  // hot-key labels and highlighted words.
  bool Open(const MsgWindowRequest& request, WindowRect& rect);
  // Removes the top window and puts back what was under it. Nothing when
  // the stack is empty.
  void Close();
  int Depth() const { return static_cast<int>(levels_.size()); }
  const ColourTable& Colours() const { return colours_; }

 private:
  struct Level {
    int top, left, bottom, right;  // the saved rectangle, shadow included
    std::vector<Cell> cells;
  };

  const ColourTable& colours_;
  std::function<void()> endProgram_;
  std::vector<Level> levels_;
};

// Draws word as a hot-key label at (row, col) on background k: the word in
// the word colour, its parentheses in grey and the key between them (one
// character, or two when the third character is not ")") in the key colour.
void DrawHotKeyLabel(const ColourTable& colours, std::string_view word, int row, int col, int k);

// Reads keys for the dialogs: a key, or a mouse press turned into the key
// that the pressed cell shows. It remembers whether the last answer came
// from the mouse, so that a button held down repeats like a held key.
class DialogKeyReader {
 public:
  // Waits for a key or a mouse press. Letters a-z come back upper-case. A
  // press inside the rectangle (frame included) becomes the key shown at
  // the pressed cell or left of it: "F" and a digit a function key, a
  // capital letter that letter ("^" before it makes it a control code);
  // a blank or a character above 128 there gives 0. A press outside, or a
  // scan that reaches the left edge, gives 1000, 1001 or 1002.
  //
  // After an answer from the mouse, a button still down counts as another
  // left press at the pointer: the first look comes 4 timer ticks after that
  // answer, later ones at once.
  int ReadKeyOrClick(int top, int left, int bottom, int right);

 private:
  bool lastWasPress_ = false;
  bool heldLookDone_ = false;
};

// The key a press at (row, col) stands for, scanning the page row leftwards
// to left + 1 (see ReadKeyOrClick); pressCode when the scan reaches left.
int KeyAtPress(int row, int col, int left, int pressCode);

// A message window with no extra rows, as wide as width (0: the text's
// length), waiting for a key or a press inside it; the window is closed
// again. Returns the key.
int MessagePrompt(MsgWindowStack& stack, DialogKeyReader& reader, std::string_view hotKeys,
                  std::string_view highlights, std::string_view text, int width, int background);

// A heading with one edit field below it, the label in front of the field.
// value's length is the field width. Returns 13 or 27 (or key::kHangUp once
// the program is to end); on Escape value comes back empty. The cursor is
// back where it was, hidden.
struct InputDialogRequest {
  std::string_view hotKeys;
  std::string_view highlights;
  std::string_view heading;
  std::string_view label;
  bool numericOnly = false;
  bool upperCase = false;
  int width = 0;
  int background = 1;
  // Ctrl-C (3) ends the dialog too, returned as 3 with value as typed: the
  // way out of a question that Escape alone does not leave.
  bool ctrlCLeaves = false;
};
int InputDialog(MsgWindowStack& stack, const InputDialogRequest& request, std::string& value);

}  // namespace tal
