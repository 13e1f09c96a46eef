#pragma once
// Notices for the person using a program: something the stack refused or put
// right on its own that the user would otherwise never learn of (a stored
// parameter file that was damaged, a setting file that is not a file). Each
// distinct text is told once per process. The stack never depends on a window
// system: a program with a window registers a handler that shows the text; with
// none registered it goes to stderr as one line. The texts told are in the
// interface language (platform/strings): each teller takes its words from its
// string table, ids 61700 to 61799 kept for notices.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::notice {

using Handler = std::function<void(const std::string& text)>;

// Tells the user once; a text told before is dropped. Safe from any thread: the
// handler runs on the caller's thread (a handler with a window posts it on) and
// must not tell anything itself.
void TellUser(std::string_view text);

// The words for why a file was refused (a reason of platform/file/regular_file.h),
// in the interface language, to follow the file's name in a notice: "is a folder,
// not a file", "cannot be opened: Permission denied".
std::string FileRefusalText(int why);

// Replaces the handler; an empty one restores the stderr line. Returns the
// previous one.
Handler SetHandler(Handler handler);

// Tests: forgets the texts told, so each test starts afresh.
void ForgetToldTexts();

// Collects what is told while it lives (for tests); restores the previous handler.
class CapturingNotices {
 public:
  CapturingNotices();
  ~CapturingNotices();
  CapturingNotices(const CapturingNotices&) = delete;
  CapturingNotices& operator=(const CapturingNotices&) = delete;
  std::vector<std::string> Texts() const;

 private:
  struct State;
  State* state_;
  Handler previous_;
};

}  // namespace qz::notice
