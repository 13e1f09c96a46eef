/*
 * Finds the user's home, data, config and documents folders from the environment, the password
 * database and the user-dirs file. Each folder falls back to a path under HomeFolder, and an empty
 * string means no absolute path was found.
 */
#include "apps/shared/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/file/regular_file.h"

namespace qz::app {
namespace {

bool Absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// Only an absolute value counts; an unset or relative variable falls back to home plus underHome.
std::string FromEnvOrHome(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (Absolute(value)) return value;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + underHome;
}

constexpr size_t kUserDirsFileLimit = 64 * 1024;

// XDG_DOCUMENTS_DIR="$HOME/Documents" from the user-dirs file: "$HOME/" is the
// only substitution the format knows; other values must be absolute.
std::string DocumentsFromUserDirs(const std::string& home) {
  const std::string config = RoamingAppDataFolder();
  if (config.empty()) return {};
  // Only a regular file of a settings file's size: anything else in its name is
  // passed over, as a missing file is.
  std::string text;
  if (!qz::file::ReadRegularFile(config + "/user-dirs.dirs", kUserDirsFileLimit, &text)) return {};
  std::istringstream in(text);
  std::string line;
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(in, line)) {
    // The key must start the line. The first line that has it decides, even when its value is then
    // refused.
    if (line.compare(0, kKey.size(), kKey) != 0) continue;
    const size_t end = line.find('"', kKey.size());
    if (end == std::string::npos) return {};
    std::string value = line.substr(kKey.size(), end - kKey.size());
    // substr(5) keeps the slash: with home /home/u, "$HOME/Docs" becomes /home/u/Docs.
    if (value.compare(0, 6, "$HOME/") == 0) return home.empty() ? std::string() : home + value.substr(5);
    if (value == "$HOME") return home;
    return value.empty() || value[0] != '/' ? std::string() : value;
  }
  return {};
}

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (Absolute(home)) return home;
  passwd entry{};
  passwd* found = nullptr;
  // A record that does not fit in this buffer makes getpwuid_r fail, and the result is empty.
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
      Absolute(found->pw_dir)) {
    return found->pw_dir;
  }
  return {};
}

std::string LocalAppDataFolder() { return FromEnvOrHome("XDG_DATA_HOME", "/.local/share"); }

std::string RoamingAppDataFolder() { return FromEnvOrHome("XDG_CONFIG_HOME", "/.config"); }

std::string DocumentsFolder() {
  const std::string home = HomeFolder();
  std::string documents = DocumentsFromUserDirs(home);
  // A refused or missing user-dirs entry falls back to home plus /Documents.
  if (!documents.empty()) return documents;
  return home.empty() ? std::string() : home + "/Documents";
}

}  // namespace qz::app
