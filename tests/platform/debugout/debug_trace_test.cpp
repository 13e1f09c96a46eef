/*
 * Checks the narrow and wide trace calls: they stay silent while the global DebugTraceEnabled is
 * zero, and otherwise format printf-style text into the capturing sink. Wide text arrives as
 * UTF-8, and each line is cut at 255 characters. A second group runs this program again as a child
 * under each QZCAM_DEBUG_OUTPUT value and reads its stderr through popen. This shows which values
 * switch tracing on, and that a repeated user notice is printed once.
 */
#include "platform/debugout/debug_trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/debugout/debug_out.h"
#include "platform/debugout/user_notice.h"

namespace {

// Sets the global flag for one scope and clears it on the way out, so the tests after it start
// silent again.
struct TraceFlag {
  explicit TraceFlag(uint8_t v) { DebugTraceEnabled = v; }
  ~TraceFlag() { DebugTraceEnabled = 0; }
};

TEST(DebugTrace, SilentWhileFlagIsClear) {
  qz::debugout::CapturingSink sink;
  DebugTraceA("hello %d\n", 1);
  DebugTraceW(L"hello %d\n", 2);
  EXPECT_TRUE(sink.Lines().empty());
}

TEST(DebugTrace, FormatsNarrowAndWideText) {
  qz::debugout::CapturingSink sink;
  TraceFlag on(1);
  DebugTraceA("explines:%d\n", 42);
  DebugTraceW(L"VMax:%d,shs1:%d %ls\n", 2406, 8, L"\u00b5s");
  auto lines = sink.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "explines:42\n");
  // U+00B5 from the wide text comes out as its two UTF-8 bytes.
  EXPECT_EQ(lines[1], "VMax:2406,shs1:8 \xC2\xB5s\n");
}

TEST(DebugTrace, LongTextIsCutTo255Characters) {
  qz::debugout::CapturingSink sink;
  TraceFlag on(1);
  const std::string narrow(300, 'a');
  const std::wstring wide(300, L'b');
  DebugTraceA("%s", narrow.c_str());
  DebugTraceW(L"%ls", wide.c_str());
  auto lines = sink.Lines();
  ASSERT_EQ(lines.size(), 2u);
  // Exactly 255 characters are kept, with nothing added after them.
  EXPECT_EQ(lines[0], std::string(255, 'a'));
  EXPECT_EQ(lines[1], std::string(255, 'b'));
}

}  // namespace

namespace {

// The setting is read once at start, so each value is tried in a fresh run of this
// program that runs only the child test below and prints what reached stderr.
TEST(DebugTraceSetting, QzcamDebugOutputSwitchesTheTracesOnAndSendsThemToStderr) {
  char self[4096] = {};
  // readlink writes no terminator, so the buffer starts zeroed and one byte is left unused.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  struct Case {
    const char* setting;  // null: not set
    bool traced;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "unset");
    // env -u removes any inherited value, so the unset case really is unset. QZT_TRACE_CHILD is
    // what lets the child test run.
    std::string command = "env -u QZCAM_DEBUG_OUTPUT QZT_TRACE_CHILD=1 ";
    if (c.setting != nullptr) command += std::string("QZCAM_DEBUG_OUTPUT='") + c.setting + "' ";
    // The order of the redirections matters: stderr is joined to the pipe first and stdout is then
    // discarded, so the pipe carries stderr only.
    command += std::string("'") + self + "' --gtest_filter=DebugTraceSetting.Child 2>&1 >/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string err;
    char buffer[512];
    while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) err.append(buffer, got);
    EXPECT_EQ(::pclose(pipe), 0) << err;
    // Among the cases, unset, empty and "0" leave tracing off, while "1" and "yes" switch it on.
    EXPECT_EQ(err.find("traced 7\n") != std::string::npos, c.traced) << err;
    EXPECT_EQ(err.find("wide 8\n") != std::string::npos, c.traced) << err;
    // A notice for the user reaches stderr once whatever the setting.
    const size_t told = err.find("told once\n");
    EXPECT_NE(told, std::string::npos) << err;
    // The second search starts after the first match, so finding it again would mean the notice
    // was printed twice.
    EXPECT_EQ(err.find("told once\n", told + 1), std::string::npos) << err;
  }
}

TEST(DebugTraceSetting, Child) {
  // Skipped in a normal run, and only acted on when the parent test starts it.
  if (std::getenv("QZT_TRACE_CHILD") == nullptr) GTEST_SKIP() << "run by the test above";
  DebugTraceA("traced %d\n", 7);
  DebugTraceW(L"wide %d\n", 8);
  // An empty view whose data is null must be accepted without output.
  qz::debugout::Output(std::string_view());  // nothing, without storage
  qz::notice::TellUser("told once");
  qz::notice::TellUser("told once");
}

}  // namespace
