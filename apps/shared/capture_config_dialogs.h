#pragma once
// The snapshot and record settings dialogs of both programs (modal QDialogs).
// CShapshotConfigDlg edits the snapshot folder, format and interval (the viewer
// adds "RAW" and the stop after a number of pictures); CRecordConfigDlg edits the
// folder of recordings. Both start from the program's settings and, on OK after
// their fields pass, write them back and save the settings file.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

#include <string>

#include "apps/shared/shared_resources.h"
#include "apps/shared/shared_settings.h"
#include "apps/shared/shared_ui_host.h"

namespace qz::app {

// The format index of a stored format: "bmp" 0, "jpg" 1, then in the measurement
// program anything else 2; in the viewer "png" 2 and anything else 3. Read
// without letter case, as the programs write snapshots by it ("PNG" makes PNG
// files, so the dialog shows PNG and keeps it).
int SnapshotFormatIndex(Program program, const std::string& format);
// The stored format of an index: "jpg", "png", "raw", else "bmp".
std::string SnapshotFormatText(int index);

constexpr int kMinInterval = 10;
constexpr int kMaxInterval = 100000000;
constexpr int kMinCount = 1;
constexpr int kMaxCount = 100000000;
constexpr int kMaxRecordFolderLength = 256;

class CShapshotConfigDlg : public QDialog {
 public:
  CShapshotConfigDlg(const SharedResources& resources, SharedSettings& settings, SharedUiHost& host,
                     QWidget* parent = nullptr);

  // OK (1): validates, stores, saves and closes; a field out of range shows the
  // range message and keeps the dialog open with nothing stored. True when stored.
  bool OnOK();
  void OnBrowse();

  int FormatIndex() const;

 private:
  const SharedResources& mRes;
  SharedSettings& mSettings;
  SharedUiHost& mHost;
  QLineEdit* mFolder;
  QLineEdit* mInterval;
  QRadioButton* mFormats[4] = {};
  QCheckBox* mStopAfter = nullptr;
  QLineEdit* mCount = nullptr;
};

class CRecordConfigDlg : public QDialog {
 public:
  CRecordConfigDlg(const SharedResources& resources, SharedSettings& settings, SharedUiHost& host,
                   QWidget* parent = nullptr);
  bool OnOK();
  void OnBrowse();

 private:
  const SharedResources& mRes;
  SharedSettings& mSettings;
  SharedUiHost& mHost;
  QLineEdit* mFolder;
};

}  // namespace qz::app
