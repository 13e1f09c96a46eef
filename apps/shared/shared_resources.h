#pragma once
// The resources each program builds the shared classes with. The classes are the
// same code in both programs; what differs (dialog, control and string numbers,
// a few dialog texts, which optional controls exist) is one constant table per
// program. String numbers are looked up in the process's string registry, which
// holds the program's own table; dialog texts stand here in both languages.
//
// Every control is created with its resource number as its object name, so a
// program (or a test) finds control 1151 of a dialog as it would by id.
//
// Usage (the measurement program; the viewer's is apps/viewer/shared_classes_hookup):
//   qz::app::RegisterMeasurementSharedStrings();                 // shared_strings.h
//   qz::app::DocManagerUiHost host(app.Docs());                  // shared_ui_host.h
//   qz::app::CHistDisplayDlg page(qz::app::kMeasurementResources.histogram, pane);
//   qz::app::CShapshotConfigDlg dlg(qz::app::kMeasurementResources,
//                                   qz::app::MeasurementSharedSettings(), host, view);
//   qz::app::CCameraSearchDlg search(qz::app::kMeasurementResources, api, host, frame,
//                                    [] { return VideoDeviceNames(); });
// and links qzcam_shared_ui_measurement.
#include <cstdint>

namespace qz::app {

enum class Program { Measurement, Viewer };

// A dialog text in English and Simplified Chinese.
struct DialogText {
  const char* english;
  const char* chinese;
  const char* Get() const;
};

struct HistogramResources {
  int dialog;
  int widthDlu, heightDlu;  // dialog size in dialog units
  int area;                 // the histogram window
  int red, green, blue, gray, logScale;
  DialogText grayText;
  bool logScaleVisible;
};

struct NavigationResources {
  int dialog;
  int thumbnail;
};

struct SearchColumn {
  uint32_t string;
  int width;
};

struct CameraSearchResources {
  int dialog;
  DialogText title;
  int list, rescan, link;
  DialogText rescanText, linkText;
  SearchColumn columns[7];
  int columnCount;
  uint32_t opened, idle;        // status texts
  uint32_t openFailed;          // message when a camera does not open
  uint32_t directShowDevices;   // second column of a video-device row (measurement program)
  bool listsVideoDevices;
  const char* linkAddress;
};

struct SnapshotResources {
  int dialog;
  DialogText title;
  int folder, browse;
  DialogText browseText;
  int formats[4];  // radio buttons in index order
  const char* formatTexts[4];
  int formatCount;  // 3, or 4 with "RAW"
  int interval;
  int stopAfter, count;  // 0 when the program has no stop-after-N controls
  DialogText folderLabel, formatLabel, intervalLabel;
  uint32_t browseTitle;  // string of the folder picker's title
};

struct RecordResources {
  int dialog;
  DialogText title;
  int folder, browse;
  DialogText browseText;
  DialogText note;
  uint32_t browseTitle;     // 0: the fixed text below in both languages
  const char* browseTitleText;
};

struct WindowsDialogResources {
  int dialog;
};

struct SharedResources {
  Program program;
  HistogramResources histogram;
  NavigationResources navigation;
  CameraSearchResources search;
  SnapshotResources snapshot;
  RecordResources record;
  WindowsDialogResources windows;
};

extern const SharedResources kMeasurementResources;
extern const SharedResources kViewerResources;

// The dialogs of both programs with the same numbers.
constexpr int kGigeConfigDialog = 343;
constexpr int kUsbConfigDialog = 345;
constexpr int kJumboTipDialog = 349;
constexpr uint32_t kStrSetupSucceeded = 133;
constexpr uint32_t kStrSetupFailed = 134;
constexpr uint32_t kStrSetIpOnOpenCamera = 347;

}  // namespace qz::app
