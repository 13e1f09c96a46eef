/*
 * Tells each distinct notice text once per process. TellUser records the text in a set and passes
 * new texts to the installed handler, or writes them to stderr as one line. The state lives in a
 * heap object that is never freed, so tellers running during static teardown still find it.
 * FileRefusalText turns a refusal reason into words from the registered string table.
 * CapturingNotices swaps in a collecting handler for tests and clears the told set when it starts
 * and when it ends.
 */
#include "platform/debugout/user_notice.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/file/regular_file.h"
#include "platform/strings/string_table.h"

namespace qz::notice {
namespace {

constexpr uint32_t IDS_NOTICE_NOT_REGULAR = 61700;
constexpr uint32_t IDS_NOTICE_FOLDER = 61701;
constexpr uint32_t IDS_NOTICE_TOO_LARGE = 61702;
constexpr uint32_t IDS_NOTICE_CANNOT_OPEN = 61703;

// Each entry is an id followed by its text in two languages.
constexpr qz::strings::StringEntry kRefusalStrings[] = {
    {IDS_NOTICE_NOT_REGULAR, "is not a regular file (a pipe, device or socket)",
     "不是普通文件，而是管道、设备或套接字"},
    {IDS_NOTICE_FOLDER, "is a folder, not a file", "是文件夹，不是文件"},
    {IDS_NOTICE_TOO_LARGE, "is too large", "太大"},
    // %1: the system's words for the error, as it gives them.
    {IDS_NOTICE_CANNOT_OPEN, "cannot be opened: %1", "无法打开：%1"},
};
QZ_REGISTER_STRINGS(kRefusalStrings);

struct Notices {
  std::mutex mutex;
  Handler handler;
  std::set<std::string> told;
};

Notices& State() {
  static Notices* notices = new Notices;  // outlives every static that may tell
  return *notices;
}

void StderrLine(const std::string& text) {
  const std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

// Three reasons have fixed words; any other value is taken as an errno, and its strerror text
// fills %1. For example, EACCES gives "cannot be opened: Permission denied" in English.
std::string FileRefusalText(int why) {
  if (why == qz::file::kNotARegularFile) return qz::strings::LoadString(IDS_NOTICE_NOT_REGULAR);
  if (why == EISDIR) return qz::strings::LoadString(IDS_NOTICE_FOLDER);
  if (why == qz::file::kFileTooLarge) return qz::strings::LoadString(IDS_NOTICE_TOO_LARGE);
  return qz::strings::FormatString(qz::strings::LoadString(IDS_NOTICE_CANNOT_OPEN), {std::strerror(why)});
}

void TellUser(std::string_view text) {
  // Empty text is dropped before it can enter the told set.
  if (text.empty()) return;
  const std::string message(text);
  // The handler runs under the lock, so one that is being replaced is never
  // called afterwards; it must not tell anything itself.
  Notices& n = State();
  std::lock_guard<std::mutex> lock(n.mutex);
  // insert reports false when the text is already in the set, so a repeat stops here; a new text
  // counts as told whatever the handler then does with it.
  if (!n.told.insert(message).second) return;
  if (n.handler) {
    n.handler(message);
  } else {
    StderrLine(message);
  }
}

Handler SetHandler(Handler handler) {
  Notices& n = State();
  std::lock_guard<std::mutex> lock(n.mutex);
  Handler previous = std::move(n.handler);
  n.handler = std::move(handler);
  return previous;
}

void ForgetToldTexts() {
  Notices& n = State();
  std::lock_guard<std::mutex> lock(n.mutex);
  n.told.clear();
}

struct CapturingNotices::State {
  mutable std::mutex mutex;
  std::vector<std::string> texts;
};

CapturingNotices::CapturingNotices() : state_(new State) {
  // Cleared first, so a text told before the capture began still reaches it.
  ForgetToldTexts();
  // The destructor replaces this handler before deleting state_, so the lambda never touches a
  // freed State.
  previous_ = SetHandler([state = state_](const std::string& text) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->texts.push_back(text);
  });
}

CapturingNotices::~CapturingNotices() {
  SetHandler(std::move(previous_));
  ForgetToldTexts();
  delete state_;
}

std::vector<std::string> CapturingNotices::Texts() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->texts;
}

}  // namespace qz::notice
