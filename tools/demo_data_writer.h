// The demo data folder: what the program reads at start-up, written into a
// folder that is then the working directory of a run.
//
//   ApplicationConfig.ini   section "database", key "path" = the data root
//   headless_script.txt     (optional) the headless window system's script:
//                           a close message in the given pump, so that an
//                           unattended run ends by itself with exit code 0
#pragma once

#include <string>

#include "base/types.h"

// "[database]\npath=<data path>\n".
std::string MakeSettingsText(const std::string& sDataPath);
// The script that closes the window in pump uPass (1 = the first pass).
std::string MakeQuitScriptText(u32 uPass);

// Writes the folder (made when missing) with the settings file (data root
// ".") and, when uQuitAfter is not 0, the script that closes the window in
// that pass. False when a file cannot be written.
bool WriteDemoDataSet(const std::string& sFolder, u32 uQuitAfter);
