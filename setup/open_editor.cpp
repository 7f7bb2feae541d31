// Where the display file picker hands a picked file to the text editor.
#include "editor/edit_file.h"
#include "setup/app.h"
#include "setup/picker.h"

namespace tal {

void OpenEditor(SetupApp& app, const std::string& fileName, const std::string& statusText) {
  editor::EditFile(fileName, kEditorMaxLines, kEditorStatusRow, app.colours.Colour(), statusText);
}

}  // namespace tal
