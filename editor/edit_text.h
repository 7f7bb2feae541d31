#pragma once
// EditText, the editing core: owns the window on the screen, the cursor and
// the keys. It is called again and again with a mode word and a key; between
// calls the text lives in the lines, the editing record in the EditState and
// the editor-wide values (typing threshold, touched flag, what the frame
// shows, the ruler copies, the saved screen) in this object. The marking and
// the paste buffer live in the block layer (blocks.h), one for the whole
// program run, so that a block copied while editing one file can be pasted
// into the next.
//
// Every key read goes to the block layer before the core acts on it, except
// a character key after Ctrl-P (typed whatever it is, never a command) and
// the keys of text pasted through the terminal, which are typed (paste.h).
//
// Keys are key codes: 1-255 a character key, minus the scan code for an
// extended key, 0 for no key.
//
// Modes:
//   0  act on the key, then wait for keys and go on acting on them; Escape
//      closes the editor as mode 5 does (the mode word stays 0) and returns
//   1  first call of an edit run: set up, draw, return with key 0, mode 3
//   2  draw again without the set-up, return with key 0 and mode 3
//   3  act on the key, update the screen, read one key without waiting into
//      key (0 when none is waiting) and return; Escape is not acted on
//   4  as 2
//   5  close: the screen saved at set-up comes back, the normal cursor shape;
//      return with mode 1

#include <deque>
#include <string>
#include <vector>

#include "console/screen.h"
#include "editor/blocks.h"
#include "editor/edit_model.h"
#include "editor/edit_state.h"
#include "editor/frame.h"

namespace tal::editor {

// The block layer of the program run: made at its first use, kept until the
// program ends; its bell is the console's.
BlockLayer& RunBlockLayer();

class TextWindow {
 public:
  // The window opens where the screen cursor stands at the mode 1 call.
  // Pre: lines holds maxLines + 1 elements; state holds the caller's values
  // with every other field 0. blocks: the run's block layer, or a layer of
  // its own for a window that must not share the paste buffer.
  TextWindow(Lines& lines, EditState& state, BlockLayer& blocks = RunBlockLayer());

  void EditText(int& key, int& mode);

  // True when key, as EditText returned it, ends the edit run: Escape,
  // unless Ctrl-P has just made it a character to type, and key::kHangUp.
  bool Leaves(int key) const;

  EditModel& model() { return model_; }
  BlockLayer& blocks() { return blocks_; }
  // Full prints of the window so far, for measuring what a key costs.
  int windowPrints() const { return windowPrints_; }

 private:
  void SetUp();
  void Draw(int mode);
  // One pass: act on key, bring the screen up to date, then read the next
  // key into key (waiting for one when wait is set).
  void Pass(int& key, int mode, bool wait);
  void Close();

  // Applies the model's screen work.
  void Show(const ScreenWork& work);
  void RedrawWindow();
  // count cells of line n from line column from, in its row (clipped to the
  // window).
  void PrintLinePart(int n, int from, int count);
  // The cursor on its cell with the shape of the insert mode.
  void PlaceCursor();
  void CursorShape();

  // The block layer's two call points in a pass (marking, the paste buffer).
  // After the editor acted on a key while a block is being marked, the block
  // and its highlight follow the cursor.
  void RepaintBlock();
  // The next key to act on: a pending key of pasted text, else one read from
  // the keyboard (waiting for it when wait is set; 0 when none), which goes
  // to the block layer first; that may act on it, swallow it or turn it into
  // another key.
  int NextKey(bool wait);
  void FilterKey(int& key);

  Lines& lines_;
  EditState& state_;
  EditModel model_;
  BlockLayer& blocks_;
  // Keys of one key of pasted text not yet acted on (a tab's blanks, the
  // code after Ctrl-P): they are typed, the block layer does not see them.
  std::deque<int> pending_;
  EditFrame frame_;
  std::string ruler_;
  std::string margins_;
  std::vector<Cell> saved_;
  int screenRows_ = kScreenRows;
  int windowPrints_ = 0;
  int cursorHeight_ = 12;
};

}  // namespace tal::editor
