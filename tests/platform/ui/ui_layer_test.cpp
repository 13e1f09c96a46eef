// The programs' window layer: commands reach the first target of the chain that
// handles them and their buttons follow the update handlers; documents open by
// extension from absolute paths that keep their text, close view first and
// document last; the ribbon's buttons carry their ids; status panes by id.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QMdiArea>
#include <QStatusBar>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/command_router.h"
#include "platform/ui/doc_manager.h"
#include "platform/ui/fake_services.h"
#include "platform/ui/qt_translations.h"
#include "platform/ui/ribbon.h"
#include "platform/ui/status_panes.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/window_fit.h"
#include "tests/fixtures/qt_app.h"

namespace {

using qz::ui::CmdUI;
using qz::ui::CommandRouter;
using qz::ui::CommandTarget;

TEST(CommandRouter, TheFirstTargetWithAHandlerTakesTheCommand) {
  qz::testing::TestApplication();
  CommandTarget view, frame, app;
  std::vector<std::string> ran;
  view.OnCommand(1, [&] { ran.push_back("view 1"); });
  frame.OnCommand(1, [&] { ran.push_back("frame 1"); });
  frame.OnCommand(2, [&] { ran.push_back("frame 2"); });
  // One handler serves a range of ids and receives the id: 12 falls inside it and 14 outside.
  app.OnCommandRange(10, 13, [&](uint32_t id) { ran.push_back("app " + std::to_string(id)); });
  CommandTarget* active = &view;
  // The chain is fetched again for each Execute, so changing active below takes effect; null
  // entries are passed over.
  CommandRouter router([&] { return std::vector<CommandTarget*>{active, nullptr, &frame, &app}; }, 0);
  // Id 1 stops at the view, so the frame's handler for 1 does not run; id 2 passes the view and
  // reaches the frame.
  EXPECT_TRUE(router.Execute(1));
  EXPECT_TRUE(router.Execute(2));
  EXPECT_TRUE(router.Execute(12));
  EXPECT_FALSE(router.Execute(14));
  active = nullptr;  // no view: the frame answers
  EXPECT_TRUE(router.Execute(1));
  // Each command ran exactly one handler, in the order shown.
  EXPECT_EQ(ran, (std::vector<std::string>{"view 1", "frame 2", "app 12", "frame 1"}));
}

TEST(CommandRouter, UpdateHandlersDecideAndUnhandledCommandsAreDisabled) {
  qz::testing::TestApplication();
  CommandTarget view, app;
  bool flag = false;
  bool enabled = false;
  int runs = 0;
  view.OnCommand(5, [&] { flag = !flag; ++runs; });
  // The update handler both decides whether the command may run and sets its check state.
  view.OnUpdate(5, [&](CmdUI& ui) {
    ui.Enable(enabled);
    ui.SetCheck(flag);
  });
  app.OnCommand(6, [] {});
  CommandRouter router([&] { return std::vector<CommandTarget*>{&view, &app}; }, 0);
  struct Case {
    uint32_t id;
    bool enabled;
  };
  EXPECT_FALSE(router.Query(5).enabled);
  // Execute asks the update handler first and refuses to run while it disables the command.
  EXPECT_FALSE(router.Execute(5));  // disabled: not run
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(router.Query(6).enabled);   // a handler without an update rule
  EXPECT_FALSE(router.Query(7).enabled);  // nobody handles it

  QWidget owner;
  QAction* action = qz::ui::MakeCommandAction(5, "Freeze", &owner, true);
  // Bind ties the action to id 5; UpdateActions then copies the update handler's enable state onto
  // it.
  router.Bind(action, 5);
  router.UpdateActions();
  EXPECT_FALSE(action->isEnabled());
  enabled = true;
  router.UpdateActions();
  ASSERT_TRUE(action->isEnabled());
  // Triggering runs the command through the router, and the action's checked state then follows
  // flag.
  action->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(action->isChecked());
  action->trigger();
  EXPECT_FALSE(action->isChecked());
  EXPECT_EQ(qz::ui::ActionCommandId(action), 5u);
}

// A document and view that log their ends.
std::vector<std::string>* gLog = nullptr;

// Logs its destruction with the path it opened, so tests can see the close order; it refuses any
// path containing "bad".
class LogDoc : public qz::ui::Document {
 public:
  // gLog must point at a live vector whenever a document is destroyed.
  ~LogDoc() override { gLog->push_back("doc " + opened); }
  bool OnOpenDocument(const std::string& path) override {
    opened = path;
    return path.find("bad") == std::string::npos;
  }
  std::string opened;
};

// The view is its own widget; deleting its subwindow destroys it, as the closing test shows.
class LogView : public QWidget, public qz::ui::View {
 public:
  ~LogView() override { gLog->push_back("view"); }
  QWidget* Widget() override { return this; }
  void OnInitialUpdate() override { initialised = true; }
  bool initialised = false;
};

// The manager is declared after the window, so it is destroyed first, while the window and its MDI
// area still exist.
struct Docs {
  QMainWindow window;
  QMdiArea* area = new QMdiArea;
  qz::ui::DocManager manager;
  Docs() {
    window.setCentralWidget(area);
    manager.SetMdiArea(area);
    // The newline-separated template text supplies the filter name and the .dev extension read
    // back below.
    manager.AddTemplate(std::make_unique<qz::ui::DocTemplate>(
        "\nQZCameraApp\nQZCameraApp\nQZCamera Device(*.dev)\n.dev\nQZCameraApp.Document\nQZCameraApp.Document",
        [] { return std::make_unique<LogDoc>(); }, [](qz::ui::Document*) { return new LogView; }));
  }
};

TEST(DocManager, OpensByExtensionFromAnAbsolutePathThatKeepsItsText) {
  qz::testing::TestApplication();
  std::vector<std::string> log;
  gLog = &log;
  // Taken before any opening, so relative names can be checked against it.
  const std::string cwd = std::filesystem::current_path().string();
  Docs docs;
  EXPECT_EQ(docs.manager.Templates()[0]->Extension(), ".dev");
  EXPECT_EQ(docs.manager.Templates()[0]->FilterName(), "QZCamera Device(*.dev)");

  struct Case {
    std::string path;
    std::string full;  // empty: nothing opens
  };
  // Relative names are made absolute from the current folder, ".." steps are removed by text, and
  // the extension matches regardless of case.
  const std::vector<Case> cases = {
      {"SIM0001.dev", cwd + "/SIM0001.dev"},
      {"/a/b/../c/SIM0002.DEV", "/a/c/SIM0002.DEV"},
      {"/x/bad.dev", ""},     // the document refuses
      {"/x/SIM0003.dsv", ""},  // no template
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    qz::ui::Document* doc = docs.manager.OpenDocumentFile(c.path);
    if (c.full.empty()) {
      EXPECT_EQ(doc, nullptr);
      continue;
    }
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(static_cast<LogDoc*>(doc)->opened, c.full);
    EXPECT_EQ(doc->PathName(), c.full);
    ASSERT_EQ(doc->Views().size(), 1u);
    EXPECT_TRUE(static_cast<LogView*>(doc->Views()[0])->initialised);
  }
  EXPECT_EQ(log, std::vector<std::string>{"doc /x/bad.dev"});  // dropped at once, no view made
  // The same camera again is the open document.
  EXPECT_EQ(docs.manager.Documents().size(), 2u);
  // Opening the same full path again returns the document already open, not a new one.
  EXPECT_EQ(docs.manager.OpenDocumentFile(cwd + "/SIM0001.dev"), docs.manager.Documents()[0]);
  EXPECT_EQ(docs.manager.Documents().size(), 2u);
  gLog = nullptr;
  log.clear();
  gLog = &log;
  // Closing ends each view and its document and logs through gLog, so gLog is cleared only
  // afterwards.
  docs.manager.CloseAllDocuments();
  gLog = nullptr;
}

TEST(DocManager, ClosingTheFrameEndsTheViewFirstThenTheDocument) {
  qz::testing::TestApplication();
  std::vector<std::string> log;
  gLog = &log;
  {
    Docs docs;
    qz::ui::Document* doc = docs.manager.OpenDocumentFile("/cams/SIM0001.dev");
    ASSERT_NE(doc, nullptr);
    // The document's title is shown as its subwindow's title.
    doc->SetTitle("Cam A    12.0FPS");
    ASSERT_EQ(docs.area->subWindowList().size(), 1);
    EXPECT_EQ(docs.area->subWindowList()[0]->windowTitle(), "Cam A    12.0FPS");
    // Deleting the subwindow closes it as the frame would: the view logs first, then the document,
    // which also leaves the manager's list.
    delete docs.area->subWindowList()[0];
    EXPECT_EQ(log, (std::vector<std::string>{"view", "doc /cams/SIM0001.dev"}));
    EXPECT_TRUE(docs.manager.Documents().empty());
    log.clear();
    // This document is left open for the manager's destructor to close.
    ASSERT_NE(docs.manager.OpenDocumentFile("/cams/SIM0002.dev"), nullptr);
  }
  // The manager closes what is left when it goes.
  EXPECT_EQ(log, (std::vector<std::string>{"view", "doc /cams/SIM0002.dev"}));
  gLog = nullptr;
}

TEST(DocManager, FullPathDoesNotFollowLinks) {
  // A real folder and a symlink to it are made fresh under gtest's temporary folder.
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "ui_fullpath";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  const std::filesystem::path before = std::filesystem::current_path();
  // Changing into the link means the current folder is reached through a link.
  std::filesystem::current_path(dir / "link");
  // The process's idea of the current folder may be the resolved one; the name given
  // stays as given below it.
  const std::string cwd = std::filesystem::current_path().string();
  // "." and ".." steps are removed by text, without resolving anything.
  EXPECT_EQ(qz::ui::DocManager::FullPath("x/./y/../S1.dev"), cwd + "/x/S1.dev");
  // An absolute path through the link comes back unresolved.
  EXPECT_EQ(qz::ui::DocManager::FullPath((dir / "link/S1.dev").string()), (dir / "link/S1.dev").string());
  std::filesystem::current_path(before);
  std::filesystem::remove_all(dir);
}

TEST(Ribbon, ButtonsCarryTheirIdsAndRunThroughTheRouter) {
  qz::testing::TestApplication();
  qz::ui::Ribbon ribbon;
  // The entry with id 0 and empty text is a separator and gets no action, as the id list below
  // shows.
  ribbon.SetApplicationMenu("File", {{57602, "Close(&C)"}, {0, ""}, {57665, "Exit(&X)"}});
  ribbon.AddQuickAccess(57664, "About");
  ribbon.AddTabMenu("Language", {{32813, "简体中文", true}, {32814, "English", true}});
  qz::ui::RibbonCategory* category = ribbon.AddCategory("Operating");
  category->AddPanel("Open camera")->AddButton(32771, "Open camera");
  qz::ui::RibbonPanel* snap = category->AddPanel("Snapshot");
  snap->AddButton(32783, "Timed snapshot", true);
  snap->AddButton(32785, "Snapshot");
  ASSERT_EQ(category->Panels().size(), 2u);
  EXPECT_EQ(category->Panels()[1]->Title(), "Snapshot");
  std::vector<uint32_t> ids;
  for (QAction* a : ribbon.Actions()) ids.push_back(qz::ui::ActionCommandId(a));
  // Actions come in order: application menu, quick access, tab menu, then category buttons by
  // panel.
  EXPECT_EQ(ids, (std::vector<uint32_t>{57602, 57665, 57664, 32813, 32814, 32771, 32783, 32785}));

  CommandTarget frame;
  int snaps = 0;
  frame.OnCommand(32785, [&] { ++snaps; });
  CommandRouter router([&] { return std::vector<CommandTarget*>{&frame}; }, 0);
  router.BindAll(&ribbon);
  router.UpdateActions();
  // Nothing in the chain handles 32771, so UpdateActions disables its button.
  EXPECT_FALSE(ribbon.FindAction(32771)->isEnabled());
  // The bound snapshot button runs the frame's handler.
  ribbon.FindAction(32785)->trigger();
  EXPECT_EQ(snaps, 1);
}

TEST(StatusPanes, PanesByIdInOrder) {
  qz::testing::TestApplication();
  QMainWindow window;
  qz::ui::StatusPanes panes(window.statusBar());
  panes.AddPane(310, "Image Size:(WxH)", "图像尺寸:(0000x0000)");
  panes.AddPane(311, "Coordinate");
  panes.SetPaneText(311, qz::ui::Format("%d,%d", 12, 34));
  // An unknown id is ignored and adds no pane.
  panes.SetPaneText(999, "nowhere");
  EXPECT_EQ(panes.PaneIds(), (std::vector<uint32_t>{310, 311}));
  // A pane's text starts as the second argument given to AddPane.
  EXPECT_EQ(panes.PaneText(310), "Image Size:(WxH)");
  EXPECT_EQ(panes.PaneText(311), "12,34");
  // Format accepts QString and std::string for %s and rounds %.1f as printf does: 12.34 gives
  // 12.3.
  EXPECT_EQ(qz::ui::Format("%s: %.1f FPS", QString("帧率"), 12.34f), "帧率: 12.3 FPS");
  EXPECT_EQ(qz::ui::Format("%s    %.1fFPS", std::string("Cam"), 0.0), "Cam    0.0FPS");
}

TEST(Services, ReplacedForTheirScopeThenTheDefaultsAgain) {
  qz::testing::TestApplication();
  // The default message box is kept to show it is back in place after the scope.
  qz::ui::MessageBoxService* defaultBox = qz::ui::Ui().messageBox;
  {
    qz::ui::FakeMessageBox box;
    box.answers = {qz::ui::IDYES};
    qz::ui::FakeShell shell;
    // With two slots passed as null, Ui().files is still non-null below.
    qz::ui::ScopedServices use(&box, nullptr, nullptr, &shell);
    EXPECT_EQ(qz::ui::Ui().messageBox->Show(nullptr, "Set it now?", "", qz::ui::MB_YESNO | qz::ui::MB_ICONQUESTION),
              qz::ui::IDYES);
    // Once its list of answers is used up, the fake answers IDNO.
    EXPECT_EQ(qz::ui::Ui().messageBox->Show(nullptr, "Again?", "", qz::ui::MB_YESNO), qz::ui::IDNO);
    EXPECT_TRUE(qz::ui::Ui().shell->Execute("/opt/x/QZUpgrade", "open"));
    ASSERT_EQ(box.calls.size(), 2u);
    EXPECT_EQ(box.calls[0].style, qz::ui::MB_YESNO | qz::ui::MB_ICONQUESTION);
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].path, "/opt/x/QZUpgrade");
    EXPECT_NE(qz::ui::Ui().files, nullptr);
  }
  EXPECT_EQ(qz::ui::Ui().messageBox, defaultBox);
  EXPECT_GT(qz::ui::Ui().clock->TickMs(), 0u);
}

}  // namespace

// Qt's dialogs build dates and names from the default locale: it follows the
// interface language, Chinese (China) for Chinese and the system's for English.
TEST(QtTranslations, TheDefaultLocaleFollowsTheLanguage) {
  qz::testing::TestApplication();
  // A fixed date, so the long format can be compared exactly.
  const QDate date(2026, 12, 14);
  // Two rounds show that switching on and off works more than once.
  for (int round = 0; round < 2; ++round) {
    qz::ui::UseQtTranslations(true);
    EXPECT_EQ(QLocale().language(), QLocale::Chinese) << round;
    EXPECT_EQ(QLocale().territory(), QLocale::China) << round;
    EXPECT_EQ(QLocale().toString(date, QLocale::LongFormat).toStdString(), "2026年12月14日星期一") << round;
    EXPECT_EQ(QLocale().monthName(12).toStdString(), "十二月") << round;
    qz::ui::UseQtTranslations(false);
    // Switching translations off makes the system locale the default again.
    EXPECT_EQ(QLocale(), QLocale::system()) << round;
    EXPECT_EQ(QLocale().toString(date, QLocale::LongFormat), QLocale::system().toString(date, QLocale::LongFormat));
  }
}

// A main window opens at the size asked for where the screen has room, and within
// the screen's available area where it has not, so its right edge stays in reach.
TEST(WindowFit, AMainWindowOpensWithinItsScreen) {
  const struct {
    QSize wanted, available, given;
  } cases[] = {
      {{1600, 900}, {1920, 1080}, {1600, 900}},
      {{1600, 900}, {1280, 1024}, {1280, 900}},
      {{1280, 800}, {1024, 600}, {1024, 600}},
      {{1600, 900}, {}, {1600, 900}},  // no screen known
  };
  for (const auto& c : cases) {
    // Each side is clamped on its own: 1600x900 on 1280x1024 gives 1280x900, and an empty
    // available size sets no limit.
    EXPECT_EQ(qz::ui::FitWithin(c.wanted, c.available), c.given)
        << c.wanted.width() << "x" << c.wanted.height() << " on " << c.available.width();
  }
  qz::testing::TestApplication();
  QMainWindow window;
  const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
  // Asking for more than the screen holds gives exactly the screen's available size.
  qz::ui::ResizeToFitScreen(&window, available + QSize(300, 200));
  EXPECT_EQ(window.size(), available);
}
