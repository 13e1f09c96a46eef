#include "apps/viewer/main_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMdiSubWindow>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "apps/shared/atomic_file_writer.h"
#include "apps/shared/pseudo_path.h"
#include "apps/viewer/config.h"
#include "apps/viewer/main_frame.h"
#include "apps/viewer/qzcameraapp_app.h"
#include "apps/viewer/video_doc.h"
#include "apps/viewer/video_view.h"
#include "apps/viewer/viewer_commands.h"
#include "camera/status_codes.h"
#include "platform/file/regular_file.h"
#include "platform/ui/services.h"

namespace qzcameraapp {

MainJob::MainJob(CQZCameraAppApp* app, MainJobOptions options) : app_(app), options_(std::move(options)) {
  for (const QString& path : options_.paths) {
    Camera camera;
    camera.path = path;
    std::string extension;
    const std::string full = qz::ui::DocManager::FullPath(path.toStdString());
    if (!qz::app::ParsePseudoPath(full, &camera.serial, &extension)) camera.serial = path.toStdString();
    cameras_.push_back(camera);
  }
  // One try at a time: a question the open asks runs the event loop, and a timer that
  // went on firing would start another open of the same camera under it.
  openTimer_.setSingleShot(true);
  connect(&openTimer_, &QTimer::timeout, this, [this] { TryOpen(); });
}

void MainJob::Start() {
  if (!options_.output.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.output, ec);
    GetConfig()->SetSnapshotFolder(options_.output + "/snapshots");
    GetConfig()->SetRecordFolder(options_.output + "/recordings");
    if (options_.runSeconds > 0) RemovePreviousRunFiles();
  }
  openDeadline_ = qz::ui::Ui().clock->TickMs() + static_cast<uint64_t>(options_.waitSeconds) * 1000;
  TryOpen();
}

void MainJob::TryOpen() {
  bool all = true;
  for (Camera& camera : cameras_) {
    if (camera.opened || camera.refused) continue;
    CQZCameraAppVideoDoc::TakeLastOpenStatus();
    qz::ui::Document* doc = app_->Docs().OpenDocumentFile(camera.path.toStdString());
    if (doc != nullptr && !doc->Views().empty()) {
      camera.opened = true;
      camera.view = dynamic_cast<CQZCameraAppVideoView*>(doc->Views().front());
      continue;
    }
    // A camera not found yet may still answer discovery; one that was found and did
    // not open (a GigE camera on another subnet whose address the user kept) would
    // only be asked about again and again.
    if (CQZCameraAppVideoDoc::TakeLastOpenStatus() == CAMERA_STATUS_NO_CAMERA) {
      all = false;
    } else {
      camera.refused = true;
    }
  }
  if (!all && qz::ui::Ui().clock->TickMs() < openDeadline_) {
    openTimer_.start(500);
    return;
  }
  openTimer_.stop();
  if (options_.runSeconds <= 0) {
    if (CMainFrame* frame = app_->MainFrame()) frame->MdiArea()->tileSubWindows();
    return;
  }
  StartCommands();
}

void MainJob::StartCommands() {
  CMainFrame* frame = app_->MainFrame();
  frame->MdiArea()->tileSubWindows();
  // Each camera window in turn is made the active one and given the ribbon's
  // commands, as a user would click them.
  for (Camera& camera : cameras_) {
    if (camera.view == nullptr) continue;
    frame->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(camera.view->parentWidget()));
    frame->Router().Execute(kCmdSnapshot);
    frame->Router().Execute(kCmdStartRecord);
  }
  EndFullRecordings();
  stopDeadline_ = qz::ui::Ui().clock->TickMs() + static_cast<uint64_t>(options_.runSeconds + kGraceSeconds) * 1000;
  QTimer::singleShot(options_.runSeconds * 1000, this, [this] { StopWhenDelivered(); });
}

void MainJob::StopWhenDelivered() {
  // A slow machine may take longer for the first rate report (which recording
  // waits for) or the first frame: the run goes on, within a bound, until every
  // camera has a snapshot and recorded frames.
  bool all = true;
  for (const Camera& camera : cameras_) {
    if (camera.view == nullptr) continue;
    const CQZCameraAppVideoView::Stats stats = camera.view->GetStats();
    all = all && stats.snapshotsSaved > 0 && stats.recordedFrames > 0;
  }
  if (all || qz::ui::Ui().clock->TickMs() >= stopDeadline_) {
    StopRecording();
    return;
  }
  QTimer::singleShot(250, this, [this] { StopWhenDelivered(); });
}

void MainJob::EndFullRecordings() {
  bool recording = false;
  for (Camera& camera : cameras_) {
    if (camera.view == nullptr || camera.recordStopped) continue;
    if (camera.view->GetStats().recordedFrames >= kRunRecordFrames) {
      StopRecordOf(camera);
    } else {
      recording = true;
    }
  }
  if (recording) QTimer::singleShot(50, this, [this] { EndFullRecordings(); });
}

void MainJob::StopRecordOf(Camera& camera) {
  CMainFrame* frame = app_->MainFrame();
  frame->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(camera.view->parentWidget()));
  frame->Router().Execute(kCmdStopRecord);
  camera.recordStopped = true;
}

void MainJob::StopRecording() {
  CMainFrame* frame = app_->MainFrame();
  if (!options_.screenshot.empty()) {
    frame->Router().UpdateActions();
    if (!frame->grab().save(QString::fromStdString(options_.screenshot), "PNG")) {
      std::fprintf(stderr, "qzcameraapp: cannot write %s\n", options_.screenshot.c_str());
    }
  }
  for (Camera& camera : cameras_) {
    if (camera.view != nullptr && !camera.recordStopped) StopRecordOf(camera);
  }
  // The recordings' writers close their files when they see the stop (within a
  // write and a moment).
  QTimer::singleShot(500, this, [this] { Finish(); });
}

int64_t MainJob::AviFrameCount(const std::string& path) {
  // The recording's own file, read only as a regular file and only its header.
  std::FILE* in = qz::file::OpenRegularFileStream(path);
  if (in == nullptr) return -1;
  char header[64] = {};
  const bool read = std::fread(header, 1, sizeof(header), in) == sizeof(header);
  std::fclose(in);
  if (!read) return -1;
  if (std::string(header, 4) != "RIFF" || std::string(header + 8, 4) != "AVI " ||
      std::string(header + 24, 4) != "avih") {
    return -1;
  }
  uint32_t frames = 0;
  std::memcpy(&frames, header + 48, sizeof(frames));  // the main header's total frames
  return frames;
}

std::string MainJob::RecordingReport(const std::vector<std::string>& files, int64_t* frames) {
  *frames = 0;
  // Only files that are there are named: one removed since (or never kept) is left
  // out rather than reported with no frames.
  std::vector<std::pair<std::string, int64_t>> present;
  for (const std::string& file : files) {
    const int64_t count = AviFrameCount(file);
    if (count < 0) continue;
    present.emplace_back(file, count);
    *frames += count;
  }
  if (present.empty()) return "recording none (0 frames)";
  if (present.size() == 1) {
    return "recording " + present[0].first + " (" + std::to_string(present[0].second) + " frames)";
  }
  std::string text = "recordings ";
  for (size_t i = 0; i < present.size(); ++i) {
    if (i > 0) text += ", ";
    text += present[i].first + " (" + std::to_string(present[i].second) + " frames)";
  }
  return text + ": " + std::to_string(*frames) + " frames";
}

void MainJob::Finish() {
  struct Line {
    std::string serial;
    bool opened;
    CQZCameraAppVideoView::Stats stats;
    float rate;
  };
  std::vector<Line> lines;
  for (const Camera& camera : cameras_) {
    Line line{camera.serial, camera.opened, {}, 0};
    if (camera.view != nullptr) {
      line.stats = camera.view->GetStats();
      line.rate = camera.view->CaptureRate();
    }
    lines.push_back(line);
  }
  // Closing the documents joins the grab threads (a recording still open is
  // closed by its thread) and closes the cameras.
  app_->Docs().CloseAllDocuments();
  if (!options_.output.empty()) {
    std::vector<std::string> files;
    for (const Line& line : lines) {
      if (!line.stats.lastSnapshot.empty()) files.push_back(line.stats.lastSnapshot);
      for (const auto& recording : line.stats.recordings) files.push_back(recording.path);
    }
    WriteRunFiles(files);
  }
  bool allDelivered = true;
  for (const Line& line : lines) {
    if (!line.opened) {
      std::printf("%s  not opened\n", line.serial.c_str());
      allDelivered = false;
      continue;
    }
    std::vector<std::string> kept;
    for (const auto& recording : line.stats.recordings) kept.push_back(recording.path);
    int64_t recorded = 0;
    const std::string recordings = RecordingReport(kept, &recorded);
    const bool delivered = line.stats.framesProcessed > 0 && line.stats.snapshotsSaved > 0 && recorded > 0;
    allDelivered = allDelivered && delivered;
    std::printf("%s  frames %llu of %llu captured  rate %.1f fps  snapshot %s  %s%s\n", line.serial.c_str(),
                static_cast<unsigned long long>(line.stats.framesProcessed),
                static_cast<unsigned long long>(line.stats.framesCaptured), line.rate,
                line.stats.lastSnapshot.empty() ? "none" : line.stats.lastSnapshot.c_str(), recordings.c_str(),
                delivered ? "" : "  FAILED");
  }
  std::fflush(stdout);
  QApplication::exit(allDelivered ? 0 : 1);
}

void MainJob::RemovePreviousRunFiles() const {
  const std::string list = options_.output + "/" + kRunFilesName;
  // The list is read as untrusted: only a regular file of a list's size is read, and
  // only regular files in the run's own two folders are removed, whatever else a
  // line names.
  std::string bytes;
  if (!qz::file::ReadRegularFile(list, kRunFilesMaxBytes, &bytes)) return;
  std::istringstream in(bytes);
  std::string path;
  const std::string folders[] = {options_.output + "/snapshots/", options_.output + "/recordings/"};
  while (std::getline(in, path)) {
    bool inFolder = false;
    for (const std::string& folder : folders) {
      inFolder = inFolder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path.find('/', folder.size()) == std::string::npos);
    }
    if (!inFolder || path.ends_with("/..") || path.ends_with("/.")) continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
}

void MainJob::WriteRunFiles(const std::vector<std::string>& files) const {
  std::string text;
  for (const std::string& file : files) {
    if (file.find('\n') == std::string::npos) text += file + "\n";
  }
  const std::string list = options_.output + "/" + kRunFilesName;
  if (qz::app::WriteFileAtomically(list, text.data(), text.size()) != 0) {
    std::fprintf(stderr, "qzcameraapp: cannot write %s\n", list.c_str());
  }
}

}  // namespace qzcameraapp
