#pragma once
// Where the measurement program's shell meets the classes other parts of the
// program bring: the result pane of each measuring view (with its navigation and
// histogram pages), the window list, the docking panes of the main frame and the
// project files. Each is a slot that those classes fill at start-up; an empty
// slot gives a plain stand-in, so the shell works on its own.
#include <QDockWidget>
#include <QImage>

#include <functional>
#include <string>
#include <vector>

#include "apps/measurement/unit.h"
#include "apps/measurement/shell/zoom_math.h"
#include "measure/measure_records.h"

namespace qz::ui {
class RibbonPanel;
}

namespace quantora {

class CMainFrame;
class CQuantoraDoc;
class CQuantoraView;

// A measuring view's dockable result pane ("Measure"). The list of measured pens,
// the navigation thumbnail and the histogram live in a derived class; this base
// takes the calls and does nothing with them.
class MeasureResultPane : public QDockWidget {
 public:
  using QDockWidget::QDockWidget;
  // One record reported by the drawing library's pen callback (read during the call).
  virtual void UpdateMeasureItem(const tMeasureOut* /*record*/) {}
  // The visible part of the view in percent (navigation window).
  virtual void SetVisibleRect(const PercentRect& /*percent*/) {}
  // The picture of the view, for the navigation thumbnail.
  virtual void SetNavigationImage(const QImage& /*image*/, int /*width*/, int /*height*/) {}
  // A still picture for the histogram.
  virtual void UpdateHistogramImage(const QImage& /*picture*/) {}
};

struct ShellSlots {
  // The result pane of a view: parent is the main frame, id the pane's control id.
  std::function<MeasureResultPane*(CQuantoraView* view, QWidget* parent, int id)> createResultPane;
  // Window list (type 0 picture, 1 camera); frame identifies the entry.
  std::function<void(const std::string& title, int type, QWidget* frame)> addWindow;
  std::function<void(const std::string& title, QWidget* frame)> renameWindow;
  std::function<void(QWidget* frame)> removeWindow;
  std::function<void(QWidget* frame)> selectWindow;
  // A docking pane of the main frame by its id (134 device list, 133 file browser,
  // 149 statistics, 10000 window list); null for the plain stand-in.
  std::function<QDockWidget*(int id, QWidget* frame)> createDockPane;
  // Project files: the picture, the unit, the zoom and the records.
  std::function<bool(const std::string& path, const QImage& picture, const CUnit& unit, int zoom,
                     const tMeasureOut* records, int count)>
      saveProjectFile;
  // Fills the picture, unit, zoom and records (the records' Lines and Points are
  // arrays owned by the caller afterwards; free them with FreeMeasureRecords).
  std::function<bool(const std::string& path, QImage* picture, CUnit* unit, int* zoom,
                     std::vector<tMeasureOut*>* records)>
      loadProjectFile;
  // The "Export Excel file" command of a view (asks for the workbook, writes it).
  std::function<void(CQuantoraView* view)> exportToExcel;
  // The camera dialog of the Open camera command (it opens the chosen device's
  // pseudo path through the application).
  std::function<void(QWidget* parent)> openCameraDialog;
  // The buttons of the ribbon's Camera panel (the camera views' commands).
  std::function<void(qz::ui::RibbonPanel* panel)> fillCameraPanel;
  // The Windows dialog of the frame (window manager).
  std::function<void(QWidget* parent)> windowsManagerDialog;
  // Documents and views of the camera templates (101 ".dev", 107 ".dsv").
  std::function<CQuantoraDoc*(int templateId)> createCameraDocument;
  std::function<CQuantoraView*(int templateId, CMainFrame* frame)> createCameraView;
};

ShellSlots& Slots();

// Frees records of a project list: each record with its Lines and Points (new[]).
void FreeMeasureRecords(std::vector<tMeasureOut*>* records);

}  // namespace quantora
