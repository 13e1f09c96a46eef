// The measurement program's application: the language setting (stored value,
// system default, switching restarts), the templates chosen by extension, a
// picture and a project opened from the command line or the Open command, and a
// project opened in memory showing its pens.
#include "apps/measurement/quantora_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstring>

#include "apps/measurement/config.h"
#include "apps/measurement/language_setting.h"
#include "apps/measurement/main_frame.h"
#include "apps/measurement/quantora_commands.h"
#include "apps/measurement/quantora_doc.h"
#include "apps/measurement/quantora_image_view.h"
#include "apps/measurement/view_slots.h"
#include "measure/drawgraph.h"
#include "platform/registry/registry_store.h"
#include "tests/apps/measurement/quantora_test_support.h"

namespace quantora {
namespace {

class QuantoraAppTest : public testing::Test {
 protected:
  qzt::QuantoraHome home;
  qzt::ScriptedServices services;

  // TearDown puts back the two process-wide settings that tests change: the project loader slot
  // that one test replaces, and the string language that a test starting in Chinese switches.
  // Without this, they would carry into later tests.
  void TearDown() override {
    Slots().loadProjectFile = nullptr;
    qz::strings::SetLanguage(qz::strings::Language::English);
  }
  // A fatal assertion inside a helper only returns from the helper, so a failed save is recorded
  // but the calling test keeps running.
  static void StoreLanguage(uint32_t value) { ASSERT_TRUE(SaveLanguageSetting(value)); }
};

TEST_F(QuantoraAppTest, LanguageWithoutAStoredValueFollowsTheSystem) {
  // With no stored value, "zh" and "0" select Chinese, while "en", "1" and any other value, such
  // as "de", select English.
  struct Case {
    const char* system;
    bool english;
  } cases[] = {{"zh", false}, {"0", false}, {"en", true}, {"1", true}, {"de", true}};
  for (const Case& c : cases) {
    // The variable is set inside the loop body, so each case reads only its own value.
    qzt::ScopedEnv language("QZCAM_LANGUAGE", c.system);
    EXPECT_EQ(LoadLanguageSetting(), c.english) << c.system;
  }
}

TEST_F(QuantoraAppTest, StoredLanguageWins) {
  // The environment asks for Chinese, yet a stored 1 still reads back as English, so the stored
  // value takes precedence; storing 0 then reads back as Chinese.
  qzt::ScopedEnv language("QZCAM_LANGUAGE", "zh");
  StoreLanguage(1);
  EXPECT_TRUE(LoadLanguageSetting());
  StoreLanguage(0);
  EXPECT_FALSE(LoadLanguageSetting());
  // The saved value is read straight from the hive: a DWORD named Language under the user's
  // program key, holding the last value stored.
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
  // The doc string is split into fields, so field 3 of the fifth template is its file filter and
  // field 1 of the first is its name.
  ASSERT_EQ(Templates().size(), 6u);
  EXPECT_EQ(DocStringField(Templates()[4].docString, 3), "Project Files (*.mea)");
  EXPECT_EQ(DocStringField(Templates()[0].docString, 1), "Video");
}

// Starting with a stored 0 gives Chinese. Choosing the language already in use does nothing.
// Choosing English counts one restart, starts exactly one process at the program's own path, and
// stores English.
TEST_F(QuantoraAppTest, StartsInChineseAndSwitchingRestarts) {
  StoreLanguage(0);
  CQuantoraApp app;
  char name[] = "quantora";
  char* argv[] = {name, nullptr};
  ASSERT_TRUE(app.InitInstance(1, argv));
  EXPECT_FALSE(app.English());
  EXPECT_EQ(qz::strings::CurrentLanguage(), qz::strings::Language::SimplifiedChinese);
  EXPECT_TRUE(app.IsCommandChecked(ID_LANGUAGE_CHINESE));
  EXPECT_TRUE(app.Documents().empty());  // no file name: nothing opened
  app.MainFrame()->ExecuteCommand(ID_LANGUAGE_CHINESE);  // the language in use: nothing
  EXPECT_EQ(app.Restarts(), 0);
  app.MainFrame()->ExecuteCommand(ID_LANGUAGE_ENGLISH);
  EXPECT_EQ(app.Restarts(), 1);
  ASSERT_EQ(services.started.size(), 1u);
  EXPECT_EQ(services.started[0], QCoreApplication::applicationFilePath().toStdString());
  EXPECT_TRUE(LoadLanguageSetting());
}

TEST_F(QuantoraAppTest, PictureOnTheCommandLineOpensInAView) {
  StoreLanguage(1);
  std::string path = home.File("shot.png");
  ASSERT_TRUE(qzt::PatternPicture(120, 90).save(QString::fromStdString(path)));
  CQuantoraApp app;
  // argv needs writable char*, so the path is copied into a string whose buffer is passed as
  // argv[1].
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
  // The window title is the file name without its directory.
  EXPECT_EQ(app.MainFrame()->MdiArea()->subWindowList().front()->windowTitle(), "shot.png");
  // Closing the window drops the document.
  app.MainFrame()->MdiArea()->closeAllSubWindows();
  // The check relies on the deferred deletions being run first; only then is the closed window
  // gone and the document dropped.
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
  // Both open commands report the command as handled even when opening fails. Each failure adds
  // exactly one message, and no document is kept.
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
  // The line is drawn on a 200x100 canvas at scale 1.0 in pixels. Triggering at (10,10), moving to
  // (110,10) and triggering there completes a single 100-pixel line. Its record is handed to the
  // document before the context is released.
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
  // The loader stands in for reading the file. It fills the picture, a unit of 4 pixels per um and
  // a zoom of 250. It then copies each record of a temporary document.
  Slots().loadProjectFile = [](const std::string&, QImage* picture, CUnit* unit, int* zoom,
                               std::vector<tMeasureOut*>* records) {
    *picture = qzt::PatternPicture(200, 100);
    unit->mPixelsPerUnit = 4.0;
    unit->mUnit = "um";
    *zoom = 250;
    CQuantoraProjectDoc source;
    MakeLineRecord(&source);
    for (tMeasureOut* r : source.Records()) {
      // Copying the struct copies only the Lines and Points pointers. Fresh arrays are therefore
      // allocated and filled, so the records outlive the source document, which is destroyed when
      // the lambda returns.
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
  // Opening work.mea at start goes through the replaced loader. The view must then show its zoom,
  // its unit and the one line pen in its own context.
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

// No loader is installed here, and work.mea is never created, so opening it returns null and
// reports one failure message.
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

}  // namespace
}  // namespace quantora
