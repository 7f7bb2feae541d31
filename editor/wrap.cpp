/*
 * Keeps text inside the right margin by breaking over-long lines forward (WordWrap) and pulling
 * words back up into short lines (Reflow); Reformat alternates the two from a line to the end of
 * the text. Both change core.lines in place, adding and removing lines through InsertLine and
 * DeleteLine, so lastLine follows every line gained or lost.
 */
#include "editor/wrap.h"

#include <algorithm>
#include <string>

#include "editor/text_lines.h"

namespace tal::editor {
namespace {

// 1-based position of the first paragraph mark in the text, 0 when none.
int MarkPosition(const std::string& text) {
  const auto at = text.find(kParagraphMark);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// Where line text that runs past the margin breaks, when no paragraph mark
// decides it: after the run of blanks that holds the last blank at or before
// column margin + 1, or at margin + 1 inside a word longer than the line.
int BreakPosition(const std::string& text, int margin) {
  const auto limit = std::min<std::size_t>(text.size(), static_cast<std::size_t>(margin) + 1);
  const auto blank = text.rfind(' ', limit - 1);
  if (blank == std::string::npos) return margin + 1;
  auto after = blank;
  while (after < text.size() && text[after] == ' ') ++after;
  // For margin 8 and "hello world foo", the blank at index 5 is found, the run of blanks ends at
  // index 6, and 7 is returned, so "world foo" is carried on.
  return static_cast<int>(after) + 1;
}

}  // namespace

int WordWrap(EditCore& core, int n) {
  EditState& st = core.state;
  const int margin = st.wrapColumn;
  if (margin == 0 || n < 1 || n > core.maxLines()) return n + 1;

  int mark = 0;
  bool markUsed = false;  // the mark of the last line looked at broke that line
  for (;;) {
    std::string& line = core.lines[n];
    mark = MarkPosition(line);
    markUsed = false;
    if (static_cast<int>(line.size()) <= margin) break;

    int breakAt;
    if (mark > 0 && mark <= margin + 1) {
      line.erase(static_cast<std::size_t>(mark - 1), 1);
      core.fullRedraw = true;
      markUsed = true;
      breakAt = mark;
    } else {
      breakAt = BreakPosition(line, margin);
    }

    if (breakAt > static_cast<int>(line.size())) {
      // Only blanks stand past the margin: nothing to carry on.
      if (n + 1 > core.maxLines()) {
        st.lowMemory = 2;
        break;
      }
      ++n;
      continue;
    }
    // No line after n is left to take the carried text, so the line stays long and the low-memory
    // flag is raised.
    if (n + 1 > core.maxLines()) {
      st.lowMemory = 2;
      break;
    }

    std::string moved = line.substr(static_cast<std::size_t>(breakAt - 1));
    const std::string& next = core.lines[n + 1];
    // An empty next line, or one that starts a paragraph, must stay separate, so the carried text
    // gets a line of its own; otherwise it is joined to the front of the next line.
    if (next.empty() || next.front() == kParagraphMark || next.front() == ' ') {
      if (!InsertLine(core, n + 1, std::move(moved))) {
        st.lowMemory = 2;
        break;
      }
    } else {
      const int gap = SentenceGap(moved);
      core.lines[n + 1] = std::move(moved) + std::string(gap, ' ') + next;
      st.lastLine = std::max(st.lastLine, n + 1);
    }
    core.fullRedraw = true;

    // A cursor at or past the break follows its character: with breakAt 7 and cursor column 10 it
    // lands in column 4 of the next line, and the window's first line is raised when that line
    // falls below the window.
    if (n == st.cursorLine && st.cursorCol >= breakAt) {
      st.cursorCol = st.cursorCol - breakAt + 1;
      st.scrollCol = (st.cursorCol / st.width) * st.width + 1;
      st.cursorLine = std::min(n + 1, core.maxLines());
      st.scrollLine = std::max(st.scrollLine, st.cursorLine - st.rows + 1);
    }

    std::string& kept = core.lines[n];
    kept.erase(static_cast<std::size_t>(breakAt - 1));
    TrimTrailingBlanks(kept);
    ++n;
  }

  // A mark that did not break the last line looked at is dropped, because marks only matter on
  // lines longer than the margin.
  if (mark > 0 && !markUsed) {
    core.lines[n].erase(static_cast<std::size_t>(mark - 1), 1);
    core.fullRedraw = true;
  }
  return n + 1;
}

int Reflow(EditCore& core, int n) {
  EditState& st = core.state;
  const int margin = st.wrapColumn;
  if (margin == 0) return n;

  int m = n;
  for (;;) {
    // A blank line, or a line with no line after it, ends the paragraph.
    if (m < 1 || m >= st.lastLine || IsBlankText(core.lines[m])) break;
    std::string& next = core.lines[m + 1];
    if (const int mark = MarkPosition(next); mark > 0) {
      next.erase(static_cast<std::size_t>(mark - 1), 1);
      core.fullRedraw = true;
    }
    // An indented next line starts a new paragraph, so nothing is pulled from it.
    if (!next.empty() && next.front() == ' ') break;

    std::string& line = core.lines[m];
    const int gap = SentenceGap(line);
    // On a line after n, with margin 20, line "the quick" and gap 1, room is 11; for the next line
    // "brown fox jumps" the blank at index 9 bounds the pull, take is 9, and "brown fox" moves up.
    const int room = margin - static_cast<int>(line.size()) - gap + 1;
    int take = 0;
    if (room > 0) {
      if (static_cast<int>(next.size()) <= room) {
        take = static_cast<int>(next.size());
      } else {
        int k = 0;
        if (next[static_cast<std::size_t>(room - 1)] == ' ') {
          k = room;
        } else {
          const auto blank = next.rfind(' ', static_cast<std::size_t>(room - 1));
          k = blank == std::string::npos ? 0 : static_cast<int>(blank) + 1;
        }
        if (k > 0) {
          const auto last = next.find_last_not_of(' ', static_cast<std::size_t>(k - 1));
          take = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
        }
      }
    }
    if (take == 0) {
      ++m;
      continue;
    }
    // From line n itself, pulled text holding a blank before its last character is more than one
    // word, so the pull is given up.
    if (m == n && next.substr(0, static_cast<std::size_t>(take - 1)).find(' ') != std::string::npos) {
      break;
    }

    line += std::string(static_cast<std::size_t>(gap), ' ');
    line.append(next, 0, static_cast<std::size_t>(take));
    next.erase(0, static_cast<std::size_t>(take));
    next.erase(0, static_cast<std::size_t>(LeadingBlanks(next)));
    core.fullRedraw = true;

    // An emptied next line is removed, and the same line then tries to pull from the line that
    // took its place.
    if (next.empty()) {
      DeleteLine(core, m + 1);
      if (st.lastLine < m) break;
      continue;
    }
    ++m;
  }
  return m;
}

void Reformat(EditCore& core, int n) {
  if (core.state.wrapColumn == 0) return;
  while (n >= 1 && n <= core.state.lastLine) {
    if (core.lines[n].empty()) {
      ++n;
      continue;
    }
    const int stop = Reflow(core, n);
    int at = n;
    // WordWrap is repeated until it has looked past the line Reflow stopped at; each call returns
    // more than the line it was given, so n always advances and the walk ends.
    do {
      at = WordWrap(core, at);
    } while (at <= stop);
    n = at;
  }
}

}  // namespace tal::editor
