/*
 * Builds the timestamped names that camera views record and snapshot into, and creates each file
 * as it is named through the shared unique-name helper. Both reservers follow the same order:
 * check the folder argument, make sure the folder exists, build the name from the sanitised camera
 * name and a local-time stamp, then reserve it. Each returns an empty string on failure and, when
 * an error pointer is given, fills in a message saying why.
 */
#include "apps/measurement/video/capture_file_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "apps/shared/file_name_text.h"
#include "apps/shared/unique_file_name.h"

namespace quantora {

namespace {

// localtime_r writes into the caller's tm, so no static buffer is shared between threads; on
// failure tm stays zeroed.
std::tm Local(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  return tm;
}

// An empty result means the reservation failed; errno is then reported, or EIO when the helper
// left it at 0 (the callers clear it first).
std::string Reserve(const std::string& path, std::string* error) {
  std::string reserved = qz::app::ReserveUniqueFileName(path);
  if (reserved.empty() && error != nullptr) {
    *error = "cannot create " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
  }
  return reserved;
}

}  // namespace

std::string RecordTimeStamp(std::time_t when) {
  const std::tm tm = Local(when);
  // The stamp is 14 digits, so 32 bytes leave room to spare.
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &tm);
  return text;
}

std::string SnapshotTimeStamp(std::time_t when, int milliseconds) {
  const std::tm tm = Local(when);
  char text[40];
  // The stamp has 4+2+2+2+2+2+3 = 17 digits. Milliseconds are reduced modulo 1000, so 1234 is
  // written as 234.
  std::snprintf(text, sizeof text, "%04hu%02hu%02hu%02hu%02hu%02hu%03hu", static_cast<unsigned short>(tm.tm_year + 1900),
                static_cast<unsigned short>(tm.tm_mon + 1), static_cast<unsigned short>(tm.tm_mday),
                static_cast<unsigned short>(tm.tm_hour), static_cast<unsigned short>(tm.tm_min),
                static_cast<unsigned short>(tm.tm_sec), static_cast<unsigned short>(milliseconds % 1000));
  return text;
}

std::string ReserveRecordFile(const std::string& folder, const std::string& name, std::time_t when,
                              std::string* error) {
  if (folder.empty()) {
    if (error != nullptr) *error = "no record folder";
    return {};
  }
  std::error_code ec;
  // Failure is judged by is_directory rather than by ec, so an already existing folder passes even
  // if create_directories reported something.
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder)) {
    if (error != nullptr) *error = "cannot create the folder " + folder + (ec ? ": " + ec.message() : "");
    return {};
  }
  // errno is cleared so that Reserve can tell a reported error from none.
  errno = 0;
  return Reserve(folder + "/" + qz::app::SanitiseFileNameText(name) + "_" + RecordTimeStamp(when) + ".avi", error);
}

std::string ReserveSnapshotFile(const std::string& folder, const std::string& name, const std::string& extension,
                                std::time_t when, int milliseconds, std::string* error) {
  if (folder.empty()) {
    if (error != nullptr) *error = "no snapshot folder";
    return {};
  }
  // mkdir creates only the last level; an existing folder (EEXIST) is accepted.
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    if (error != nullptr) *error = "cannot create the folder " + folder + ": " + std::strerror(errno);
    return {};
  }
  const std::string safe = qz::app::SanitiseFileNameText(name);
  const std::string stamp = SnapshotTimeStamp(when, milliseconds);
  const std::string ext = qz::app::UsableSnapshotFormat(extension);
  errno = 0;
  // With a name that sanitises to empty, the file is just the stamp, for example "<folder>/<17
  // digits>.<ext>".
  return Reserve(folder + "/" + (safe.empty() ? stamp : safe + "_" + stamp) + "." + ext, error);
}

}  // namespace quantora
