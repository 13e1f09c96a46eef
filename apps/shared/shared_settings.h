#pragma once
// SharedSettings: what the shared dialogs read from and write to a program's
// settings object. Each program hands its own (Quantora.dat or QZCameraApp.dat
// behind it); Save writes the whole file and is silent on failure.
#include <string>

namespace qz::app {

class SharedSettings {
 public:
  virtual ~SharedSettings() = default;

  virtual std::string SnapshotFolder() const = 0;
  virtual void SetSnapshotFolder(const std::string& folder) = 0;
  virtual std::string SnapshotFormat() const = 0;
  virtual void SetSnapshotFormat(const std::string& format) = 0;
  virtual int SnapshotInterval() const = 0;
  virtual void SetSnapshotInterval(int milliseconds) = 0;
  // The viewer's stop-after-N limit; a program without it keeps 0 and ignores sets.
  virtual int StopAfterCount() const { return 0; }
  virtual void SetStopAfterCount(int /*on*/) {}
  virtual int SnapshotCount() const { return 0; }
  virtual void SetSnapshotCount(int /*count*/) {}
  virtual std::string RecordFolder() const = 0;
  virtual void SetRecordFolder(const std::string& folder) = 0;
  virtual int NoJumboTip() const = 0;
  virtual void SetNoJumboTip(int silenced) = 0;
  virtual void Save() = 0;
};

// The two programs' settings objects behind this interface.
SharedSettings& MeasurementSharedSettings();  // quantora::GetConfig()
SharedSettings& ViewerSharedSettings();       // qzcameraapp::GetConfig()

}  // namespace qz::app
