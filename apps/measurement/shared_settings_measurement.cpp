/*
 * Adapts the measurement program's configuration to the shared dialogs' settings interface. Each
 * accessor reads or writes the object that GetConfig returns at the time of the call, so nothing
 * is cached here. Changes reach storage only when Save writes that configuration.
 */
#include "apps/measurement/config.h"
#include "apps/shared/shared_settings.h"

namespace qz::app {
namespace {

class MeasurementSettings final : public SharedSettings {
 public:
  std::string SnapshotFolder() const override { return quantora::GetConfig()->SnapshotFolder(); }
  void SetSnapshotFolder(const std::string& f) override { quantora::GetConfig()->SetSnapshotFolder(f); }
  std::string SnapshotFormat() const override { return quantora::GetConfig()->SnapshotFormat(); }
  void SetSnapshotFormat(const std::string& f) override { quantora::GetConfig()->SetSnapshotFormat(f); }
  int SnapshotInterval() const override { return quantora::GetConfig()->mSnapshotInterval; }
  void SetSnapshotInterval(int ms) override { quantora::GetConfig()->mSnapshotInterval = ms; }
  std::string RecordFolder() const override { return quantora::GetConfig()->RecordFolder(); }
  void SetRecordFolder(const std::string& f) override { quantora::GetConfig()->SetRecordFolder(f); }
  int NoJumboTip() const override { return quantora::GetConfig()->mNoJumboTip; }
  void SetNoJumboTip(int v) override { quantora::GetConfig()->mNoJumboTip = v; }
  void Save() override { quantora::SaveConfig(quantora::GetConfig()); }
};

}  // namespace

SharedSettings& MeasurementSharedSettings() {
  // One adapter serves the whole program, built on the first call; it holds no state of its own.
  static MeasurementSettings settings;
  return settings;
}

}  // namespace qz::app
