#pragma once
// The user's special folders as the programs know them: the local application
// data folder ($XDG_DATA_HOME, else ~/.local/share), the roaming one
// ($XDG_CONFIG_HOME, else ~/.config) and the documents folder (the user-dirs
// entry XDG_DOCUMENTS_DIR, else ~/Documents). Relative settings are ignored, as
// the base-directory rules ask. Empty when there is no home folder at all. (The
// camera stack finds its own parameter folder; the programs do not link it.)
#include <string>

namespace qz::app {

std::string LocalAppDataFolder();
std::string RoamingAppDataFolder();
std::string DocumentsFolder();

// The home folder: $HOME when absolute, else the password database's entry.
std::string HomeFolder();

}  // namespace qz::app
