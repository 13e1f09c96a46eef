/*
 * Exposes the viewer's configuration to the shared dialogs through SharedSettings. Each getter and
 * setter reads or writes the object GetConfig returns at the time of the call; only Save writes it
 * out, through SaveConfig.
 */
#include "apps/shared/shared_settings.h"
#include "apps/viewer/config.h"

namespace qz::app {
namespace {

class ViewerSettings final : public SharedSettings {
 public:
  std::string SnapshotFolder() const override { return qzcameraapp::GetConfig()->SnapshotFolder(); }
  void SetSnapshotFolder(const std::string& f) override { qzcameraapp::GetConfig()->SetSnapshotFolder(f); }
  std::string SnapshotFormat() const override { return qzcameraapp::GetConfig()->SnapshotFormat(); }
  void SetSnapshotFormat(const std::string& f) override { qzcameraapp::GetConfig()->SetSnapshotFormat(f); }
  int SnapshotInterval() const override { return qzcameraapp::GetConfig()->mSnapshotInterval; }
  // Plain fields change only in memory until Save is called.
  void SetSnapshotInterval(int ms) override { qzcameraapp::GetConfig()->mSnapshotInterval = ms; }
  int StopAfterCount() const override { return qzcameraapp::GetConfig()->mStopAfterCount; }
  void SetStopAfterCount(int on) override { qzcameraapp::GetConfig()->mStopAfterCount = on; }
  int SnapshotCount() const override { return qzcameraapp::GetConfig()->mSnapshotCount; }
  void SetSnapshotCount(int count) override { qzcameraapp::GetConfig()->mSnapshotCount = count; }
  std::string RecordFolder() const override { return qzcameraapp::GetConfig()->RecordFolder(); }
  void SetRecordFolder(const std::string& f) override { qzcameraapp::GetConfig()->SetRecordFolder(f); }
  int NoJumboTip() const override { return qzcameraapp::GetConfig()->mNoJumboTip; }
  void SetNoJumboTip(int v) override { qzcameraapp::GetConfig()->mNoJumboTip = v; }
  void Save() override { qzcameraapp::SaveConfig(); }
};

}  // namespace

// A single instance, built on the first call. It holds no state of its own, so every caller sees
// the same configuration.
SharedSettings& ViewerSharedSettings() {
  static ViewerSettings settings;
  return settings;
}

}  // namespace qz::app
