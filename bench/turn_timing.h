#pragma once
// Timing of benchmark cases that take turns. Every round runs each case once, in an
// order that rotates from round to round, so a slow spell of a shared machine falls on
// all sides of a comparison alike instead of on whichever side ran in that block. Each
// case is warmed by one untimed call first. The result of a case is its median time
// per call over the rounds and the spread (fastest and slowest round) beside it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qzbench {

struct TurnCase {
  std::string name;
  // One timed turn: runs the case `iterations` times and returns the milliseconds it
  // measured (a case may leave set-up steps out of its own measurement).
  std::function<double(int iterations)> run;
};

// A case timed as a whole: `call` once per iteration.
inline TurnCase Timed(std::string name, std::function<void()> call) {
  return TurnCase{std::move(name), [call = std::move(call)](int iterations) {
                    const auto t0 = std::chrono::steady_clock::now();
                    for (int i = 0; i < iterations; ++i) call();
                    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                  }};
}

struct TurnResult {
  double median = 0, low = 0, high = 0;  // milliseconds per call
};

class TurnTable {
 public:
  // Runs `rounds` rounds of every case (each turn `iterations` calls) and keeps the
  // results by case name.
  void Run(const std::vector<TurnCase>& cases, int rounds, int iterations) {
    for (const TurnCase& c : cases) c.run(1);  // warm-up
    std::vector<std::vector<double>> times(cases.size());
    for (int r = 0; r < rounds; ++r) {
      for (size_t k = 0; k < cases.size(); ++k) {
        const size_t i = (k + static_cast<size_t>(r)) % cases.size();
        times[i].push_back(cases[i].run(iterations) / iterations);
      }
    }
    for (size_t i = 0; i < cases.size(); ++i) {
      std::vector<double>& t = times[i];
      std::sort(t.begin(), t.end());
      TurnResult& res = mResults[cases[i].name];
      res.low = t.front();
      res.high = t.back();
      res.median = t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
      std::printf("%-52s median %9.2f ms  (%.2f .. %.2f)\n", cases[i].name.c_str(), res.median, res.low, res.high);
      std::fflush(stdout);
    }
  }

  bool Has(const std::string& name) const { return mResults.count(name) != 0; }
  const TurnResult& At(const std::string& name) const { return mResults.at(name); }
  double Median(const std::string& name) const { return Has(name) ? At(name).median : 0.0; }
  const std::map<std::string, TurnResult>& All() const { return mResults; }

  // "a / b" of the medians, with the spread the two cases' extremes allow.
  void PrintRatio(const std::string& a, const std::string& b, const char* goal, const char* label = nullptr) const {
    if (!Has(a) || !Has(b) || At(b).median <= 0 || At(b).low <= 0) return;
    const TurnResult &x = At(a), &y = At(b);
    const std::string name = label != nullptr ? std::string(label) : a + " / " + b;
    std::printf("%-86s %6.2f  (%.2f .. %.2f)  %s\n", name.c_str(), x.median / y.median, x.low / y.high,
                x.high / y.low, goal);
  }

 private:
  std::map<std::string, TurnResult> mResults;
};

}  // namespace qzbench
