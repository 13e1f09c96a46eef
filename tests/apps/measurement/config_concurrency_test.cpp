// The grab threads of both programs read the settings' folders and format while
// the user-interface thread changes them: the accessors copy under the lock, so
// a reader sees one whole text or the other, never a torn one.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "apps/measurement/config.h"
#include "apps/viewer/config.h"

namespace {

template <typename Config>
void ReadWhileWriting() {
  Config config;
  const std::string a(200, 'a');
  const std::string b(300, 'b');
  config.SetRecordFolder(a);
  config.SetSnapshotFolder(a);
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        for (const std::string& text : {config.RecordFolder(), config.SnapshotFolder()}) {
          if (text != a && text != b) torn.fetch_add(1);
        }
        const std::string format = config.SnapshotFormat();
        if (format != "bmp" && format != "png") torn.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    config.SetRecordFolder(i % 2 ? a : b);
    config.SetSnapshotFolder(i % 2 ? b : a);
    config.SetSnapshotFormat(i % 2 ? "png" : "bmp");
  }
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
}

TEST(ConfigTextsConcurrency, MeasurementProgramReadersSeeWholeTexts) { ReadWhileWriting<quantora::CConfig>(); }
TEST(ConfigTextsConcurrency, ViewerReadersSeeWholeTexts) { ReadWhileWriting<qzcameraapp::CConfig>(); }

}  // namespace
