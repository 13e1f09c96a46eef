// The message-table dialogs on the in-memory host: map dispatch, helpers, the
// notification timing the pages rely on, modal ends, the tab strip and the swatch.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "ocx/dialogs/base_button.h"
#include "ocx/dialogs/base_dialog.h"
#include "ocx/dialogs/base_page.h"
#include "ocx/dialogs/color_button.h"
#include "ocx/dialogs/open_file_dialog.h"
#include "ocx/dialogs/tab_ctl.h"
#include "platform/dialog/dialog_template.h"
#include "platform/dialog/in_memory_dialog_host.h"
#include "platform/gdi/recording_dc.h"

using namespace qz::dialog;

namespace {

// Resource ids under which the three templates below are registered; the tests pass the same ids
// to CreateDialogParam and DialogBoxParam to get those layouts.
constexpr int kTestDialog = 9001;
constexpr int kTestPage = 9002;
constexpr int kTabDialog = 9003;

// Layout of the test dialog: every control a test reaches by id through GetDlgItem. The Picture
// control 105 spans 120..160 by 100..120, so it is 40 x 20, which is why the swatch test indexes
// its pixels as y * 40 + x.
constexpr ControlSpec kTestControls[] = {
    {.id = 100, .kind = ControlKind::Edit, .rect = {10, 10, 80, 30}},
    {.id = 101, .kind = ControlKind::Trackbar, .rect = {90, 10, 200, 30}},
    {.id = 102, .kind = ControlKind::CheckBox, .rect = {10, 40, 100, 60}, .text = "Check"},
    {.id = 103, .kind = ControlKind::ComboBox, .rect = {10, 70, 100, 90}},
    {.id = 104, .kind = ControlKind::PushButton, .rect = {10, 100, 100, 120}, .text = "Go"},
    {.id = 105, .kind = ControlKind::Picture, .rect = {120, 100, 160, 120}},
    {.id = IDOK, .kind = ControlKind::DefPushButton, .rect = {200, 200, 260, 220}, .text = "OK"},
};
constexpr DialogTemplate kTestTemplate{.resourceId = kTestDialog,
                                       .title = "Test",
                                       .width = 300,
                                       .height = 240,
                                       .controls = kTestControls,
                                       .controlCount = std::size(kTestControls)};
// Registers the template under its resourceId, the id the fixture and the modal test create the
// dialog from.
QZ_REGISTER_DIALOG_TEMPLATE(kTestTemplate);

// A child template with no controls, used for every page; the tab strip later moves and sizes
// these pages.
constexpr DialogTemplate kPageTemplate{.resourceId = kTestPage, .width = 200, .height = 100, .child = true};
QZ_REGISTER_DIALOG_TEMPLATE(kPageTemplate);

// The one tab control spans 10..510 by 10..410, a 500 x 400 area from which the page-placement
// numbers in the strip test are derived.
constexpr ControlSpec kTabControls[] = {
    {.id = 1011, .kind = ControlKind::Tab, .rect = {10, 10, 510, 410}},
};
constexpr DialogTemplate kTabTemplate{.resourceId = kTabDialog,
                                      .width = 520,
                                      .height = 500,
                                      .controls = kTabControls,
                                      .controlCount = std::size(kTabControls)};
QZ_REGISTER_DIALOG_TEMPLATE(kTabTemplate);

// A dialog that writes down what reaches its handlers.
class RecordingDialog : public CBaseDialog {
 public:
  RecordingDialog() : CBaseDialog(nullptr, kTestDialog) {}
  // Handlers append here in the order they run, and the tests compare the whole sequence, so the
  // order of entries matters.
  std::vector<std::string> log;

  // Reads the edit's text at the moment EN_CHANGE arrives, so typing "17" logs "change 17" with
  // the text already in place.
  void OnEditChange() { log.push_back("change " + GetItemText(100)); }
  void OnEditLeave() { log.push_back("leave"); }
  void OnCheck() { log.push_back("check"); }
  void OnGo() { log.push_back("go"); }
  void OnCombo() { log.push_back("combo"); }
  // The low word of wParam is the scroll code and the high word the position, so "scroll 5 30"
  // means code 5 at position 30.
  void OnScroll(WPARAM wp, LPARAM) {
    log.push_back("scroll " + std::to_string(LOWORD(wp)) + " " + std::to_string(HIWORD(wp)));
  }
  void OnTimer(WPARAM id) { log.push_back("timer " + std::to_string(id)); }
  void OnAnyZero() { log.push_back("id0"); }
  // Reached through the WpLpResult entry below, whose return value becomes the message result:
  // SendMessage of WM_USER + 5 returns 77.
  int OnUserResult(WPARAM, LPARAM) { return 77; }

  // Dispatch asks the object for its table through this virtual, so each subclass that wants its
  // own entries overrides it to return its own static map.
  const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
  static const MessageMap* GetThisMessageMap() {
    // Command entries match a control id and, when one is given, a notification code, so id 100
    // routes EN_CHANGE and EN_KILLFOCUS to different handlers; End() closes the array.
    static const MessageMapEntry kEntries[] = {
        MessageMapEntry::Command<RecordingDialog, &RecordingDialog::OnEditChange>(100, EN_CHANGE),
        MessageMapEntry::Command<RecordingDialog, &RecordingDialog::OnEditLeave>(100, EN_KILLFOCUS),
        MessageMapEntry::Command<RecordingDialog, &RecordingDialog::OnCheck>(102),
        MessageMapEntry::Command<RecordingDialog, &RecordingDialog::OnCombo>(103, CBN_SELCHANGE),
        MessageMapEntry::Command<RecordingDialog, &RecordingDialog::OnGo>(104),
        MessageMapEntry::WpLp<RecordingDialog, &RecordingDialog::OnScroll>(WM_HSCROLL),
        MessageMapEntry::WpLpResult<RecordingDialog, &RecordingDialog::OnUserResult>(WM_USER + 5),
        MessageMapEntry::End(),
    };
    // Links this table to CBaseDialog's map as its base. RecordingDialog has no IDOK entry, yet OK
    // still ends the dialog in the tests below.
    static const MessageMap kMap{&CBaseDialog::GetThisMessageMap, kEntries};
    return &kMap;
  }
};

// A page whose timer entry continues into the page's base map, which has a second
// timer entry and a catch-all command entry.
class TimerBase : public CBasePage {
 public:
  TimerBase() : CBasePage(nullptr, 0, kTestPage) {}
  std::vector<std::string> log;
  void OnBaseTimer(WPARAM id) { log.push_back("base timer " + std::to_string(id)); }
  void OnAnyCommand() { log.push_back("any command"); }
  // TimerBase has no GetMessageMap override, so its table is reached only as the base of
  // TimerPage's table.
  static const MessageMap* GetThisMessageMap() {
    // The Continue entry runs its handler and lets the search go on. The Command entry with id 0
    // matches a command from any control, as the dispatch test checks with ids 0 and 1234.
    static const MessageMapEntry kEntries[] = {
        MessageMapEntry::Continue<TimerBase, &TimerBase::OnBaseTimer>(WM_TIMER),
        MessageMapEntry::Command<TimerBase, &TimerBase::OnAnyCommand>(0),
        MessageMapEntry::End(),
    };
    static const MessageMap kMap{&CBasePage::GetThisMessageMap, kEntries};
    return &kMap;
  }
};

class TimerPage : public TimerBase {
 public:
  void OnPageTimer(WPARAM id) { log.push_back("page timer " + std::to_string(id)); }
  void OnOddKind() { log.push_back("odd kind"); }
  const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
  static const MessageMap* GetThisMessageMap() {
    // Entries are tried in order: the entry with an unknown kind comes first and must be skipped
    // without running OnOddKind. The page timer entry, which comes next, runs before the base one.
    static const MessageMapEntry kEntries[] = {
        [] {
          auto e = MessageMapEntry::Command<TimerPage, &TimerPage::OnOddKind>(0);
          e.kind = 9;  // not a kind: passed over
          return e;
        }(),
        MessageMapEntry::Continue<TimerPage, &TimerPage::OnPageTimer>(WM_TIMER),
        MessageMapEntry::End(),
    };
    // The chain runs from TimerPage to TimerBase to CBasePage. A WM_TIMER therefore logs "page
    // timer" and then "base timer" before the search ends unhandled.
    static const MessageMap kMap{&TimerBase::GetThisMessageMap, kEntries};
    return &kMap;
  }
};

// Each test gets a fresh host and a RecordingDialog created modelessly from kTestDialog, so logs
// and control states never carry over between tests.
class DialogFrameworkTest : public ::testing::Test {
 protected:
  InMemoryDialogHost host;
  RecordingDialog dialog;
  Hwnd hwnd = nullptr;

  void SetUp() override {
    // A modeless dialog is created with CreateDialogParam and ended by destroying its window,
    // unlike the modal ones in ModalDialog below.
    dialog.m_modeless = 1;
    // The dialog object travels as the creation parameter. BaseDialogProc ties it to the new
    // window, which the m_hwnd check confirms.
    hwnd = host.CreateDialogParam(kTestDialog, nullptr, BaseDialogProc, reinterpret_cast<LPARAM>(&dialog));
    ASSERT_NE(hwnd, nullptr);
    ASSERT_EQ(dialog.m_hwnd, hwnd);
  }
  Hwnd Item(int id) { return host.GetDlgItem(hwnd, id); }
};

// TrimNumberText cuts the buffer in place after the leading number. A minus sign counts only in
// first place: "4-5" gives "4" and "--1" gives "-". A space ends the number, so "7 8" gives "7",
// and text with no number gives "".
TEST(TrimNumberText, KeepsTheLeadingNumber) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"12.5ms", "12.5"}, {"-3", "-3"}, {"4-5", "4"}, {"abc", ""}, {"", ""}, {"--1", "-"}, {"7 8", "7"}};
  for (const Case& c : cases) {
    char buffer[32];
    std::strcpy(buffer, c.in);
    EXPECT_STREQ(TrimNumberText(buffer), c.out) << c.in;
  }
  EXPECT_EQ(TrimNumberText(nullptr), nullptr);
}

// The integer reading stops at the decimal point ("12.5ms" gives 12) and saturates, so twenty
// nines give INT_MAX. The double reading of the same text gives 1e20.
TEST_F(DialogFrameworkTest, NumberHelpersReadTheLeadingNumber) {
  struct Case {
    const char* text;
    int asInt;
    double asDouble;
  } cases[] = {{"12.5ms", 12, 12.5},
               {"-3", -3, -3.0},
               {"abc", 0, 0.0},
               {"99999999999999999999", INT_MAX, 1e20},
               {"-99999999999999999999", INT_MIN, -1e20}};
  for (const Case& c : cases) {
    host.SetWindowText(Item(100), c.text);
    EXPECT_EQ(dialog.GetIntText(100), c.asInt) << c.text;
    EXPECT_DOUBLE_EQ(dialog.GetDoubleText(100), c.asDouble) << c.text;
  }
  // SetDoubleText writes four decimals, so 2.5 shows as "2.5000"; both setters return 0 on
  // success.
  EXPECT_EQ(dialog.SetDoubleText(100, 2.5), 0);
  EXPECT_EQ(host.GetWindowText(Item(100)), "2.5000");
  EXPECT_EQ(dialog.SetIntText(100, -42), 0);
  EXPECT_EQ(host.GetWindowText(Item(100)), "-42");
}

// Id 555 names no control: each helper answers -1. GetTrackbarValue still scales that -1 by 400 /
// 1000 from a minimum of 0, giving -0.4 rather than -1.
TEST_F(DialogFrameworkTest, MissingControlsAnswerMinusOne) {
  EXPECT_EQ(dialog.GetIntText(555), -1);
  EXPECT_EQ(dialog.GetDoubleText(555), -1.0);
  EXPECT_EQ(dialog.SetIntText(555, 1), -1);
  EXPECT_EQ(dialog.DisableItem(555), -1);
  EXPECT_EQ(dialog.SetCheck(555, 1), -1);
  EXPECT_EQ(dialog.GetTrackbarPos(555), -1);
  // Position -1 on 1000 steps from 0 to 400.
  EXPECT_DOUBLE_EQ(dialog.GetTrackbarValue(555, 1000, 0, 400), -0.4);
}

// Position 250 of 1000 steps mapped onto 0..400 gives 0 + 250 * 400 / 1000 = 100.
TEST_F(DialogFrameworkTest, TrackbarValueScalesThePosition) {
  host.SetTrackbarRange(Item(101), 0, 1000);
  host.SetTrackbarPos(Item(101), 250);
  EXPECT_DOUBLE_EQ(dialog.GetTrackbarValue(101, 1000, 0, 400), 100.0);
}

// Text set by code on the edit still raises EN_CHANGE. Checks, trackbar positions and combo
// selections set by code raise nothing, so only "change 5" is logged.
TEST_F(DialogFrameworkTest, CodeChangesNotifyOnlyForEditText) {
  host.SetWindowText(Item(100), "5");
  host.SetCheck(Item(102), BST_CHECKED);
  host.SetTrackbarPos(Item(101), 40);
  host.ComboAddString(Item(103), "a");
  host.ComboSetCurSel(Item(103), 0);
  EXPECT_EQ(dialog.log, std::vector<std::string>{"change 5"});
}

// Simulated input raises the notifications a user would cause. Clicking Go moves focus off the
// edit, so "leave" comes before "go". Each drag step logs code 5 at its position. The release logs
// code 4 at the last position, then code 8 with position 0.
TEST_F(DialogFrameworkTest, UserActionsNotifyLikeTheDesktop) {
  host.SetTrackbarRange(Item(101), 0, 100);
  host.ComboAddString(Item(103), "a");
  host.TypeText(Item(100), "17");
  host.Click(Item(104));
  host.DragTrackbar(Item(101), 30);
  host.DragTrackbar(Item(101), 35);
  host.ReleaseTrackbar(Item(101));
  host.SelectComboItem(Item(103), 0);
  host.Click(Item(102));
  EXPECT_EQ(host.GetCheck(Item(102)), BST_CHECKED);
  const std::vector<std::string> expected = {
      "change 17", "leave", "go", "scroll 5 30", "scroll 5 35", "scroll 4 35", "scroll 8 0", "combo", "check"};
  EXPECT_EQ(dialog.log, expected);
}

// The result entry's return value reaches the sender unchanged.
TEST_F(DialogFrameworkTest, ResultKindStoresTheMessageResult) {
  EXPECT_EQ(host.SendMessage(hwnd, WM_USER + 5, 0, 0), 77);
}

// Clicking OK on a modeless dialog destroys its window and clears m_hwnd, so the object no longer
// refers to a dead window.
TEST_F(DialogFrameworkTest, OkDestroysAModelessDialog) {
  host.Click(Item(IDOK));
  EXPECT_FALSE(host.IsWindow(hwnd));
  EXPECT_EQ(dialog.m_hwnd, nullptr);
}

TEST_F(DialogFrameworkTest, CloseBoxDestroysAModelessDialog) {
  host.CloseBox(hwnd);
  EXPECT_FALSE(host.IsWindow(hwnd));
  EXPECT_EQ(dialog.m_hwnd, nullptr);
}

// DispatchMessageMap returns -1 when only Continue entries ran and 0 when an entry handled the
// message. Direct dispatch and FireTimer each log one page and base timer pair.
TEST(MessageMapDispatch, ContinueKindRunsIntoBaseMapsAndIdZeroMatchesAll) {
  InMemoryDialogHost host;
  TimerPage page;
  page.m_modeless = 1;
  Hwnd hwnd = host.CreateDialogParam(kTestPage, nullptr, BaseDialogProc, reinterpret_cast<LPARAM>(&page));
  ASSERT_NE(hwnd, nullptr);
  // Starts timer 1 so that FireTimer, called further down, has a timer to fire.
  host.SetTimer(hwnd, 1, 1000);
  EXPECT_EQ(page.DispatchMessageMap(WM_TIMER, 1, 0), -1);  // both continue: not handled
  ASSERT_TRUE(host.FireTimer(hwnd, 1));
  // A command from any control (here 0 and 1234) reaches the id-0 entry; the entry of
  // an unknown kind before it is passed over.
  EXPECT_EQ(page.DispatchMessageMap(WM_COMMAND, MAKEWPARAM(0, 0), 0), 0);
  EXPECT_EQ(page.DispatchMessageMap(WM_COMMAND, MAKEWPARAM(1234, 0), 0), 0);
  const std::vector<std::string> expected = {"page timer 1", "base timer 1", "page timer 1", "base timer 1",
                                             "any command", "any command"};
  EXPECT_EQ(page.log, expected);
}

// A page adds WS_EX_CONTROLPARENT to whatever extended style is set on it, and the bit set here is
// kept alongside.
TEST(MessageMapDispatch, PageAddsControlParentToItsExtendedStyle) {
  InMemoryDialogHost host;
  TimerPage page;
  page.m_modeless = 1;
  Hwnd hwnd = host.CreateDialogParam(kTestPage, nullptr, BaseDialogProc, reinterpret_cast<LPARAM>(&page));
  host.SetExStyle(hwnd, 0x4);
  EXPECT_EQ(host.GetExStyle(hwnd), 0x4u | WS_EX_CONTROLPARENT);
}

// Modal ends: OK gives IDOK, the close box 0; Escape does nothing without an
// IDCANCEL entry and ends with IDCANCEL with one.
class CancelDialog : public RecordingDialog {
 public:
  // The IDCANCEL entry is what makes Escape end the dialog. This table's base is CBaseDialog's
  // map, not RecordingDialog's, so RecordingDialog's own entries are not reached through it.
  const MessageMap* GetMessageMap() const override {
    static const MessageMapEntry kEntries[] = {
        MessageMapEntry::Command<CBaseDialog, &CBaseDialog::OnCancel>(IDCANCEL),
        MessageMapEntry::End(),
    };
    static const MessageMap kMap{&CBaseDialog::GetThisMessageMap, kEntries};
    return &kMap;
  }
};

// Each case queues a script that the host runs inside the modal loop. DialogBoxParam returns the
// end code once the script ends the dialog.
TEST(ModalDialog, EndsByOkCloseBoxAndOnlyCancelWithAnEntry) {
  InMemoryDialogHost host;
  struct Case {
    bool withCancel;
    std::function<void(InMemoryDialogHost&, Hwnd)> user;
    intptr_t result;
  } cases[] = {
      {false, [](InMemoryDialogHost& h, Hwnd d) { h.Click(h.GetDlgItem(d, IDOK)); }, IDOK},
      {false, [](InMemoryDialogHost& h, Hwnd d) { h.PressEnter(d); }, IDOK},
      {false,
       [](InMemoryDialogHost& h, Hwnd d) {
         h.PressEscape(d);
         EXPECT_TRUE(h.IsWindow(d));  // still open
         EXPECT_TRUE(h.IsWindowVisible(d));
         h.CloseBox(d);
       },
       0},
      {true, [](InMemoryDialogHost& h, Hwnd d) { h.PressEscape(d); }, IDCANCEL},
  };
  // Both dialogs are built fresh for each case and only the selected one is run. After each run,
  // m_hwnd is cleared and no top-level window is left behind.
  for (auto& c : cases) {
    RecordingDialog plain;
    CancelDialog cancellable;
    CBaseDialog& dialog = c.withCancel ? static_cast<CBaseDialog&>(cancellable) : plain;
    dialog.m_modeless = 0;
    host.QueueModalScript(c.user);
    EXPECT_EQ(host.DialogBoxParam(kTestDialog, nullptr, BaseDialogProc, reinterpret_cast<LPARAM>(&dialog)), c.result);
    EXPECT_EQ(dialog.m_hwnd, nullptr);
    EXPECT_TRUE(host.TopLevelWindows().empty());
  }
}

// A page with a numbered title that counts how often the strip enters and leaves it.
class EmptyPage : public CBasePage {
 public:
  explicit EmptyPage(int n) : CBasePage(nullptr, 0, kTestPage), number(n) { m_pageTitle = "Page " + std::to_string(n); }
  int number;
  int entered = 0;
  int left = 0;
  void OnPageEnter() override { ++entered; }
  void OnPageLeave() override { ++left; }
};

// The tab control gets first look at owner-draw and notify messages. A return of 0 from it means
// it handled the message, and the dialog then answers 1. Every other message goes on to
// CBaseDialog.
class TabDialog : public CBaseDialog {
 public:
  TabDialog() : CBaseDialog(nullptr, kTabDialog) {}
  CTabCtl tabs;
  LRESULT WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DRAWITEM && tabs.DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) == 0) return 1;
    if (message == WM_NOTIFY &&
        tabs.OnNotify(static_cast<int>(wParam), reinterpret_cast<const NMHDR*>(lParam)) == 0)
      return 1;
    return CBaseDialog::WindowProc(window, message, wParam, lParam);
  }
};

// Runs with 8 and 9 pages.
class TabStripTest : public ::testing::TestWithParam<int> {};

TEST_P(TabStripTest, PagesSitRightOfTheStripAndSwitch) {
  const int pageCount = GetParam();
  InMemoryDialogHost host;
  TabDialog dialog;
  dialog.m_modeless = 1;
  Hwnd hwnd = host.CreateDialogParam(kTabDialog, nullptr, BaseDialogProc, reinterpret_cast<LPARAM>(&dialog));
  // Attach finds the tab control in the dialog; per the page-area comment below, the 100 is the
  // strip's width.
  ASSERT_EQ(dialog.tabs.Attach(hwnd, 100), 0);
  host.ShowWindow(hwnd, SW_SHOW);
  std::vector<std::unique_ptr<EmptyPage>> pages;
  for (int i = 0; i < pageCount; ++i) {
    pages.push_back(std::make_unique<EmptyPage>(i));
    pages.back()->m_modeless = 1;
    // Pages are created as children of the dialog, from the child template, before being handed to
    // the strip.
    ASSERT_NE(host.CreateDialogParam(kTestPage, hwnd, BaseDialogProc, reinterpret_cast<LPARAM>(pages.back().get())),
              nullptr);
    ASSERT_EQ(dialog.tabs.AddPage(pages.back().get()), 0);
  }
  // Page area: strip at (10, 10) of 500 x 400, 100 wide, 5 pixels margin.
  Rect pageRect{};
  host.GetWindowRect(pages[0]->m_hwnd, &pageRect);
  Point topLeft{pageRect.left, pageRect.top};
  host.ScreenToClient(hwnd, &topLeft);
  // Page left is 10 + 100 + 5 = 115 and top is 10 + 5 = 15. Width is 500 - 100 - 10 = 390, and
  // height is 400 - 10 = 390.
  EXPECT_EQ(topLeft, (Point{115, 15}));
  EXPECT_EQ(pageRect.Width(), 500 - 100 - 10);
  EXPECT_EQ(pageRect.Height(), 390);

  // A first page beyond the created ones shows the first page.
  dialog.tabs.m_current = 9;
  // ShowCurrentPage falls back to index 0 when m_current is past the pages. Only page 0 is shown,
  // and the strip holds one item per page.
  dialog.tabs.ShowCurrentPage();
  EXPECT_EQ(dialog.tabs.m_current, 0);
  EXPECT_EQ(host.TabGetItemCount(dialog.tabs.m_tabWindow), pageCount);
  for (int i = 0; i < pageCount; ++i) EXPECT_EQ(host.IsWindowVisible(pages[i]->m_hwnd), i == 0) << i;

  // Selecting a tab through the host sends the notification: the old page gets one OnPageLeave,
  // the new one one OnPageEnter, and only the new page stays visible.
  host.SelectTab(dialog.tabs.m_tabWindow, pageCount - 1);
  EXPECT_EQ(pages[0]->left, 1);
  EXPECT_EQ(pages[pageCount - 1]->entered, 1);
  for (int i = 0; i < pageCount; ++i) EXPECT_EQ(host.IsWindowVisible(pages[i]->m_hwnd), i == pageCount - 1) << i;

  // The selected tab is filled with the background colour, the others are not.
  host.Paint(dialog.tabs.m_tabWindow);
  const auto& pixels = host.Pixels(dialog.tabs.m_tabWindow);
  ASSERT_FALSE(pixels.empty());
  // The bitmap is 500 pixels wide. This reads x 2 at y (pageCount - 1) * 40 + 2, which is y 282
  // with 8 pages. Row 2 belongs to the first item, which is no longer selected.
  EXPECT_EQ(pixels[static_cast<size_t>((pageCount - 1) * 40 + 2) * 500 + 2], 0x00FFFFFFu);
  EXPECT_EQ(pixels[2 * 500 + 2], 0x00F0F0F0u);
  host.DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(EightAndNine, TabStripTest, ::testing::Values(8, 9));

// Each page's title is drawn inside its item of the strip: the selected page's
// larger bold title shrinks to fit (the longest titles of the settings dialog in
// the width it gives its strip), and a short title keeps its full size.
TEST(TabStrip, TheSelectedTitleFitsItsItem) {
  // Each case gives a title, whether it is drawn selected, and the font height and boldness
  // DrawItem must choose.
  struct Case {
    const char* title;
    UINT state;
    int height;  // of the font it is drawn with
    bool bold;
  };
  const Case cases[] = {
      {"Exposure control", 1, 17, true},  // at 20 it would run 22 pixels past the item
      {"Device information", 1, 15, true},
      {"Gamma", 1, 20, true},                 // fits as it is
      {"Device information", 0, 14, false},  // not selected: the others' size
      {"Output and trigger settings", 1, 11, false},  // 27 characters: plain, and smaller than the others
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + (c.state != 0 ? " selected" : ""));
    // DrawItem is called on a strip with no window: only the fields it reads are set by hand, and
    // the item's CtlID matches m_tabId.
    CTabCtl tabs;
    tabs.m_tabId = CTabCtl::kTabControlId;
    EmptyPage page(0);
    page.m_pageTitle = c.title;
    tabs.m_pages[0] = &page;
    tabs.m_pageCount = 1;
    qz::gdi::RecordingDc dc;  // every character half the font's height wide
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_TAB;
    item.CtlID = CTabCtl::kTabControlId;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = c.state;
    item.hDC = &dc;
    item.rcItem = Rect{0, 0, 150, 40};
    ASSERT_EQ(tabs.DrawItem(&item), 0);
    // The last TextOut recorded is taken as the title.
    const qz::gdi::DcCall* text = nullptr;
    for (const qz::gdi::DcCall& call : dc.Calls()) {
      if (call.op == qz::gdi::DcOp::TextOut) text = &call;
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->font.height, c.height);
    EXPECT_EQ(text->font.weight >= qz::gdi::FW_BOLD, c.bold);
    // The right edge is x plus the length times half the font height, with integer halving.
    // "Exposure control" at 17 is 16 * 8 = 128 pixels from x, which must stay within 150.
    const int right = text->args[0] + static_cast<int>(std::strlen(c.title)) * (text->font.height / 2);
    EXPECT_LE(right, 150);
    // The title must also sit fully inside the 40-pixel item height, top at or below 0 and bottom
    // at or above 40.
    EXPECT_GE(text->args[1], 0);
    EXPECT_LE(text->args[1] + text->font.height, 40);
  }
}

// A null window or page gives E_POINTER_CODE, and a dialog without a tab control gives
// E_UNEXPECTED_CODE. Up to 32 pages are accepted, even the same page again. The 33rd gives -1 and
// leaves the count at 32.
TEST(TabStrip, RefusesBadCallsAndTheThirtyThirdPage) {
  InMemoryDialogHost host;
  CTabCtl tabs;
  EXPECT_EQ(tabs.Attach(nullptr, 100), E_POINTER_CODE);
  RecordingDialog noTab;
  noTab.m_modeless = 1;
  Hwnd plain = host.CreateDialogParam(kTestDialog, nullptr, BaseDialogProc, reinterpret_cast<LPARAM>(&noTab));
  EXPECT_EQ(tabs.Attach(plain, 100), E_UNEXPECTED_CODE);
  EXPECT_EQ(tabs.AddPage(nullptr), E_POINTER_CODE);
  EmptyPage page(0);
  for (int i = 0; i < 32; ++i) ASSERT_EQ(tabs.AddPage(&page), 0);
  EXPECT_EQ(tabs.AddPage(&page), -1);
  EXPECT_EQ(tabs.m_pageCount, 32);
  // A notification with no header is not handled and answers -1.
  EXPECT_EQ(tabs.OnNotify(1012, nullptr), -1);
}

// Subclassing the static adds SS_NOTIFY so mouse input reaches it. COLORREF keeps red in its low
// byte, so 0x000000FF paints as kRed in the 0x00RRGGBB pixels read back.
TEST_F(DialogFrameworkTest, ColourSwatchShowsHoverPressedAndNormalLooks) {
  CColorButton swatch;
  Hwnd control = Item(105);  // 40 x 20
  ASSERT_EQ(swatch.Subclass(control), 0);
  EXPECT_NE(host.GetStyle(control) & SS_NOTIFY, 0u);
  swatch.SetColor(0x000000FF);
  auto pixel = [&](int x, int y) { return host.Pixels(control)[static_cast<size_t>(y) * 40 + static_cast<size_t>(x)]; };
  constexpr uint32_t kRed = 0x00FF0000;  // as 0x00RRGGBB
  constexpr uint32_t kFace = 0x00F0F0F0;

  host.Paint(control);
  EXPECT_EQ(pixel(0, 0), kRed);

  // Hover sets state 1, which leaves a one-pixel face-coloured ring with the colour from (2, 2)
  // inward.
  host.MouseMove(control, 5, 5);
  host.MouseHover(control, 5, 5);
  EXPECT_EQ(swatch.m_state, 1);
  host.Paint(control);
  EXPECT_EQ(pixel(1, 1), kFace);
  EXPECT_EQ(pixel(2, 2), kRed);

  // Pressing sets state 2: face at the edge, a second ring of another colour at (1, 1), and the
  // colour inside.
  host.MouseDown(control, 5, 5);
  EXPECT_EQ(swatch.m_state, 2);
  host.Paint(control);
  EXPECT_EQ(pixel(0, 0), kFace);
  EXPECT_EQ(pixel(1, 1), 0x00808080u);
  EXPECT_EQ(pixel(2, 2), kRed);

  // Releasing returns to state 0. A hover followed by leaving also ends at 0, so the swatch paints
  // solid red again.
  host.MouseUp(control, 5, 5);
  EXPECT_EQ(swatch.m_state, 0);
  host.MouseHover(control, 5, 5);
  host.MouseLeave(control);
  EXPECT_EQ(swatch.m_state, 0);
  host.Paint(control);
  EXPECT_EQ(pixel(0, 0), kRed);
}

// A cancelled colour answer makes PickColor return -1 and leaves the colour as it was; an answer
// returns 0 and writes it.
TEST_F(DialogFrameworkTest, PickColorAndFileChooserAnswerFromTheHost) {
  COLORREF colour = 0x123456;
  host.QueueColorAnswer(std::nullopt);
  EXPECT_EQ(dialog.PickColor(&colour), -1);
  EXPECT_EQ(colour, 0x123456u);
  host.QueueColorAnswer(0x00ABCDEF);
  EXPECT_EQ(dialog.PickColor(&colour), 0);
  EXPECT_EQ(colour, 0x00ABCDEFu);

  // The save chooser proposes its default name to the host. The 300-character folder plus "/x.bin"
  // gives 306 characters, kept in m_fileName, while m_fileTitle takes the part after the last
  // slash.
  OpenFileDialog save(OpenFileDialog::kSave, "Cam1_Cfg_B.bin", {{"Camera config files (*.*)", "*.bin"}});
  host.QueueFileAnswer(std::string(300, 'd') + "/x.bin");
  ASSERT_TRUE(save.Show(hwnd));
  EXPECT_FALSE(host.LastFileQuestion().open);
  EXPECT_EQ(host.LastFileQuestion().proposed, "Cam1_Cfg_B.bin");
  EXPECT_EQ(save.m_fileName.size(), 306u);  // kept whole
  EXPECT_EQ(save.m_fileTitle, "x.bin");
  OpenFileDialog open(OpenFileDialog::kOpen, nullptr, {});
  EXPECT_FALSE(open.Show(hwnd));  // nothing queued: cancelled
}

}  // namespace
