#pragma once
// Picture and video names carry a time stamp, which two cameras (or two quick
// snapshots) can share. A name is therefore reserved by creating the file
// exclusively; when the name is taken the next free of "<stem>_1<ext>",
// "<stem>_2<ext>"... is used, so no recording or picture replaces another.
#include <string>

namespace qz::app {

// The most numbered names tried before giving up.
constexpr int kUniqueNameTries = 10000;

// Creates an empty file at path, or at the first free numbered name beside it
// (the extension is what follows the last "." of the file name; a name without
// one gets the number at its end). Returns the path created, or an empty text
// when none could be (missing or unwritable folder, every name taken).
std::string ReserveUniqueFileName(const std::string& path);

// path without the extension of its file name ("a/b.c.avi" -> "a/b.c").
std::string WithoutExtension(const std::string& path);

}  // namespace qz::app
