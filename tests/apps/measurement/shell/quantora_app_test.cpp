// The measurement program's application: the language setting (stored value,
// system default, switching restarts), the templates chosen by extension, a
// picture and a project opened from the command line or the Open command, and a
// project opened in memory showing its pens.
#include "apps/measurement/shell/quantora_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QProcess>
#include <QStyle>
#include <QWidget>

#include <cstring>

#include "apps/measurement/shell/application_look.h"
#include "apps/measurement/config.h"
#include "apps/measurement/shell/language_setting.h"
#include "apps/measurement/shell/main_frame.h"
#include "apps/measurement/shell/quantora_commands.h"
#include "apps/measurement/shell/quantora_doc.h"
#include "apps/measurement/shell/quantora_image_view.h"
#include "apps/measurement/shell/view_slots.h"
#include "measure/drawgraph.h"
#include "platform/registry/registry_store.h"
#include "tests/apps/measurement/quantora_test_support.h"
#include "tests/fixtures/external_tool.h"
#include "tests/fixtures/wait_until.h"

namespace quantora {
namespace {

class QuantoraAppTest : public testing::Test {
 protected:
  qzt::QuantoraHome home;
  qzt::ScriptedServices services;

  void TearDown() override {
    Slots().loadProjectFile = nullptr;
    qz::strings::SetLanguage(qz::strings::Language::English);
  }
  static void StoreLanguage(uint32_t value) { ASSERT_TRUE(SaveLanguageSetting(value)); }
};

TEST_F(QuantoraAppTest, LanguageWithoutAStoredValueFollowsTheSystem) {
  struct Case {
    const char* system;
    bool english;
  } cases[] = {{"zh", false}, {"0", false}, {"en", true}, {"1", true}, {"de", true}};
  for (const Case& c : cases) {
    qzt::ScopedEnv language("QZCAM_LANGUAGE", c.system);
    EXPECT_EQ(LoadLanguageSetting(), c.english) << c.system;
  }
}

TEST_F(QuantoraAppTest, StoredLanguageWins) {
  qzt::ScopedEnv language("QZCAM_LANGUAGE", "zh");
  StoreLanguage(1);
  EXPECT_TRUE(LoadLanguageSetting());
  StoreLanguage(0);
  EXPECT_FALSE(LoadLanguageSetting());
  qz::registry::Hive hive;
  ASSERT_EQ(qz::registry::ReadRegistry(&hive), qz::registry::ERROR_SUCCESS);
  const qz::registry::Value* v = hive.GetValue("HKEY_CURRENT_USER\\Software\\QZCamera\\QZQuantora", "Language");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, qz::registry::ValueType::Dword);
  EXPECT_EQ(v->number, 0u);
}

TEST_F(QuantoraAppTest, TemplatesByExtension) {
  struct Case {
    const char* path;
    int resource;
  } cases[] = {{"/dev/QZ-USB3 0001.dev", 101}, {"a.bmp", 102}, {"b.JPG", 103}, {"c.png", 105},
               {"d.mea", 106},                  {"X.MEA", 106}, {"cam.dsv", 107}, {"e.txt", 0},
               {"mea", 0}};
  for (const Case& c : cases) {
    const QuantoraTemplate* t = TemplateForPath(c.path);
    EXPECT_EQ(t != nullptr ? t->resourceId : 0, c.resource) << c.path;
  }
  ASSERT_EQ(Templates().size(), 6u);
  EXPECT_EQ(DocStringField(Templates()[4].docString, 3), "Project Files (*.mea)");
  EXPECT_EQ(DocStringField(Templates()[0].docString, 1), "Video");
}

TEST_F(QuantoraAppTest, StartsInChineseAndSwitchingRestarts) {
  StoreLanguage(0);
  CQuantoraApp app;
  char name[] = "quantora";
  char* argv[] = {name, nullptr};
  ASSERT_TRUE(app.InitInstance(1, argv));
  EXPECT_FALSE(app.English());
  EXPECT_EQ(qz::strings::CurrentLanguage(), qz::strings::Language::SimplifiedChinese);
  EXPECT_TRUE(app.IsCommandChecked(ID_LANGUAGE_CHINESE));
  {
    // Qt's own texts (standard buttons, file and colour dialogs) in Chinese too.
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "取消");
  }
  EXPECT_TRUE(app.Documents().empty());  // no file name: nothing opened
  app.MainFrame()->ExecuteCommand(ID_LANGUAGE_CHINESE);  // the language in use: nothing
  EXPECT_EQ(app.Restarts(), 0);
  app.MainFrame()->ExecuteCommand(ID_LANGUAGE_ENGLISH);
  EXPECT_EQ(app.Restarts(), 1);
  ASSERT_EQ(services.started.size(), 1u);
  EXPECT_EQ(services.started[0], QCoreApplication::applicationFilePath().toStdString());
  EXPECT_TRUE(LoadLanguageSetting());
}

// A switch with a modified picture: the picture's question comes first, from
// this instance; Cancel keeps the program as it is (no restart, the language
// stored unchanged), No ends it and only then starts the new one. A modal
// dialog open refuses the switch. A window of the program's own left open (a
// camera's settings) closes with the main window and the event loop ends.
TEST_F(QuantoraAppTest, ASwitchEndsThisInstanceFirstOrNotAtAll) {
  StoreLanguage(0);
  std::string path = home.File("shot.png");
  ASSERT_TRUE(qzt::PatternPicture(120, 90).save(QString::fromStdString(path)));
  CQuantoraApp app;
  std::string arg = path;
  char name[] = "quantora";
  char* argv[] = {name, arg.data(), nullptr};
  ASSERT_TRUE(app.InitInstance(2, argv));
  ASSERT_EQ(app.Documents().size(), 1u);
  app.Documents()[0]->SetModifiedFlag(true);

  {
    QDialog modal(app.MainFrame());
    modal.setModal(true);
    modal.show();
    ASSERT_TRUE(qzt::WaitUntil([&] {
      QCoreApplication::processEvents();
      return QApplication::activeModalWidget() == &modal;
    }));
    app.SwitchLanguage(true);
    EXPECT_TRUE(services.messages.empty());  // refused before anything was asked
    EXPECT_EQ(app.Restarts(), 0);
  }

  services.answer = kIdCancel;
  app.MainFrame()->ExecuteCommand(ID_LANGUAGE_ENGLISH);
  ASSERT_EQ(services.messages.size(), 1u);  // the picture's question
  EXPECT_EQ(services.messages[0].icon, MessageIcon::Question);
  EXPECT_EQ(app.Restarts(), 0);
  EXPECT_TRUE(services.started.empty());
  EXPECT_FALSE(app.English());
  EXPECT_FALSE(LoadLanguageSetting());
  EXPECT_TRUE(app.MainFrame()->isVisible());
  EXPECT_EQ(app.Documents().size(), 1u);

  QWidget settings;  // stands for a camera's settings dialog, a window of its own
  settings.show();
  services.answer = kIdNo;
  bool timedOut = false;
  size_t documentsAtStart = 99;
  QTimer::singleShot(0, app.MainFrame(), [&] { app.MainFrame()->ExecuteCommand(ID_LANGUAGE_ENGLISH); });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timedOut = true;
    QCoreApplication::exit(3);
  });
  guard.start(static_cast<int>(qzt::kWaitBound.count()));
  // The new instance starts once this one's windows and documents are gone.
  services.onStart = [&] { documentsAtStart = app.Documents().size(); };
  QApplication::exec();
  EXPECT_FALSE(timedOut);  // the run ended by itself
  EXPECT_EQ(services.messages.size(), 2u);
  EXPECT_EQ(app.Restarts(), 1);
  ASSERT_EQ(services.started.size(), 1u);
  EXPECT_EQ(documentsAtStart, 0u);
  EXPECT_TRUE(LoadLanguageSetting());
  EXPECT_FALSE(app.MainFrame()->isVisible());
  EXPECT_FALSE(settings.isVisible());
}

#ifdef QZCAM_QUANTORA
// Without a display the program prints its usage when asked, and says there is
// no display otherwise, instead of Qt's abort.
TEST(QuantoraProgram, HelpAndNoDisplayAnswerWithoutAWindowSystem) {
  const std::string program = qz::testing::ShellQuote(QZCAM_QUANTORA);
  const std::string bare = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
  const qz::testing::ToolResult help = qz::testing::RunTool(bare + program + " --help 2>/dev/null");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: quantora", 0), 0u) << help.out;
  const qz::testing::ToolResult none = qz::testing::RunTool(bare + program + " 2>&1");
  EXPECT_EQ(none.exitCode, 2) << none.out;
  EXPECT_NE(none.out.find("quantora: no display"), std::string::npos) << none.out;
}
#endif

TEST_F(QuantoraAppTest, PictureOnTheCommandLineOpensInAView) {
  StoreLanguage(1);
  std::string path = home.File("shot.png");
  ASSERT_TRUE(qzt::PatternPicture(120, 90).save(QString::fromStdString(path)));
  CQuantoraApp app;
  std::string arg = path;
  char name[] = "quantora";
  char* argv[] = {name, arg.data(), nullptr};
  ASSERT_TRUE(app.InitInstance(2, argv));
  ASSERT_EQ(app.Documents().size(), 1u);
  EXPECT_NE(dynamic_cast<CQuantoraImageDoc*>(app.Documents()[0]), nullptr);
  CQuantoraView* view = app.MainFrame()->ActiveView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->ImageWidth(), 120);
  EXPECT_EQ(app.MainFrame()->PaneText(ID_PANE_IMAGE_SIZE), "120,90");
  EXPECT_EQ(app.MainFrame()->MdiArea()->subWindowList().front()->windowTitle(), "shot.png");
  // Closing the window drops the document.
  app.MainFrame()->MdiArea()->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(app.Documents().empty());
}

TEST_F(QuantoraAppTest, OpenCommandReportsAnUnreadablePictureOnce) {
  StoreLanguage(1);
  CQuantoraApp app;
  char name[] = "quantora";
  char* argv[] = {name, nullptr};
  ASSERT_TRUE(app.InitInstance(1, argv));
  services.openPath = home.File("missing.bmp");
  EXPECT_TRUE(app.MainFrame()->ExecuteCommand(ID_OPEN_FILE));
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "Open file failed!");
  services.openPath = home.File("notes.txt");
  EXPECT_TRUE(app.MainFrame()->ExecuteCommand(ID_FILE_OPEN));
  EXPECT_EQ(services.messages.size(), 2u);
  EXPECT_TRUE(app.Documents().empty());
}

// A record of a 100-pixel line, made by a context of its own.
void MakeLineRecord(CQuantoraProjectDoc* doc) {
  MeasureContext* ctx = nullptr;
  ASSERT_EQ(DrawGraphInit(&ctx), 0);
  CanvasAttribute canvas{0, 0, 200, 100, 200, 100};
  DrawGraphSetCanvasAttribute(ctx, canvas, 1.0, u"Pixel");
  PenAttribute attr{};
  attr.Color = 0x0000FF;
  attr.Width = 1;
  attr.Visible = 1;
  attr.ShowText = 1;
  DrawGraphCreatePen(ctx, PEN_TYPE_LINE, attr, nullptr);
  DrawGraphTriger(ctx, 10, 10, nullptr);
  DrawGraphUpdatePoint(ctx, 110, 10);
  DrawGraphTriger(ctx, 110, 10, nullptr);
  tMeasureOut* records = nullptr;
  int32_t count = 0;
  DrawGraphGetAllPensMeasureMessage(ctx, &records, &count);
  ASSERT_EQ(count, 1);
  doc->AddRecord(records[0]);
  DrawGraphUnInit(ctx);
}

TEST_F(QuantoraAppTest, ProjectOpenedAtStartShowsItsPensUnitAndZoom) {
  StoreLanguage(1);
  Slots().loadProjectFile = [](const std::string&, QImage* picture, CUnit* unit, int* zoom,
                               std::vector<tMeasureOut*>* records) {
    *picture = qzt::PatternPicture(200, 100);
    unit->mPixelsPerUnit = 4.0;
    unit->mUnit = "um";
    *zoom = 250;
    CQuantoraProjectDoc source;
    MakeLineRecord(&source);
    for (tMeasureOut* r : source.Records()) {
      auto* copy = new tMeasureOut(*r);
      copy->Lines = new MeasureResultLine[r->LineCount];
      std::memcpy(copy->Lines, r->Lines, sizeof(MeasureResultLine) * r->LineCount);
      copy->Points = new MeasurePoint[r->PointCount];
      std::memcpy(copy->Points, r->Points, sizeof(MeasurePoint) * r->PointCount);
      records->push_back(copy);
    }
    return true;
  };
  CQuantoraApp app;
  std::string arg = home.File("work.mea");
  char name[] = "quantora";
  char* argv[] = {name, arg.data(), nullptr};
  ASSERT_TRUE(app.InitInstance(2, argv));
  ASSERT_EQ(app.Documents().size(), 1u);
  auto* view = dynamic_cast<CQuantoraProjectView*>(app.MainFrame()->ActiveView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Zoom(), 250);
  EXPECT_EQ(view->Unit().mUnit, "um");
  tMeasureOut* records = nullptr;
  int32_t count = 0;
  DrawGraphGetAllPensMeasureMessage(view->Context(), &records, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(records[0].TypeName.TypeId, PEN_TYPE_LINE);
  EXPECT_TRUE(view->Ready());
}

TEST_F(QuantoraAppTest, ProjectThatCannotBeReadFails) {
  StoreLanguage(1);
  CQuantoraApp app;
  char name[] = "quantora";
  char* argv[] = {name, nullptr};
  ASSERT_TRUE(app.InitInstance(1, argv));
  EXPECT_EQ(app.OpenDocumentFile(home.File("work.mea")), nullptr);
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "Open file failed!");
}

// The environment a program started by this one would get: a child shell
// prints QZCAM_LANGUAGE as it finds it.
std::string LanguageAChildSees() {
  QProcess child;
  child.start("/bin/sh", {"-c", "printf %s \"${QZCAM_LANGUAGE-unset}\""});
  if (!child.waitForFinished(30000)) return "no child";
  return child.readAllStandardOutput().toStdString();
}

TEST_F(QuantoraAppTest, TheProgramsLanguageStaysOutOfTheEnvironmentOfProgramsItStarts) {
  struct Case {
    const char* system;  // QZCAM_LANGUAGE the program was started with; null: none
    uint32_t stored;     // the program's own setting: 1 English, 0 Chinese
  } cases[] = {{nullptr, 0}, {nullptr, 1}, {"en", 0}, {"zh", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system != nullptr ? c.system : "unset") + " / " + std::to_string(c.stored));
    qzt::ScopedEnv language("QZCAM_LANGUAGE", c.system != nullptr ? c.system : "");
    if (c.system == nullptr) unsetenv("QZCAM_LANGUAGE");
    const std::string before = c.system != nullptr ? c.system : "unset";
    ASSERT_EQ(LanguageAChildSees(), before);
    StoreLanguage(c.stored);
    {
      CQuantoraApp app;
      char name[] = "quantora";
      char* argv[] = {name, nullptr};
      ASSERT_TRUE(app.InitInstance(1, argv));
      // The program and its measurement library speak the stored language...
      EXPECT_EQ(app.English(), c.stored == 1);
      EXPECT_EQ(qz::strings::CurrentLanguage(),
                c.stored == 1 ? qz::strings::Language::English : qz::strings::Language::SimplifiedChinese);
      // ...and what it starts gets the environment it was given.
      EXPECT_EQ(LanguageAChildSees(), before);
      app.MainFrame()->ExecuteCommand(c.stored == 1 ? ID_LANGUAGE_CHINESE : ID_LANGUAGE_ENGLISH);
      EXPECT_EQ(app.Restarts(), 1);
      EXPECT_EQ(LanguageAChildSees(), before);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

// The looks a person can choose, each seen on a window: the style drawing it
// and the colours of its background and selection.
TEST_F(QuantoraAppTest, EachApplicationLookChangesTheStyleAndColoursShown) {
  StoreLanguage(1);
  const QString originalStyle = QApplication::style()->name();
  const QPalette originalPalette = QApplication::palette();
  {
    CQuantoraApp app;
    char name[] = "quantora";
    char* argv[] = {name, nullptr};
    ASSERT_TRUE(app.InitInstance(1, argv));
    int count = 0;
    const ApplicationLook* looks = Looks(&count);
    ASSERT_GT(count, 3);
    // Start from another style and palette, so each look must set both.
    QApplication::setStyle("Windows");
    QApplication::setPalette(QPalette(Qt::magenta));
    for (int i = 0; i < count; ++i) {
      const ApplicationLook& look = looks[i];
      SCOPED_TRACE(look.name);
      QApplication::setStyle(look.style == std::string("Fusion") ? "Windows" : "Fusion");
      QApplication::setPalette(QPalette(Qt::magenta));
      ASSERT_TRUE(app.MainFrame()->ExecuteCommand(look.id));
      EXPECT_EQ(QApplication::style()->name().toLower().toStdString(), QString(look.style).toLower().toStdString());
      const QPalette p = QApplication::palette();
      const QColor window = look.window != 0 ? QColor(QRgb(look.window)) : QApplication::style()->standardPalette().color(QPalette::Window);
      EXPECT_EQ(p.color(QPalette::Window).rgb() & 0xFFFFFF, window.rgb() & 0xFFFFFF);
      if (look.window != 0) {
        EXPECT_EQ(p.color(QPalette::Highlight).rgb() & 0xFFFFFF, look.highlight);
        EXPECT_EQ(p.color(QPalette::Button).rgb() & 0xFFFFFF, look.window);
        // Text stays readable on a dark look.
        const bool dark = window.lightness() < 128;
        EXPECT_EQ(p.color(QPalette::WindowText).lightness() >= 128, dark);
      }
      // What a person sees: a window's background in the look's colour.
      QWidget plain;
      plain.resize(40, 30);
      plain.setAutoFillBackground(true);
      const QImage seen = plain.grab().toImage();
      EXPECT_EQ(seen.pixel(20, 15) & 0xFFFFFF, window.rgb() & 0xFFFFFF);
    }
  }
  QApplication::setStyle(originalStyle);
  QApplication::setPalette(originalPalette);
}

}  // namespace
}  // namespace quantora
