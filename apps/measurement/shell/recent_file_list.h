#pragma once
// The recent-file list of the profile "Quantora": the last four pictures and
// projects the person opened, most recent first, kept in the registry stand-in
// under the profile's key "Recent File List" as "File1".."File4" (text values).
// Every change is written at once (read, changed and replaced under the
// registry's lock), so a list survives a program that ends abruptly and two
// running programs do not lose each other's entries.
#include <string>
#include <vector>

namespace quantora {

constexpr const char* kRecentFileKey = "HKEY_CURRENT_USER\\Software\\Quantora\\Quantora\\Recent File List";
constexpr int kRecentFileCount = 4;

class RecentFileList {
 public:
  explicit RecentFileList(int size = kRecentFileCount) : size_(size) {}

  // Reads the stored list (an unreadable registry gives an empty list).
  void Load();
  // path goes first (leaving its older place); the list keeps its size.
  void Add(const std::string& path);
  // Removes the entry (a path no longer in the list changes nothing).
  void Remove(const std::string& path);

  const std::vector<std::string>& Entries() const { return entries_; }
  int Size() const { return size_; }

 private:
  void Change(const std::string& path, bool add);
  int size_;
  std::vector<std::string> entries_;
};

}  // namespace quantora
