#pragma once
// The editor window's frame: the ruler with the margins along the top, the
// vertical scroll track with its marker on the right, the cursor's line and
// column numbers and the horizontal track along the bottom; and the help
// window of F1. The frame only shows the editor's state; nothing acts on a
// click in it.
//
// Frame layout with T = topRow, L = leftCol, R = rows, W = width:
//   row T - 1:  ♦ at L - 1, the ruler over L .. L + W - 1, ↕ at L + W
//   rows T .. T + R - 1: │ at L - 1; the track ░ at L + W, ▲ in row T, ▼ in
//               row T + R - 1, the marker ◘ in row T + 1 + v
//   row T + R:  └ at L - 1, the line number in L .. L + 3, ":" at L + 4, the
//               column number in L + 5 .. L + 7, ◄ at L + 8, the track ░ from
//               L + 9 with the marker ◘ at L + 9 + h, ► at L + W - 1, ♦ at L + W

#include <string>
#include <vector>

#include "editor/edit_state.h"

namespace tal::editor {

inline constexpr int kRulerLength = 260;
inline constexpr int kRulerAttr = 0x70;   // ruler, tracks, arrows and markers
inline constexpr int kNumberAttr = 0x3F;  // line and column numbers
inline constexpr int kColonAttr = 0x30;

// The ruler: position p stands above line column p - 1. Every tenth column
// e (0 to 250) shows the tens digit of e modulo 100 at position e + 1, then
// ┬ at e + 2 .. e + 10 except ┼ at e + 6.
std::string BuildRuler();
// The ruler with the margins: ► over column 1 and, when wrapColumn is not
// 0, ◄ over the margin column.
std::string MarginRuler(const std::string& ruler, int wrapColumn);
// The width characters of the margin ruler the window shows from scrollCol.
std::string RulerView(const std::string& margins, int scrollCol, int width);

// Frame characters: textAttr made bright when its foreground is dark.
int FrameAttr(int textAttr);
// The marked block and the line being deleted.
int HighlightAttr(int textAttr);

// Marker offsets: the vertical marker stands v rows below the row under ▲,
// the horizontal one h columns right of the cell after ◄.
int VerticalMarker(const EditState& state);
int HorizontalMarker(const EditState& state);

// The frame and what it shows now, so that a pass rewrites only what changed.
class EditFrame {
 public:
  // The whole frame, with the ruler from margins; the numbers count as not
  // shown and the markers as standing at offset 0.
  void Draw(const EditState& state, const std::string& margins);
  // The line number and vertical marker when the cursor line differs from
  // the one shown, the column number and horizontal marker when the cursor
  // column does, the ruler when scrollCol does.
  void Update(const EditState& state, const std::string& margins);

 private:
  int shownLine_ = -1;
  int shownCol_ = -1;
  int shownRuler_ = -1;
  int v_ = 0;
  int h_ = 0;
};

// The help screen's lines as the editor shows them: 18 lines of 57
// characters (the key page is lines 2-9, the block page lines 11-18).
const std::vector<std::string>& HelpLines();

// F1: the help window over rows 2-12, columns 22-80, with the clock of the
// title band (row 2, columns 68-78) stopped while it is covered. Up, PgUp,
// Down and PgDn switch pages; Escape closes it; any other key closes it and
// stays waiting for the editor; a press of the left mouse button closes it.
// The screen is left as it was found. mousePresses receives the press count.
void ShowHelp(EditState& state);

}  // namespace tal::editor
