// The configuration editor: the form in which the sysop sets the fields of
// TALLIVOS.CFG. Leaving it is the only way the configuration is saved: on
// Escape it checks the Wildcat directory, looks the sysop up through
// KEMBRIX3.EXE for sysopRef and writes the file.
//
// The form (rows 6-18, columns 4-76, on blue):
//   rows 7-15   one field a row: bar at column 6, 29-character label at 8,
//               value at 38 (a path shows 37 wide, "..." after 34)
//   row 16      the joining line
//   row 17      the key help, ENTER and ESC blinking
#pragma once

#include <vector>

#include "console/screen.h"
#include "setup/app.h"

namespace tal {

class SetupApp;

// The form on the page: what the editor's loop draws and paints. Fields are
// numbered 1-9 from the top.
class ConfigForm {
 public:
  static constexpr int kFields = 9;

  explicit ConfigForm(const SetupApp& app) : app_(app) {}

  // Saves what lies under the form, then draws frame, labels, every value
  // and the key help.
  void Open();
  // Puts back what lay under the form.
  void Close();
  // The field's value from app.config.
  void DrawValue(int field);
  // The value's 37 cells in the selection colour, or back in the form's.
  void Highlight(int field, bool on);
  // The check mark in front of a field under edit, or the blank again.
  void Mark(int field, bool on);

 private:
  const SetupApp& app_;
  std::vector<Cell> saved_;
};

// Runs the editor on app.config and app.openMode; returns after TALLIVOS.CFG
// has been written (done), or with the failure or the end of the program
// (nothing written then).
Outcome EditConfiguration(SetupApp& app);

}  // namespace tal
