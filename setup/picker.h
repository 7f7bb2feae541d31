// The display file picker: the sysop's text files of one kind (header
// ".HDR", comment ".CMT", message ".IMP", all in programDir) in a pick list
// of four columns, from which one is chosen, viewed with the configured
// viewer, deleted, or (for the drop settings) replaced by a file pattern
// that the monitor resolves to a random matching file.
//
// Two modes:
//   edit mode (main menu items 5-7): a question for a new name comes first;
//     a new name is created empty at once, an existing one is kept as it is.
//     F3 deletes the chosen file, F4 goes back to the menu.
//   choose-existing mode (drop settings): the list comes first; F3 asks for
//     a file pattern, F4 is "Not Available".
// The result is a file name with its extension, a pattern without one
// (choose-existing mode only), or "N/A" for no choice.
//
// The window (rows 9-21, columns 9-71, on light grey, shadow to row 22 and
// column 73): the heading at row 10, joining lines at rows 11 and 19, the
// list from row 12, column 12, the key help at row 20.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tal {

class SetupApp;

inline constexpr std::string_view kNoFile = "N/A";

enum class PickerMode { kEdit, kChooseExisting };

// One kind of the sysop's text files.
struct DisplayFileKind {
  std::string_view extension;  // "HDR", "CMT" or "IMP"
  std::string_view title;      // "SELECT HEADER FILE", ...
};
inline constexpr DisplayFileKind kHeaderFiles{"HDR", "SELECT HEADER FILE"};
inline constexpr DisplayFileKind kCommentFiles{"CMT", "SELECT COMMENT FILE"};
inline constexpr DisplayFileKind kMessageFiles{"IMP", "SELECT MESSAGE FILE"};

// The heading of the picker's window: 21 blanks, then the kind's title.
std::string PickerHeading(const DisplayFileKind& kind);

// Runs the picker for kind. current is the caller's value, shown in the
// pattern question of choose-existing mode.
std::string PickDisplayFile(SetupApp& app, const DisplayFileKind& kind, std::string_view current,
                            PickerMode mode);

// Main menu items 5-7: the picker in edit mode; "N/A" when nothing is to be
// edited.
std::string PickFileToEdit(SetupApp& app, const DisplayFileKind& kind);

// The editor's status line for a file: " F1 - Help    ESC - Exit" padded
// with blanks and cut to 74 - (length of fileName), then "<< ", fileName and
// " >>": 80 characters for any name of up to 74.
std::string EditorStatusLine(std::string_view fileName);

// What the editor is opened with for a display file.
inline constexpr int kEditorMaxLines = 30;
inline constexpr int kEditorStatusRow = 25;

// Opens the text editor on fileName (programDir + the picked name) with the
// status line statusText, kEditorMaxLines lines, the status line on
// kEditorStatusRow, in the app's colour set. Defined in open_editor.cpp.
void OpenEditor(SetupApp& app, const std::string& fileName, const std::string& statusText);

// The arguments the viewer is started with for fullName: a viewer whose
// name ends in "PAGEVIEW.EXE" (letters without regard to case) takes the
// option "/F ILE" in front of the file, as two words; any other viewer the
// file name alone. The file name is always one argument, blanks included.
std::vector<std::string> ViewerArguments(std::string_view viewerPath, const std::string& fullName);

// Shows programDir + fileName with the configured viewer: the title band's
// clock stops and the page is saved, the terminal is handed to the viewer
// while it runs, then the page and the clock come back. A viewer the system
// cannot execute (a DOS program such as the default PAGEVIEW.EXE, with no
// runner made for it) is replaced by the installed talview, and the title
// band's second line says so, once a run. A viewer that cannot be started
// otherwise is reported in a red message window; its exit status is not
// looked at.
void ViewDisplayFile(SetupApp& app, const std::string& fileName);

// The viewer installed beside the programs.
inline constexpr std::string_view kInstalledViewer = "talview";
// Where the note of a replaced viewer stands: the title band's second line.
inline constexpr int kViewerNoteRow = 3;
inline constexpr int kViewerNoteCol = 3;
inline constexpr std::size_t kViewerNoteWidth = 76;

// The note, once a run: "<viewer> is a DOS program: talview shows the
// files (set the viewer in the configuration)".
void ShowViewerNote(SetupApp& app, const std::string& viewer);

}  // namespace tal
