#include "apps/measurement/shell/recent_file_list.h"

#include <algorithm>

#include "platform/registry/registry_store.h"

namespace quantora {
namespace {

std::string ValueName(int index) { return "File" + std::to_string(index + 1); }

std::vector<std::string> Read(const qz::registry::Hive& hive, int size) {
  std::vector<std::string> entries;
  for (int i = 0; i < size; ++i) {
    std::string path;
    // An empty or missing value ends nothing: later entries still count.
    if (hive.GetString(kRecentFileKey, ValueName(i), &path) && !path.empty() &&
        std::find(entries.begin(), entries.end(), path) == entries.end()) {
      entries.push_back(path);
    }
  }
  return entries;
}

}  // namespace

void RecentFileList::Load() {
  entries_.clear();
  qz::registry::Hive hive;
  if (qz::registry::ReadRegistry(&hive) != qz::registry::ERROR_SUCCESS) return;
  entries_ = Read(hive, size_);
}

void RecentFileList::Add(const std::string& path) { Change(path, true); }

void RecentFileList::Remove(const std::string& path) { Change(path, false); }

void RecentFileList::Change(const std::string& path, bool add) {
  if (path.empty()) return;
  auto apply = [this, &path, add](std::vector<std::string> entries) {
    std::erase(entries, path);
    if (add) entries.insert(entries.begin(), path);
    if (entries.size() > static_cast<size_t>(size_)) entries.resize(static_cast<size_t>(size_));
    return entries;
  };
  std::vector<std::string> written;
  const int32_t result = qz::registry::UpdateRegistry([&](qz::registry::Hive& hive) {
    // The list as stored now: another running program may have changed it.
    written = apply(Read(hive, size_));
    hive.DeleteTree(kRecentFileKey);
    if (!hive.CreateKey(kRecentFileKey)) return qz::registry::ERROR_BAD_PATHNAME;
    for (size_t i = 0; i < written.size(); ++i) {
      if (!hive.SetString(kRecentFileKey, ValueName(static_cast<int>(i)), written[i])) {
        return qz::registry::ERROR_BAD_PATHNAME;
      }
    }
    return qz::registry::ERROR_SUCCESS;
  });
  // A registry that cannot be written still keeps the list for this run.
  entries_ = result == qz::registry::ERROR_SUCCESS ? written : apply(entries_);
}

}  // namespace quantora
