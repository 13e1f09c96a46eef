// The registry stand-in's file: where it lives, atomic replacement, refusal of a
// damaged file, and writers in two processes that do not lose each other's keys.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/registry/registry_store.h"

namespace {

using namespace qz::registry;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RegistryStore : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/qzreg-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    path_ = dir_ + "/sub/registry";
    setenv(kRegistrySetting, path_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv(kRegistrySetting);
    FailNextRegistryWrites(0);
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  std::string path_;
};

TEST_F(RegistryStore, PathComesFromTheSettingOrTheConfigurationFolder) {
  EXPECT_EQ(RegistryPath(), path_);
  setenv(kRegistrySetting, "relative/registry", 1);
  EXPECT_EQ(RegistryPath(), "");
  Hive hive;
  EXPECT_EQ(ReadRegistry(&hive), ERROR_BAD_PATHNAME);
  EXPECT_EQ(UpdateRegistry([](Hive&) { return ERROR_SUCCESS; }), ERROR_BAD_PATHNAME);
  unsetenv(kRegistrySetting);
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(RegistryPath(), "/cfg/QZCamera/registry");
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(RegistryStore, AbsentFileHoldsNoKeysAndAnUpdateCreatesItsFolder) {
  Hive hive;
  ASSERT_EQ(ReadRegistry(&hive), ERROR_SUCCESS);
  EXPECT_EQ(hive.KeyCount(), 0u);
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
              return ERROR_INVALID_DATA;
            }),
            ERROR_INVALID_DATA);
  EXPECT_EQ(ReadAll(path_), before);
  // A write that fails keeps the old file, and leaves no temporary file.
  FailNextRegistryWrites(1);
  EXPECT_EQ(UpdateRegistry([](Hive& h) {
              h.SetString("HKCU\\A", "", "new");
              return ERROR_SUCCESS;
            }),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadAll(path_), before);
  // A damaged file is refused, not replaced.
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << "QZRegistry 1\n[A]\ngarbage\n";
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
  EXPECT_EQ(ReadRegistry(&hive), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryStore, WritersInTwoProcessesKeepEachOthersKeys) {
  constexpr int kKeys = 40;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      for (int k = 0; k < kKeys; ++k) {
        const std::string key = "HKCU\\P" + std::to_string(c) + "\\K" + std::to_string(k);
        if (UpdateRegistry([&](Hive& h) {
              h.SetDword(key, "", static_cast<uint32_t>(k));
              return ERROR_SUCCESS;
            }) != ERROR_SUCCESS) {
          _exit(1);
        }
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Hive hive;
  ASSERT_EQ(ReadRegistry(&hive), ERROR_SUCCESS);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(hive.SubKeyNames("HKCU\\P" + std::to_string(c)).size(), static_cast<size_t>(kKeys));
  }
}

}  // namespace
