#include "platform/debugout/user_notice.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace qz::notice {
namespace {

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

void TellUser(std::string_view text) {
  if (text.empty()) return;
  const std::string message(text);
  // The handler runs under the lock, so one that is being replaced is never
  // called afterwards; it must not tell anything itself.
  Notices& n = State();
  std::lock_guard<std::mutex> lock(n.mutex);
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
  ForgetToldTexts();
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
