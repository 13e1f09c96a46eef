// The unit dialog: opening from a calibration line, the live pixels per unit,
// lengths refused with message 45 (0, negative, beyond any number, or over 0
// pixels), the PPU and pixel count kept at full precision behind their texts,
// add with the same-name question, delete of the selected rows, a list click,
// the combo's exact match, OK writing the settings and Cancel leaving them.
#include "apps/measurement/shell/unit_dlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <cstdlib>

#include "apps/measurement/config.h"
#include "tests/apps/measurement/quantora_test_support.h"

namespace quantora {
namespace {

class QuantoraUnitDlg : public testing::Test {
 protected:
  qzt::QuantoraHome home;
  qzt::ScriptedServices services;
  CConfig config;

  CUnit Saved(const char* name, double pixels, double length, const char* unit) {
    CUnit u(pixels, length, pixels / length);
    u.mName = name;
    u.mUnit = unit;
    return u;
  }
  void Type(CUnitDlg& dlg, const char* length) { dlg.LengthEdit()->setText(length); }
  bool Refused45() const {
    return !services.messages.empty() && services.messages.back().text == Text(IDS_LENGTH_NOT_POSITIVE) &&
           services.messages.back().caption == "Error" && services.messages.back().icon == MessageIcon::Error;
  }
};

TEST_F(QuantoraUnitDlg, OpensFromACalibrationLine) {
  CUnitDlg dlg(CUnit(250, 250, 1.0), &config);
  EXPECT_EQ(dlg.PixelCountLabel()->text(), "250.0000");
  EXPECT_EQ(dlg.LengthEdit()->text(), "250.0000");
  EXPECT_EQ(dlg.PpuLabel()->text(), "1.0000");
  EXPECT_EQ(dlg.UnitCombo()->currentText(), "Pixel");
  EXPECT_EQ(dlg.UnitCombo()->count(), 9);
  EXPECT_EQ(dlg.windowTitle(), "Unit");
}

// Each column title is shown whole and the list shows every column side by side,
// in both languages ("ixel per unit(PPU", "Pixel coun", "单位换..." were cut).
TEST_F(QuantoraUnitDlg, ColumnTitlesAreShownWhole) {
  for (const auto language : {qz::strings::Language::English, qz::strings::Language::SimplifiedChinese}) {
    qz::strings::SetLanguage(language);
    CUnitDlg dlg(CUnit(250, 250, 1.0), &config);
    dlg.show();
    QCoreApplication::processEvents();
    QTableWidget* list = dlg.List();
    int total = 0;
    for (int c = 0; c < list->columnCount(); ++c) {
      const QString title = list->horizontalHeaderItem(c)->text();
      SCOPED_TRACE(title.toStdString());
      EXPECT_GE(list->columnWidth(c), list->horizontalHeader()->sectionSizeHint(c));
      EXPECT_GT(list->columnWidth(c), list->horizontalHeader()->fontMetrics().horizontalAdvance(title));
      total += list->columnWidth(c);
    }
    EXPECT_LE(total, list->viewport()->width());
  }
  qz::strings::SetLanguage(qz::strings::Language::English);
}

TEST_F(QuantoraUnitDlg, TypedLengthGivesPpuAndOkWritesTheSettings) {
  std::string file = ConfigFilePath();
  CUnitDlg dlg(CUnit(250, 250, 1.0), &config);
  Type(dlg, "25");
  EXPECT_EQ(dlg.PpuLabel()->text(), "10.0000");
  dlg.UnitCombo()->setCurrentText("mm");
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Unit().mPixelCount, 250);
  EXPECT_EQ(dlg.Unit().mLength, 25);
  EXPECT_EQ(dlg.Unit().mPixelsPerUnit, 10);
  EXPECT_EQ(dlg.Unit().mUnit, "mm");
  EXPECT_EQ(config.mCurUnit, dlg.Unit());
  CConfig reread;
  reread.LoadFile(file);
  EXPECT_EQ(reread.mCurUnit, dlg.Unit());
}

TEST_F(QuantoraUnitDlg, LengthsThatAreRefused) {
  struct Case {
    const char* length;
    const char* ppuShown;  // nullptr: not checked
  } cases[] = {{"", nullptr}, {"0", nullptr}, {"-3", "-83.3333"}, {"abc", nullptr}};
  for (const Case& c : cases) {
    CUnitDlg dlg(CUnit(250, 250, 1.0), &config);
    Type(dlg, c.length);
    if (c.ppuShown != nullptr) {
      EXPECT_EQ(dlg.PpuLabel()->text(), c.ppuShown) << c.length;
    }
    services.messages.clear();
    dlg.OnAdd();
    EXPECT_TRUE(Refused45()) << c.length;
    EXPECT_EQ(dlg.List()->rowCount(), 0);
    services.messages.clear();
    dlg.accept();
    EXPECT_TRUE(Refused45()) << c.length;
    EXPECT_NE(dlg.result(), QDialog::Accepted);
  }
  // A length beyond the largest number, and a calibration line of 0 pixels, leave
  // no scale to measure with.
  struct Calibration {
    double pixels;
    const char* length;
  } noScale[] = {{100, "1e400"}, {0, "5"}};
  for (const Calibration& c : noScale) {
    CUnitDlg dlg(CUnit(c.pixels, c.pixels, 1.0), &config);
    Type(dlg, c.length);
    services.messages.clear();
    dlg.accept();
    EXPECT_TRUE(Refused45()) << c.pixels << " " << c.length;
    EXPECT_NE(dlg.result(), QDialog::Accepted);
  }
  EXPECT_EQ(config.mCurUnit, CUnit());
}

TEST_F(QuantoraUnitDlg, PpuAndPixelCountKeepTheirFullPrecision) {
  // The PPU field shows four decimals; the unit carries the quotient itself, so a
  // small PPU (many nm per pixel) is neither cut to 0.0003 nor refused as 0.
  struct Case {
    double pixels;
    const char* length;
    const char* unit;
    const char* ppuShown;
  } cases[] = {{100, "300000", "nm", "0.0003"},
               {100, "30000", "um", "0.0033"},
               {100, "3000000", "nm", "0.0000"},
               {100 / 0.7, "7", "mm", "20.4082"}};  // a line drawn at zoom 49
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const double ppu = c.pixels / std::strtod(c.length, nullptr);
    CUnitDlg dlg(CUnit(c.pixels, c.pixels, 1.0), &config);
    Type(dlg, c.length);
    dlg.UnitCombo()->setCurrentText(c.unit);
    EXPECT_EQ(dlg.PpuLabel()->text(), c.ppuShown);
    dlg.NameEdit()->setText(c.unit);
    services.messages.clear();
    dlg.OnAdd();
    EXPECT_TRUE(services.messages.empty());
    ASSERT_EQ(dlg.RowUnits().size(), 1u);
    EXPECT_EQ(dlg.RowUnits()[0].mPixelsPerUnit, ppu);
    EXPECT_EQ(dlg.RowUnits()[0].mPixelCount, c.pixels);
    EXPECT_EQ(dlg.List()->item(0, 1)->text(), c.ppuShown);
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Unit().mPixelsPerUnit, ppu);
    EXPECT_EQ(dlg.Unit().mPixelCount, c.pixels);
    EXPECT_EQ(dlg.Unit().mLength, std::strtod(c.length, nullptr));
    EXPECT_EQ(config.mCurUnit, dlg.Unit());
    // Picked from the list again (or opened on it), the unit comes back whole.
    CUnitDlg again(CUnit(), &config);
    again.OnListClick(0);
    again.accept();
    ASSERT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(again.Unit(), config.mUnits[0]);
    config.mUnits.clear();
  }
}

TEST_F(QuantoraUnitDlg, ClearedLengthShowsAVeryLargePpu) {
  CUnitDlg dlg(CUnit(1, 1, 1.0), &config);
  Type(dlg, "");
  EXPECT_GT(dlg.PpuLabel()->text().size(), 300);  // 1 / 2.2250738585072014e-308
  CUnitDlg large(CUnit(250, 250, 1.0), &config);
  Type(large, "");
  EXPECT_EQ(large.PpuLabel()->text(), "inf");  // beyond the largest double
}

TEST_F(QuantoraUnitDlg, AddAndTheSameNameQuestion) {
  config.mUnits = {Saved("ruler", 100, 10, "mm")};
  CUnitDlg dlg(CUnit(250, 250, 1.0), &config);
  ASSERT_EQ(dlg.List()->rowCount(), 1);
  EXPECT_EQ(dlg.List()->item(0, 1)->text(), "10.0000");
  EXPECT_EQ(dlg.List()->item(0, 2)->text(), "mm");
  dlg.NameEdit()->setText("RULER");
  Type(dlg, "50");
  services.answer = kIdNo;
  dlg.OnAdd();
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].text, "Has the same name unit set, is it covered?");
  EXPECT_EQ(services.messages[0].caption, "Unit setting");
  EXPECT_EQ(dlg.RowUnits()[0], config.mUnits[0]);
  EXPECT_FALSE(dlg.ListChanged());
  services.answer = kIdYes;
  dlg.OnAdd();
  ASSERT_EQ(dlg.List()->rowCount(), 1);
  EXPECT_EQ(dlg.RowUnits()[0].mPixelsPerUnit, 5);
  EXPECT_EQ(dlg.List()->item(0, 1)->text(), "5.0000");
  EXPECT_EQ(dlg.List()->item(0, 4)->text(), "50");
  dlg.NameEdit()->setText("second");
  dlg.OnAdd();
  EXPECT_EQ(dlg.List()->rowCount(), 2);
  EXPECT_TRUE(dlg.ListChanged());
  dlg.accept();
  ASSERT_EQ(config.mUnits.size(), 2u);
  EXPECT_EQ(config.mUnits[1].mName, "second");
}

TEST_F(QuantoraUnitDlg, DeleteRemovesExactlyTheSelectedRows) {
  config.mUnits = {Saved("a", 10, 1, "mm"), Saved("b", 20, 1, "mm"), Saved("c", 30, 1, "mm")};
  CUnitDlg dlg(CUnit(), &config);
  dlg.List()->clearSelection();
  dlg.List()->selectionModel()->select(dlg.List()->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
  dlg.List()->selectionModel()->select(dlg.List()->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
  dlg.OnDelete();
  ASSERT_EQ(dlg.RowUnits().size(), 1u);
  EXPECT_EQ(dlg.RowUnits()[0].mName, "b");
  EXPECT_TRUE(services.messages.empty());
  // Cancel leaves the settings' list as it was.
  dlg.reject();
  EXPECT_EQ(config.mUnits.size(), 3u);
}

TEST_F(QuantoraUnitDlg, ListClickShowsTheSavedUnitAndTheComboMatchesExactly) {
  config.mUnits = {Saved("metres", 500, 2, "m"), Saved("odd", 10, 1, "parsec")};
  CUnitDlg dlg(CUnit(250, 250, 1.0), &config);
  dlg.OnListClick(0);
  EXPECT_EQ(dlg.NameEdit()->text(), "metres");
  EXPECT_EQ(dlg.PixelCountLabel()->text(), "500.0000");
  EXPECT_EQ(dlg.LengthEdit()->text(), "2.0000");
  EXPECT_EQ(dlg.PpuLabel()->text(), "250.0000");
  EXPECT_EQ(dlg.UnitCombo()->currentText(), "m");
  dlg.OnListClick(1);  // a unit text not offered keeps the previous selection
  EXPECT_EQ(dlg.UnitCombo()->currentText(), "m");
}

TEST_F(QuantoraUnitDlg, OpeningSelectsTheRowWhoseNameBeginsWithTheUnitsName) {
  config.mUnits = {Saved("alpha", 10, 1, "mm"), Saved("Microscope 10x", 20, 1, "um")};
  CUnit current = Saved("micro", 20, 1, "um");
  CUnitDlg dlg(current, &config);
  auto rows = dlg.List()->selectionModel()->selectedRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].row(), 1);
}

TEST_F(QuantoraUnitDlg, ChineseCaption) {
  qz::strings::SetLanguage(qz::strings::Language::SimplifiedChinese);
  CUnitDlg dlg(CUnit(), &config);
  EXPECT_EQ(dlg.windowTitle().toStdString(), "单位设置");
  qz::strings::SetLanguage(qz::strings::Language::English);
}

}  // namespace
}  // namespace quantora
