// The registry stand-in's file: where it lives, atomic replacement, refusal of a
// damaged file, and writers in two processes that do not lose each other's keys.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/registry/registry_store.h"
#include "tests/fixtures/fifo_reader_guard.h"
#include "tests/fixtures/scoped_temp_dir.h"

namespace {

using namespace qz::registry;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a fresh temporary folder and points kRegistrySetting at a file inside a sub
// folder that does not exist yet, so the tests can see the store create it.
class RegistryStore : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = qzt::TempPattern("qzreg");
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
    path_ = dir_ + "/sub/registry";
    // Overwrite is on, so any value already in the environment is replaced for the test.
    setenv(kRegistrySetting, path_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv(kRegistrySetting);
    // Clears any armed write failure a test did not use up, so it cannot carry into the next test.
    FailNextRegistryWrites(0);
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  std::string path_;
};

// Adds one key through a full read-modify-write and returns UpdateRegistry's result.
int32_t AddKey(const std::string& key) {
  return UpdateRegistry([&](Hive& h) {
    h.SetString(key, "", "1");
    return ERROR_SUCCESS;
  });
}

TEST_F(RegistryStore, PathComesFromTheSettingOrTheConfigurationFolder) {
  EXPECT_EQ(RegistryPath(), path_);
  setenv(kRegistrySetting, "relative/registry", 1);
  // A relative path in the setting is rejected: RegistryPath yields empty, and both read and
  // update report ERROR_BAD_PATHNAME.
  EXPECT_EQ(RegistryPath(), "");
  Hive hive;
  EXPECT_EQ(ReadRegistry(&hive), ERROR_BAD_PATHNAME);
  EXPECT_EQ(UpdateRegistry([](Hive&) { return ERROR_SUCCESS; }), ERROR_BAD_PATHNAME);
  unsetenv(kRegistrySetting);
  // XDG_CONFIG_HOME is saved and put back, so the rest of the run sees the environment unchanged.
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  // Without the setting, the file lies under the configuration folder at QZCamera/registry.
  EXPECT_EQ(RegistryPath(), "/cfg/QZCamera/registry");
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(RegistryStore, AbsentFileHoldsNoKeysAndAnUpdateCreatesItsFolder) {
  Hive hive;
  // A missing file reads as an empty hive, not as an error.
  ASSERT_EQ(ReadRegistry(&hive), ERROR_SUCCESS);
  EXPECT_EQ(hive.KeyCount(), 0u);
  // This first update must create the sub folder that SetUp left absent.
  ASSERT_EQ(UpdateRegistry([](Hive& h) {
              h.SetString("HKCU\\A", "", "1");
              return ERROR_SUCCESS;
            }),
            ERROR_SUCCESS);
  ASSERT_EQ(ReadRegistry(&hive), ERROR_SUCCESS);
  EXPECT_TRUE(hive.GetString("HKCU\\A", "", nullptr));
  // Nothing but the file and its lock file is left in the folder.
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_ + "/sub")) {
    ++entries;
    EXPECT_TRUE(e.path().filename() == "registry" || e.path().filename() == "registry.lock") << e.path();
  }
  // Exactly two entries: no temporary file is left behind after a successful update.
  EXPECT_EQ(entries, 2u);
}

TEST_F(RegistryStore, FailedOrRefusedChangesLeaveTheOldFileWhole) {
  ASSERT_EQ(UpdateRegistry([](Hive& h) {
              h.SetString("HKCU\\A", "", "old");
              return ERROR_SUCCESS;
            }),
            ERROR_SUCCESS);
  const std::string before = ReadAll(path_);
  // A change that gives up writes nothing.
  EXPECT_EQ(UpdateRegistry([](Hive& h) {
              h.SetString("HKCU\\A", "", "new");
              // The callback's error becomes UpdateRegistry's result, and the hive changes it made
              // are not written.
              return ERROR_INVALID_DATA;
            }),
            ERROR_INVALID_DATA);
  EXPECT_EQ(ReadAll(path_), before);
  // A write that fails keeps the old file, and leaves no temporary file.
  FailNextRegistryWrites(1);
  // With one write set to fail, the update reports ERROR_ACCESS_DENIED.
  EXPECT_EQ(UpdateRegistry([](Hive& h) {
              h.SetString("HKCU\\A", "", "new");
              return ERROR_SUCCESS;
            }),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadAll(path_), before);
  // A damaged file is refused, not replaced.
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << "QZRegistry 1\n[A]\ngarbage\n";
  // The callback is counted to show it never runs when the existing file fails to parse.
  int calls = 0;
  EXPECT_EQ(UpdateRegistry([&](Hive&) {
              ++calls;
              return ERROR_SUCCESS;
            }),
            ERROR_INVALID_DATA);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(ReadAll(path_), "QZRegistry 1\n[A]\ngarbage\n");
}

TEST_F(RegistryStore, UnwritableFolderIsReportedAsAccessDenied) {
  // A folder that cannot be made (a file stands in its place) even for root.
  std::ofstream(dir_ + "/sub", std::ios::binary) << "x";
  EXPECT_EQ(UpdateRegistry([](Hive&) { return ERROR_SUCCESS; }), ERROR_ACCESS_DENIED);
  Hive hive;
  // Reading fails with the same error, because a path below a plain file cannot be opened.
  EXPECT_EQ(ReadRegistry(&hive), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryStore, WritersInTwoProcessesKeepEachOthersKeys) {
  // Each child makes forty separate updates, so the two processes' read-modify-write cycles are
  // likely to overlap.
  constexpr int kKeys = 40;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    // Each child writes only under its own HKCU\P0 or HKCU\P1 key, so a lost update shows up as a
    // short count there.
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      for (int k = 0; k < kKeys; ++k) {
        const std::string key = "HKCU\\P" + std::to_string(c) + "\\K" + std::to_string(k);
        if (UpdateRegistry([&](Hive& h) {
              h.SetDword(key, "", static_cast<uint32_t>(k));
              return ERROR_SUCCESS;
            }) != ERROR_SUCCESS) {
          // _exit leaves the child without running the test framework's exit handlers and static
          // destructors, which belong to the parent.
          _exit(1);
        }
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child exits with 1 when any of its updates fails.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Hive hive;
  ASSERT_EQ(ReadRegistry(&hive), ERROR_SUCCESS);
  for (int c = 0; c < 2; ++c) {
    // All forty keys of each child must be present; an update written over the other child's newer
    // file would lose some.
    EXPECT_EQ(hive.SubKeyNames("HKCU\\P" + std::to_string(c)).size(), static_cast<size_t>(kKeys));
  }
}

// A registry path that is a symbolic link is written through, as a text editor
// writes: the link stays a link and its target holds the keys.
TEST_F(RegistryStore, ALinkIsWrittenThroughToItsTarget) {
  std::filesystem::create_directories(dir_ + "/sub");
  std::filesystem::create_directories(dir_ + "/real");
  struct Case {
    const char* what;
    std::string linkTo;  // as the link holds it
    std::string target;  // the file that gets the keys
  } cases[] = {
      {"absolute, to an existing file", dir_ + "/real/a", dir_ + "/real/a"},
      {"relative", "../real/b", dir_ + "/real/b"},
      {"to a file not there yet", dir_ + "/real/c", dir_ + "/real/c"},
      {"to another link", dir_ + "/real/link-to-d", dir_ + "/real/d"},
  };
  // Files a and b start with HKCU\Old, which the update must keep; c and d do not exist yet.
  std::ofstream(dir_ + "/real/a") << "QZRegistry 1\n[HKCU\\Old]\n";
  std::ofstream(dir_ + "/real/b") << "QZRegistry 1\n[HKCU\\Old]\n";
  // This is a relative link to d, which is never created here, so the chain of links ends at a
  // missing file.
  std::filesystem::create_symlink("d", dir_ + "/real/link-to-d");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case's link is removed, not followed, before the next link is made.
    std::filesystem::remove(path_);
    std::filesystem::create_symlink(c.linkTo, path_);
    ASSERT_EQ(AddKey("HKCU\\New"), ERROR_SUCCESS);
    // The update must replace the target file while the link itself stays a link, unchanged.
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
    EXPECT_EQ(std::filesystem::read_symlink(path_).string(), c.linkTo);
    EXPECT_NE(ReadAll(c.target).find("[HKCU\\New]"), std::string::npos) << ReadAll(c.target);
    Hive hive;
    ASSERT_EQ(ReadRegistry(&hive), ERROR_SUCCESS);
    EXPECT_TRUE(hive.KeyExists("HKCU\\New"));
    // HKCU\Old survives only where the target already held it.
    EXPECT_EQ(hive.KeyExists("HKCU\\Old"), c.target != dir_ + "/real/c" && c.target != dir_ + "/real/d");
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/real/link-to-d"));
}

// A named pipe in the file's place blocks nobody: readers and writers refuse it at once.
TEST_F(RegistryStore, ANamedPipeInTheFilesPlaceIsRefusedAtOnce) {
  std::filesystem::create_directories(dir_ + "/sub");
  // A FIFO at the registry path would block a plain open until a writer appears.
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  Hive hive;
  int32_t read = ERROR_SUCCESS;
  int32_t update = ERROR_SUCCESS;
  int calls = 0;
  std::string problem;
  EXPECT_TRUE(qzt::ReturnsWithoutAWriter(path_, [&] { read = ReadRegistry(&hive); }));
  EXPECT_TRUE(qzt::ReturnsWithoutAWriter(path_, [&] {
    update = UpdateRegistry([&](Hive&) {
      ++calls;
      return ERROR_SUCCESS;
    });
  }));
  EXPECT_TRUE(qzt::ReturnsWithoutAWriter(path_, [&] { problem = RegistryFileProblem(true); }));
  EXPECT_EQ(read, ERROR_ACCESS_DENIED);
  EXPECT_EQ(update, ERROR_ACCESS_DENIED);
  // The update callback never runs.
  EXPECT_EQ(calls, 0);
  struct stat info {};
  ASSERT_EQ(::lstat(path_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "left as it was";
  EXPECT_EQ(problem, "the registry file \"" + path_ + "\" is not a regular file (a pipe, device or socket)");
}

// What is wrong with the file, in words that name it.
TEST_F(RegistryStore, AProblemWithTheFileIsToldWithItsPathAndTheReason) {
  // make builds the situation in the test folder; forWriting is passed on to RegistryFileProblem.
  struct Case {
    const char* what;
    void (*make)(const std::string& dir, const std::string& path);
    bool forWriting;
    std::string says;  // after the file's name; empty: nothing wrong
  } cases[] = {
      {"absent", [](const std::string&, const std::string&) {}, true, ""},
      {"good", [](const std::string&, const std::string& path) { std::ofstream(path) << "QZRegistry 1\n"; }, true, ""},
      {"damaged", [](const std::string&, const std::string& path) { std::ofstream(path) << "QZRegistry 1\ngarbage\n"; },
       false, " is damaged: it is not wholly a registry file"},
      {"a folder", [](const std::string&, const std::string& path) { std::filesystem::create_directories(path); },
       false, " is a folder, not a file"},
      {"its folder is a file",
       [](const std::string& dir, const std::string&) { std::ofstream(dir + "/sub") << "x"; }, false,
       " cannot be opened: Not a directory"},
      {"too large",
       [](const std::string&, const std::string& path) {
         // The header plus kMaxFileBytes newlines is 16777216 + 13 bytes, 13 over the limit.
         std::ofstream(path) << "QZRegistry 1\n" << std::string(kMaxFileBytes, '\n');
       },
       false, " is larger than a registry file may be (16777216 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sub folder is rebuilt for each case, and left absent only where the case puts a file in
    // its place.
    std::filesystem::remove_all(dir_ + "/sub");
    std::filesystem::create_directories(dir_ + "/sub");
    std::filesystem::remove_all(dir_ + "/sub");
    if (std::string(c.what) != "its folder is a file") std::filesystem::create_directories(dir_ + "/sub");
    c.make(dir_, path_);
    const std::string problem = RegistryFileProblem(c.forWriting);
    EXPECT_EQ(problem, c.says.empty() ? "" : "the registry file \"" + path_ + "\"" + c.says);
    if (!c.says.empty()) {
      EXPECT_NE(AddKey("HKCU\\A"), ERROR_SUCCESS);  // and the write fails for the same reason
      // After the failed write, the problem reported is the same, so the write did not change the
      // situation.
      EXPECT_EQ(RegistryFileProblem(true), problem);
    }
  }
  // A link is named with its target.
  std::filesystem::remove_all(dir_ + "/sub");
  std::filesystem::create_directories(dir_ + "/sub");
  std::ofstream(dir_ + "/target") << "damaged";
  // The link is absolute, so the expected text can spell its target with dir_.
  std::filesystem::create_symlink(dir_ + "/target", path_);
  EXPECT_EQ(RegistryFileProblem(false), "the registry file \"" + path_ + "\" (a link to \"" + dir_ +
                                            "/target\") is damaged: it is not wholly a registry file");
  // No place for the file at all.
  setenv(kRegistrySetting, "relative", 1);
  // Only a key phrase of the message is compared.
  EXPECT_NE(RegistryFileProblem(false).find("QZCAM_REGISTRY must be an absolute path"), std::string::npos);
}

}  // namespace
