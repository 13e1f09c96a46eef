#pragma once
// The calls comhost makes, read from its command line: method names, each followed
// by one word per parameter it passes in. By-reference integer parameters are the
// method's outputs and take no word; they are printed after the call. A word "$"
// stands for the last result of the parameter's type a call gave (an image
// address for an address); "--sleep=MS" between calls waits.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace comhost {

struct Step {
  bool sleep = false;
  int64_t sleepMs = 0;
  std::string method;
  std::vector<std::string> words;  // the words for the parameters passed in
};

// Splits the words into steps with the member table: false (and a message) for an
// unknown method or missing words.
bool ParseSteps(const qz::com::TypeInfo& type, const std::vector<std::string>& words, std::vector<Step>* steps,
                std::string* error);

// Runs the steps on the object, printing one line per call:
//   Method(arguments) -> result [output=value ...] [bytes=N mean=M]
// The last part is the host's own read of an image whose address a method
// returned with its width and height (at the bpp it was asked for). Stops at the
// first call the object refuses (its code is printed). A method that answers FALSE
// has failed at its work; the calls after it are still made, as a script's are.
// wait: how --sleep waits (a window keeps painting meanwhile); null sleeps.
enum class RunResult {
  kDone,          // every call made, none answered FALSE
  kRefused,       // a call was refused; the calls after it were not made
  kCallFailed,    // every call made, one or more answered FALSE
};
using Wait = void (*)(int64_t ms);
RunResult RunSteps(qz::com::IDispatch* object, const qz::com::TypeInfo& type, const std::vector<Step>& steps,
              std::ostream& out, std::ostream& err, Wait wait = nullptr);

// Every member of the interface, one per line with its DISPID and parameters.
void PrintMembers(const qz::com::TypeInfo& type, std::ostream& out);

}  // namespace comhost
