#pragma once
// The debugger-output stand-in: one process-wide sink for diagnostic text.
// By default text goes to stderr only when QZCAM_DEBUG_OUTPUT is set in the
// environment (which also switches the traces on); tests install a capturing sink.
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <mutex>

namespace qz::debugout {

using Sink = std::function<void(std::string_view text)>;

// The setting QZCAM_DEBUG_OUTPUT: set to anything but "" or "0", it switches the
// traces on and sends them to stderr.
bool DebugOutputSetting();

// Sends one piece of narrow (UTF-8) text to the current sink.
void Output(std::string_view text);
// Sends wide text, converted to UTF-8.
void OutputWide(std::wstring_view text);

// Replaces the sink; an empty function restores the default. Returns the previous one.
Sink SetSink(Sink sink);

// Collects everything sent while it lives; restores the previous sink afterwards.
class CapturingSink {
 public:
  CapturingSink();
  ~CapturingSink();
  CapturingSink(const CapturingSink&) = delete;
  CapturingSink& operator=(const CapturingSink&) = delete;
  std::vector<std::string> Lines() const;
  // True when some captured text contains the fragment.
  bool Contains(std::string_view fragment) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  Sink previous_;
};

}  // namespace qz::debugout
