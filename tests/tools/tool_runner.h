#pragma once
// Runs the suite's command-line programs as a user would, from the build folder the
// test program itself lies in (<build>/tests/<test> -> <build>/tools/<name>/<name>).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/wait_until.h"

namespace qzt {

inline std::string ToolPath(const std::string& name) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "tools" / name / name).string();
}

struct ToolResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs `command` (a shell command line) and collects what it printed.
inline ToolResult RunTool(const std::string& command) {
  ToolResult r;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), p)) > 0) r.output.append(buffer, n);
  const int status = ::pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A program started in the background and stopped (SIGTERM, then waited for) when
// the object goes; its output goes to a file that can be read meanwhile.
class BackgroundTool {
 public:
  BackgroundTool(const std::string& path, const std::vector<std::string>& args, const std::string& logPath)
      : mLog(logPath) {
    mPid = ::fork();
    if (mPid == 0) {
      std::FILE* log = std::freopen(logPath.c_str(), "w", stdout);
      if (log != nullptr) ::dup2(::fileno(stdout), 2);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(path.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~BackgroundTool() { Stop(); }
  BackgroundTool(const BackgroundTool&) = delete;
  BackgroundTool& operator=(const BackgroundTool&) = delete;

  // Waits (up to timeoutMs) until the log holds `text`.
  bool WaitFor(const std::string& text, int timeoutMs = 20000) const {
    return WaitUntil([&] { return Log().find(text) != std::string::npos; }, std::chrono::milliseconds(timeoutMs),
                     std::chrono::milliseconds(20));
  }
  std::string Log() const {
    std::string text;
    if (std::FILE* f = std::fopen(mLog.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  }
  pid_t Pid() const { return mPid; }
  // True when the program ended within timeoutMs; *exitCode its exit code or -1.
  bool Ended(int timeoutMs, int* exitCode) {
    if (mPid <= 0) return true;
    return WaitUntil(
        [&] {
          int status = 0;
          if (::waitpid(mPid, &status, WNOHANG) != mPid) return false;
          mPid = -1;
          if (exitCode != nullptr) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
          return true;
        },
        std::chrono::milliseconds(timeoutMs), std::chrono::milliseconds(20));
  }
  // SIGTERM and wait; the exit code, or -1.
  int Stop() {
    if (mPid <= 0) return -1;
    ::kill(mPid, SIGTERM);
    int status = 0;
    ::waitpid(mPid, &status, 0);
    mPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t mPid = -1;
  std::string mLog;
};

}  // namespace qzt
