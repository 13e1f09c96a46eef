/*
 * Installs the measuring shell's callbacks: result panes built on a measure list dialog, the file
 * browser, statistics and window-list dock panes, window-list bookkeeping, Excel export, and
 * project load and save. Each result pane owns a ViewLink that forwards the list's requests back
 * to its view through a guarded pointer, so a closed view turns those requests into no-ops. The
 * window-list pane is remembered in one guarded static, and the add, rename, remove and select
 * callbacks do nothing while no such pane exists. The project callbacks convert between QImage and
 * Picture, and on load they turn each owned record into heap arrays handed to the shell.
 */
#include "apps/measurement/results/result_slots.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <cstring>

#include "apps/measurement/shell/app_services.h"
#include "apps/measurement/panes/excel_export_command.h"
#include "apps/measurement/panes/message_service.h"
#include "apps/measurement/shell/quantora_strings.h"
#include "apps/measurement/panes/file_view.h"
#include "apps/shared/hist_display_dlg.h"
#include "apps/measurement/panes/measure_info_dlg.h"
#include "apps/measurement/panes/measure_view_link.h"
#include "apps/shared/pic_navigation_dlg.h"
#include "apps/measurement/panes/picture_qimage.h"
#include "apps/measurement/results/project_file.h"
#include "apps/measurement/shell/quantora_app.h"
#include "apps/measurement/shell/quantora_view.h"
#include "apps/measurement/panes/statistics_info_view.h"
#include "apps/measurement/shell/view_slots.h"
#include "apps/measurement/panes/wnd_mng_view.h"
#include "measure/drawgraph.h"

namespace quantora {
namespace {

// Docking panes of the main frame by id.
constexpr int kFileViewPane = 133;
constexpr int kStatisticsPane = 149;
constexpr int kWindowListPane = 10000;

// The result pane's calls into its measuring view.
class ViewLink : public MeasureViewLink {
 public:
  explicit ViewLink(CQuantoraView* view) : view_(view) {}
  void UpdatePenAttribute(MeasurePen* pen, const PenAttribute& attr) override {
    if (view_ != nullptr) view_->ApplyPenAttribute(pen, &attr);
  }
  void PostPenHighlight(MeasurePen* pen, bool selected) override {
    // Posted, as WM_PEN_HIGHLIGHT is: it runs after the list's own handling.
    QPointer<CQuantoraView> view = view_;
    // The view is the timer's context object, so Qt drops the call if the view is gone first; the
    // copied QPointer is tested again inside the lambda.
    QTimer::singleShot(0, view_, [view, pen, selected] {
      if (view != nullptr) view->OnPenHighlight(pen, selected);
    });
  }
  void CancelPen(MeasurePen* pen) override { DrawGraphCanclePen(pen); }
  void RedrawMeasureLayer() override {
    // Composes and repaints only when DrawMeasureLayer(false) returns true; otherwise the viewport
    // is left as it was.
    if (view_ != nullptr && view_->DrawMeasureLayer(false)) {
      view_->ComposeLayers();
      view_->viewport()->update();
    }
  }

 private:
  // Turns null when the view is destroyed, and each forwarding call tests it first.
  QPointer<CQuantoraView> view_;
};

// The shell's result pane of a view: the measure list with the navigation and
// histogram pages.
class ResultPane : public MeasureResultPane {
 public:
  ResultPane(CQuantoraView* view, QWidget* parent) : MeasureResultPane(parent), link_(view) {
    // The list dialog is a child of this pane and becomes its widget; its requests to the view go
    // through link_.
    dlg_ = new CMeasureInfoDlg(&link_, this);
    setWidget(dlg_);
    // Pages that are not navigation dialogs get no scroll target. The thumbnail's percent
    // rectangle scrolls the view to its top-left corner: left 25, top 40 scrolls to (25, 40) in
    // percent.
    if (auto* nav = dynamic_cast<qz::app::CPicNavigationDlg*>(dlg_->NavigationPage())) {
      QPointer<CQuantoraView> target = view;
      nav->Thumbnail()->SetScrollTarget([target](const qz::gdi::Rect& percent) {
        if (target != nullptr) target->ScrollToPercent(QPoint(percent.left, percent.top));
      });
    }
  }
  void UpdateMeasureItem(const tMeasureOut* record) override { dlg_->UpdateMeasureItem(record); }
  void SetVisibleRect(const PercentRect& percent) override {
    // Same cast as in the constructor: without a navigation page the visible rectangle is dropped.
    if (auto* nav = dynamic_cast<qz::app::CPicNavigationDlg*>(dlg_->NavigationPage())) {
      const qz::gdi::Rect r{percent.left, percent.top, percent.right, percent.bottom};
      nav->Thumbnail()->SetVisibleRect(&r);
    }
  }
  void SetNavigationImage(const QImage& image, int width, int height) override {
    if (auto* nav = dynamic_cast<qz::app::CPicNavigationDlg*>(dlg_->NavigationPage())) {
      nav->Thumbnail()->SetImage(image, width, height);
    }
  }
  void UpdateHistogramImage(const QImage& picture) override {
    if (auto* hist = dynamic_cast<qz::app::CHistDisplayDlg*>(dlg_->HistogramPage())) hist->HistWnd()->UpdateImage(picture);
  }

 private:
  ViewLink link_;
  CMeasureInfoDlg* dlg_ = nullptr;
};

// There is one window list per program, held in a function-local static; the QPointer empties when
// the pane is destroyed, and the window callbacks below test for that.
QPointer<CWndMngView>& WindowList() {
  static QPointer<CWndMngView> list;
  return list;
}

// A record of the project list, allocated as the shell frees it.
tMeasureOut* NewRecord(const OwnedMeasureOut& owned) {
  // The array pointers copied with the record are cleared at once, so the result refers to no
  // storage of owned; an empty vector leaves its pointer null.
  auto* rec = new tMeasureOut(owned.Record());
  rec->Lines = nullptr;
  rec->Points = nullptr;
  if (!owned.Lines().empty()) {
    rec->Lines = new MeasureResultLine[owned.Lines().size()];
    // Copied bytewise: the element count times the element size.
    std::memcpy(rec->Lines, owned.Lines().data(), owned.Lines().size() * sizeof(MeasureResultLine));
  }
  if (!owned.Points().empty()) {
    rec->Points = new MeasurePoint[owned.Points().size()];
    std::memcpy(rec->Points, owned.Points().data(), owned.Points().size() * sizeof(MeasurePoint));
  }
  return rec;
}

}  // namespace

void InstallResultSlots() {
  // The panes' messages and the workbook's file dialog go through the program's
  // replaceable services.
  SetMessageSink([](const std::string& text, const std::string& caption, MessageKind kind) {
    // Errors show the error icon; every other kind shows the information icon.
    MessageBox(nullptr, text, caption, kind == MessageKind::kError ? MessageIcon::Error : MessageIcon::Information);
  });
  SetWorkbookPathChooser([](QWidget* parent) {
    // A cancelled dialog yields an empty path.
    return Services().saveFile(parent, "Excel文件(*.xlsx)|*.xlsx||", "", "xlsx").value_or(std::string());
  });
  ShellSlots& shell = Slots();
  // The third argument is ignored; every view gets the same kind of pane.
  shell.createResultPane = [](CQuantoraView* view, QWidget* parent, int) -> MeasureResultPane* {
    return new ResultPane(view, parent);
  };
  // The slot installed before is captured by value, so ids other than the three below still reach
  // it; without one, the frame gets null.
  shell.createDockPane = [previous = shell.createDockPane](int id, QWidget* frame) -> QDockWidget* {
    switch (id) {
      case kFileViewPane: {
        auto* pane = new CFileView(frame);
        pane->setWindowTitle(QString::fromStdString(Text(IDS_FILE_BROWSER)));
        // The path is opened as a document of the application. Without an application instance, or
        // when opening returns null, the browser is told it failed.
        pane->SetDocumentOpener([](const std::string& path) {
          CQuantoraApp* app = CQuantoraApp::Instance();
          return app != nullptr && app->OpenDocumentFile(path) != nullptr;
        });
        return pane;
      }
      case kStatisticsPane: {
        auto* pane = new CStatisticsInfoView(frame);
        pane->setWindowTitle(QString::fromStdString(Text(IDS_STATISTICS)));
        return pane;
      }
      case kWindowListPane: {
        auto* pane = new CWndMngView(frame);
        pane->setWindowTitle(QString::fromStdString(Text(IDS_WINDOW_LIST)));
        // Remembered so that the window callbacks reach this pane.
        WindowList() = pane;
        return pane;
      }
      default:
        return previous ? previous(id, frame) : nullptr;
    }
  };
  shell.addWindow = [](const std::string& title, int type, QWidget* frame) {
    // qobject_cast yields null for a frame that is not an MDI subwindow, and that null is passed
    // on.
    if (WindowList() != nullptr) WindowList()->AddWindow(title, type, qobject_cast<QMdiSubWindow*>(frame));
  };
  shell.renameWindow = [](const std::string& title, QWidget* frame) {
    if (WindowList() != nullptr) WindowList()->RenameWindow(qobject_cast<QMdiSubWindow*>(frame), title);
  };
  shell.removeWindow = [](QWidget* frame) {
    // Called from the frame's destructor: compared by address only.
    if (WindowList() != nullptr) WindowList()->RemoveWindow(static_cast<QMdiSubWindow*>(frame));
  };
  shell.selectWindow = [](QWidget* frame) {
    if (WindowList() != nullptr) WindowList()->SelectWindow(qobject_cast<QMdiSubWindow*>(frame));
  };
  shell.exportToExcel = [](CQuantoraView* view) {
    RunExportToExcelCommand(view, [view](const std::string& path) {
      // The measured picture is handed over in memory; without one the data
      // start at row 3.
      QImage measured;
      Picture picture;
      // A failed render or conversion leaves the export without a picture rather than stopping it.
      const bool havePicture = view->RenderMeasuredPicture(&measured) && FromQImage(measured, &picture);
      tMeasureOut* records = nullptr;
      int32_t count = 0;
      // Without a drawing context, or when reading the pens returns non-zero, the workbook gets no
      // records.
      if (view->Context() == nullptr || DrawGraphGetAllPensMeasureMessage(view->Context(), &records, &count) != 0) {
        records = nullptr;
        count = 0;
      }
      ExcelExportSource source;
      source.measuredPicture = havePicture ? &picture : nullptr;
      source.pixelsPerUnit = view->Unit().mPixelsPerUnit;
      source.unit = view->Unit().mUnit;
      source.records = records;
      source.count = count;
      return ExportToExcel(path, source);
    });
  };
  shell.saveProjectFile = [](const std::string& path, const QImage& image, const CUnit& unit, int zoom,
                             const tMeasureOut* records, int count) {
    Picture picture;
    // A picture that does not convert stops the save before any file is written.
    return FromQImage(image, &picture) && SaveProjectFile(path, picture, unit, zoom, records, count);
  };
  shell.loadProjectFile = [](const std::string& path, QImage* image, CUnit* unit, int* zoom,
                             std::vector<tMeasureOut*>* records) {
    Picture picture;
    std::vector<OwnedMeasureOut> owned;
    // On failure the image and the record list are left alone.
    if (!LoadProjectFile(path, &picture, unit, zoom, &owned)) return false;
    *image = ToQImage(picture);
    // Records are appended to whatever the list already holds, each with its own heap arrays for
    // the shell to free.
    for (const OwnedMeasureOut& o : owned) records->push_back(NewRecord(o));
    return true;
  };
}

}  // namespace quantora
