#pragma once
// The editor's blocks: marking a block with Shift and the cursor keys, the
// paste buffer, and the block commands on them.
//
// A block is a column block (a rectangle of columns over a range of lines)
// or a stream block (from a start position through whole lines to an end
// position). The editing core consults the layer at two points of every pass:
// it hands every key it reads to FilterKey before acting on it, and after
// acting on a key while marking is on it calls Repaint. Around its window
// print it asks HighlightToRemove and reports WindowPrinted.
//
// Keys (codes as console/keys.h: a character, or minus the scan code):
//   Shift with Left, Right, Up, Down, Home, End, PgUp, PgDn, Ctrl-Left,
//   Ctrl-Right (or a keypad digit 1-4, 6-9 with Shift)  mark, extending
//   Ctrl-Ins             copy the marked block into the paste buffer
//   Shift-Del            copy and delete it (cut); it arrives as "." with Shift
//   Del                  delete it, the paste buffer unchanged
//   Ctrl-Y               copy the cursor line as a one-line column block
//                        (the core then deletes the line)
//   Escape               end the marking, nothing else
//   F1                   the help window; the marking goes on
//   Shift-Ins, Alt-P     paste at the cursor (when not marking)
// Any other key ends the marking and then does its usual work. Shift-Del with
// nothing marked does nothing.
//
// Undecided cases, settled here:
// - A stream block that starts and ends on one line (the cursor went back to
//   the anchor line) holds the marked columns of that line and nothing else;
//   pasted it goes into the cursor line at the cursor as it stands, without
//   lines or blanks of its own. Marked backwards on that line it is empty.
// - The middle lines of a stream block are kept as lines, not as text with
//   line ends, so a line holding the bytes 13 and 10 comes back whole.
// - At the start of an edit run pasteReady tells whether the paste buffer,
//   which outlives the run, holds a block; the paste itself still waits for
//   the run's first block command.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/edit_state.h"

namespace tal::editor {

// A key the block layer swallowed: character 0 followed by character 1, an
// extended key the editor does not act on.
inline constexpr int kSwallowedKey = -1;

// The second paste key, Alt-P: terminals take Shift-Ins for their own paste,
// none takes Alt-P (Ctrl-V is Windows Terminal's paste, and Ctrl-P then Ctrl-V
// types character 22). The key filter treats it exactly as Shift-Ins.
inline constexpr int kAltPasteKey = -25;

// The help window's block page line for Alt-P: 55 characters, the width of
// the page between its borders.
inline constexpr std::string_view kAltPasteHelpLine =
    " Alt-P also pastes, for terminals that keep Shift-Ins. ";
static_assert(kAltPasteHelpLine.size() == 55);

// Line and column of a block's first and last character, both included.
struct Block {
  int startLine = 0;
  int startCol = 0;
  int endLine = 0;
  int endCol = 0;
  friend bool operator==(const Block&, const Block&) = default;
};

// The paste buffer: what the last successful copy took.
struct PasteBuffer {
  enum class Kind { kColumn, kStream };
  Kind kind = Kind::kColumn;
  bool ready = false;  // holds a block
  int lineCount = 0;
  // Column form: one record per block line, each exactly width characters
  // (the line's characters from the block's start column, blank-padded).
  int width = 0;
  std::vector<std::string> records;
  // Stream form: the first line from the start column to its end, the whole
  // lines between, the last line up to the end column. A block on one line
  // holds its marked columns as the last piece alone.
  std::string first;
  std::vector<std::string> middle;
  std::string last;
  int startCol = 0;  // where the first piece stood in its line
  int endCol = 0;    // where the last piece ended in its line
  // The size the paste's storage test weighs: for a column block the
  // characters present in the copied slices, for a stream block the two
  // pieces plus the full lengths of every line of the block.
  int size = 0;
};

class BlockLayer {
 public:
  // bell sounds the bell; the layer calls it where a copy or a paste is
  // refused for lack of memory.
  explicit BlockLayer(std::function<void()> bell = {});

  // The start of an edit run (the core's set-up, mode 1): no marking, no
  // block command given yet (the block fields 0), no highlight; pasteReady
  // says whether the buffer holds a block. The paste buffer itself stays.
  void StartEditRun(EditState& state);

  // Looks at a key the core has read, before the core acts on it; may act on
  // it, turn it into another key or swallow it (key = kSwallowedKey). shift:
  // the key came with a Shift key down (ShiftPressed).
  void FilterKey(int& key, bool shift, EditCore& core);

  // After the core acted on a key while marking is on: computes the block
  // from the anchor and the cursor and paints its cells in the window in the
  // highlight attribute, and cells no longer in it back in textAttr
  // (PaintRect, characters untouched). Only cells whose attribute changes are
  // painted; the window's contents are taken to have moved with the text
  // since the last paint (the core's scrolls), or to have been printed anew
  // (WindowPrinted).
  void Repaint(const EditState& state);

  // The core moved the cursor across a line end (Left at column 1, Right
  // past the margin, a word move to another line): a column block being
  // marked becomes a stream block.
  void SwitchToStreamMode();

  // A key that is typed, not a command, arrived while marking (text pasted
  // through the terminal): the marking ends as it does for any typed key.
  void EndMarking(EditState& state);

  // True when the marking has ended with its highlight still on the screen:
  // the core prints the window again (step 5 of its pass).
  bool HighlightToRemove(const EditState& state) const;
  // The core printed the whole window in textAttr: nothing is highlighted.
  void WindowPrinted(EditState& state);

  bool marking() const { return marking_; }
  bool columnMode() const { return columnMode_; }
  // The block as last computed while marking.
  const Block& block() const { return block_; }
  const PasteBuffer& pasteBuffer() const { return paste_; }

  // The block commands, for the key filter and for tests. Copy puts the block
  // into the paste buffer; false when refused for lack of memory (lowMemory
  // 1, blockStartLine 0; a refused column copy leaves the buffer as it was, a
  // refused stream copy empties it and sounds the bell).
  bool Copy(const Block& block, bool column, EditCore& core);
  // Removes the block from the text and puts the cursor at its start; with a
  // margin the cursor line is wrapped and reflowed.
  void Delete(const Block& block, bool column, EditCore& core);
  // Pastes the buffer at the cursor in its own kind (Shift-Ins).
  void Paste(EditCore& core);

 private:
  struct Painted {
    bool valid = false;
    Block block;
    bool column = false;
    int scrollLine = 0, scrollCol = 0, rows = 0, width = 0;
  };

  void StartMarking(EditState& state);
  void ComputeBlock(const EditState& state);
  void PasteColumnLine(EditCore& core);
  void PasteColumnLines(EditCore& core);
  void PasteStreamWrapped(EditCore& core);
  void PasteStreamLines(EditCore& core);
  void Bell() const;

  std::function<void()> bell_;
  PasteBuffer paste_;

  bool marking_ = false;
  bool newBlock_ = false;
  int anchorLine_ = 0, anchorCol_ = 0;
  int anchorScrollLine_ = 0, anchorScrollCol_ = 0;
  bool columnMode_ = false;
  Block block_;
  Painted painted_;
};

}  // namespace tal::editor
