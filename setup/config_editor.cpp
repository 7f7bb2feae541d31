#include "setup/config_editor.h"

#include "setup/app.h"

namespace tal {
void EditConfiguration(SetupApp& app) { WriteConfig(app.programDir, app.config); }
}  // namespace tal
