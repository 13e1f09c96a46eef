/*
 * Builds and splits the pseudo paths that name cameras as files: the current folder, then the
 * device text, then an extension.
 */
#include "apps/shared/pseudo_path.h"

#include <filesystem>
#include <system_error>

namespace qz::app {
namespace {

std::string InCurrentFolder(std::string_view text, std::string_view extension) {
  std::error_code error;
  std::string folder = std::filesystem::current_path(error).string();
  // An unreadable current folder becomes ".", and a folder that already ends in "/", such as the
  // root, gets no second one.
  if (error || folder.empty()) folder = ".";
  if (folder.back() != '/') folder += '/';
  return folder + std::string(text) + std::string(extension);
}

}  // namespace

std::string DevicePseudoPath(std::string_view serialNumber) {
  return InCurrentFolder(serialNumber, kDevicePathExtension);
}

std::string DirectShowPseudoPath(std::string_view friendlyName) {
  return InCurrentFolder(friendlyName, kDirectShowPathExtension);
}

bool ParsePseudoPath(std::string_view path, std::string* name, std::string* extension) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // The dot must be at least two places after the slash: "/x/cam.01.dev" gives name "cam.01" and
  // extension ".dev", while "/x/.dev" and "cam.dev" fail.
  if (slash == std::string_view::npos || dot == std::string_view::npos || dot <= slash + 1) return false;
  if (name != nullptr) *name = std::string(path.substr(slash + 1, dot - slash - 1));
  if (extension != nullptr) *extension = std::string(path.substr(dot));
  return true;
}

}  // namespace qz::app
