#pragma once
// The registry stand-in's file: one per user, under the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config, then "QZCamera/registry"), or the absolute path
// in the setting QZCAM_REGISTRY (tests point it at a folder of their own).
//
// Readers take the file as it stands; only a regular file is read (a named pipe in
// its place would block them). A path that is a symbolic link is followed: writers
// replace the link's target and leave the link. Writers hold an exclusive lock on a lock file
// beside it for the whole read, change and write, so two programs registering at
// once do not lose each other's keys, and replace the file atomically (a temporary
// file in the same folder, synced, then renamed), so a reader never sees half a file
// and a failed write leaves the old file whole.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/registry/registry_hive.h"

namespace qz::registry {

constexpr const char* kRegistrySetting = "QZCAM_REGISTRY";

// The file's path; empty when there is none (a relative QZCAM_REGISTRY, or no home).
std::string RegistryPath();

// The keys in the file: ERROR_SUCCESS (an absent file holds no keys),
// ERROR_BAD_PATHNAME, ERROR_INVALID_DATA, ERROR_FILE_TOO_LARGE or ERROR_ACCESS_DENIED
// (the file exists but cannot be read).
int32_t ReadRegistry(Hive* out);

// Reads the file under the writers' lock, lets change edit the keys and writes
// them back. A change that returns anything but ERROR_SUCCESS writes nothing and
// its result is returned. ERROR_ACCESS_DENIED when the file cannot be written; the
// codes of ReadRegistry when it cannot be read (then change is not called).
int32_t UpdateRegistry(const std::function<int32_t(Hive&)>& change);

// Why the file cannot be read as it stands, or with forWriting also why it could not
// be replaced, in words for a person: the file's path and the reason ("the registry
// file \"/x/registry\" is damaged: ..."). Empty when nothing is found wrong. Meant
// for after a call failed, to say why; the writer's steps are tried (its folder and
// lock file may be made), the keys are never changed.
std::string RegistryFileProblem(bool forWriting);

// Tests: after the next `after` writes succeed, count writes fail as an
// unwritable file would.
void FailNextRegistryWrites(int count, int after = 0);

}  // namespace qz::registry
