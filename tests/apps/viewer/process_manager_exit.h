#pragma once
// For test programs that reach cameras through the library's exports: the
// process's camera manager behind them keeps its discovery thread to the very
// end, past the teardown of the statics it reads. Such a program ends after its
// tests with their verdict instead of running that teardown.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace qzt {

class ProcessManagerExit : public ::testing::Environment {
 public:
  void TearDown() override {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(::testing::UnitTest::GetInstance()->Failed() ? 1 : 0);
  }
};

inline const ::testing::Environment* const kProcessManagerExit =
    ::testing::AddGlobalTestEnvironment(new ProcessManagerExit);

}  // namespace qzt
