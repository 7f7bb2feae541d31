// Where the display file picker hands a picked file to the text editor.
#include "setup/picker.h"

namespace tal {

// The text editor is not part of this build yet: the file was picked (and
// created when new), and the menu comes back without editing it.
void OpenEditor(SetupApp& /*app*/, const std::string& /*fileName*/,
                const std::string& /*statusText*/) {}

}  // namespace tal
