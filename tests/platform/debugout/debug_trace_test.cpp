#include "platform/debugout/debug_trace.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/debugout/debug_out.h"

namespace {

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
  EXPECT_EQ(lines[0], std::string(255, 'a'));
  EXPECT_EQ(lines[1], std::string(255, 'b'));
}

}  // namespace
