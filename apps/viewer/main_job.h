#pragma once
// MainJob: how the program starts on a list of camera paths when asked from the
// command line. It opens each "<serial>.dev" path, trying again for a while
// (a GigE camera answers discovery a moment after start). With a run time it
// then takes a snapshot and a recording on every camera through the viewer's own
// commands, stops after that time and prints one line per camera:
//   SIM0001  frames 61  rate 14.9 fps  snapshot <file>  recording <file> (5 frames)
// (a recording that went on in new files names each file kept with its frames and
// the total), and ends the program with 0 only when every camera delivered
// frames, a snapshot and a recording with frames. A recording shows that
// recording works: it stops after a few frames rather than at the end of the run
// (a 6-megapixel colour camera writes 19 MB a frame). With an output folder the
// run replaces the files of the previous run there, which it listed in that
// folder's "last-run-files.txt", instead of adding to them.
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

namespace qzcameraapp {

class CQZCameraAppApp;
class CQZCameraAppVideoView;

struct MainJobOptions {
  QStringList paths;
  int waitSeconds = 0;   // how long opening is tried again
  int runSeconds = 0;    // 0: open only (the interactive program)
  std::string output;    // snapshot and recording folder for this run (empty: the settings')
  std::string screenshot;  // a PNG of the main window taken before the recordings stop
};

class MainJob : public QObject {
 public:
  MainJob(CQZCameraAppApp* app, MainJobOptions options);
  void Start();
  // The frame count in an AVI file's main header; -1 when it cannot be read.
  static int64_t AviFrameCount(const std::string& path);
  // Frames each recording of a run holds, give or take the frames that arrive while
  // the stop is carried out.
  static constexpr uint64_t kRunRecordFrames = 5;
  static constexpr const char* kRunFilesName = "last-run-files.txt";
  static constexpr size_t kRunFilesMaxBytes = 1 << 20;
  // The report's words for the recording files kept, counted from the files
  // themselves: "recording none (0 frames)", "recording <file> (28 frames)" or
  // "recordings <file> (20 frames), <file> (8 frames): 28 frames". *frames is the
  // total (0 when none can be read).
  static std::string RecordingReport(const std::vector<std::string>& files, int64_t* frames);

 private:
  struct Camera {
    QString path;
    std::string serial;
    CQZCameraAppVideoView* view = nullptr;
    bool opened = false;
    bool recordStopped = false;
    bool refused = false;  // found, but its open failed: not tried again
  };
  void TryOpen();
  void StartCommands();
  void StopWhenDelivered();
  void EndFullRecordings();
  void StopRecordOf(Camera& camera);
  void StopRecording();
  void Finish();
  // The previous run's files in the output folder, removed; the list itself stays
  // until this run writes its own.
  void RemovePreviousRunFiles() const;
  void WriteRunFiles(const std::vector<std::string>& files) const;

  CQZCameraAppApp* app_;
  MainJobOptions options_;
  std::vector<Camera> cameras_;
  QTimer openTimer_;
  uint64_t openDeadline_ = 0;
  uint64_t stopDeadline_ = 0;
  static constexpr int kGraceSeconds = 30;
};

}  // namespace qzcameraapp
