/*
 * Routes diagnostic text to one process-wide sink guarded by a single mutex; with no sink
 * installed, text goes to stderr only when the debug-output setting is on. Wide text is converted
 * to UTF-8 and then takes the same path. CapturingSink installs itself for its lifetime and puts
 * the previous sink back when it is destroyed.
 */
#include "platform/debugout/debug_out.h"

#include <cstdio>
#include <cstdlib>

namespace qz::debugout {
namespace {

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

// Empty until SetSink installs a function; while it is empty, Output falls back to DefaultOutput.
Sink& CurrentSink() {
  static Sink sink;
  return sink;
}

void DefaultOutput(std::string_view text) {
  // The environment is read once, on the first default write; later changes to the setting have no
  // effect here.
  static const bool enabled = DebugOutputSetting();
  // An empty text may have no storage at all: nothing to write.
  if (enabled && !text.empty()) {
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
}

// Encodes one code point in 1 to 4 bytes; e.g. U+00E9 is below 0x800, giving 0xC0|3 = 0xC3 then
// 0x80|0x29 = 0xA9. Values from 0x110000 up become '?'.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += '?';
  }
}

}  // namespace

bool DebugOutputSetting() {
  const char* value = std::getenv("QZCAM_DEBUG_OUTPUT");
  return value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
}

void Output(std::string_view text) {
  // The sink runs with this lock held, and std::mutex is not recursive, so a sink must not call
  // Output or SetSink itself.
  std::lock_guard<std::mutex> lock(SinkMutex());
  if (CurrentSink()) {
    CurrentSink()(text);
  } else {
    DefaultOutput(text);
  }
}

void OutputWide(std::wstring_view text) {
  std::string utf8;
  // Only a lower bound: each wide character takes at least one byte.
  utf8.reserve(text.size());
  for (wchar_t c : text) AppendUtf8(utf8, static_cast<char32_t>(c));
  Output(utf8);
}

Sink SetSink(Sink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

CapturingSink::CapturingSink() {
  // Each piece of text becomes one entry in lines_, under the object's own mutex rather than the
  // sink mutex.
  previous_ = SetSink([this](std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(text);
  });
}

// Puts back whatever was installed before, even an empty sink, which brings back the default
// output.
CapturingSink::~CapturingSink() { SetSink(std::move(previous_)); }

std::vector<std::string> CapturingSink::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

bool CapturingSink::Contains(std::string_view fragment) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& l : lines_) {
    if (l.find(fragment) != std::string::npos) return true;
  }
  return false;
}

void CapturingSink::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

}  // namespace qz::debugout
