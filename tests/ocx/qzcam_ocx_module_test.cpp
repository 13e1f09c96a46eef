// The control module without a camera: its four exports, class factories and
// objects, the dispatch interface's answers to bad calls, self-registration with
// its failure codes, the property page and About dialog, and the helpers that
// size, name and convert images for the control's methods.
#include <gtest/gtest.h>
#include <limits.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "camera/media_types.h"
#include "ocx/about_dialog.h"
#include "ocx/camera_stack.h"
#include "ocx/qzcam_ctrl.h"
#include "ocx/qzcam_ocx_typelib.h"
#include "platform/com/activation.h"
#include "platform/com/guids.h"
#include "platform/com/registration.h"
#include "platform/gdi/recording_dc.h"
#include "platform/registry/registry_store.h"
#include "platform/strings/string_table.h"
#include "tests/fixtures/external_tool.h"
#include "tests/fixtures/scoped_temp_dir.h"

// The four exports are called directly here. The first test checks that the shared module exports
// nothing else.
extern "C" qz::com::HRESULT DllGetClassObject(const qz::com::CLSID&, const qz::com::IID&, void**);
extern "C" qz::com::HRESULT DllCanUnloadNow();
extern "C" qz::com::HRESULT DllRegisterServer();
extern "C" qz::com::HRESULT DllUnregisterServer();

namespace {

using namespace qz::com;

// EXPECT is used rather than ASSERT, so a failure still returns, with an empty pointer.
ComPtr<IDispatch> MakeControl() {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(DllGetClassObject(CLSID_QZCamCtrl, IID_IClassFactory, factory.Out()), S_OK);
  ComPtr<IDispatch> control;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, control.Out()), S_OK);
  return control;
}

// Dispatch takes its arguments last-first, so the list is reversed and callers can write it in
// declaration order. An index in argErr therefore counts from the last argument: the first of four
// is 3. A failing GetIDsOfNames is returned as it is, without calling Invoke.
HRESULT CallByName(IDispatch* d, const char16_t* name, std::vector<Variant> args, Variant* result,
                   uint32_t* argErr = nullptr) {
  DISPID id = DISPID_UNKNOWN;
  const char16_t* names[] = {name};
  if (const HRESULT hr = d->GetIDsOfNames(names, 1, &id); Failed(hr)) return hr;
  std::vector<Variant> reversed(args.rbegin(), args.rend());
  DispParams params{reversed.data(), static_cast<uint32_t>(reversed.size())};
  return d->Invoke(id, DISPATCH_METHOD, &params, result, argErr);
}

TEST(QZCamOcxModule, TheSharedModuleExportsExactlyItsFourEntryPoints) {
  // nm lists the defined dynamic symbols, awk keeps the third column (the name), and sort fixes
  // the order. Any extra export changes the output.
  const auto nm = qz::testing::RunTool("nm -D --defined-only " + qz::testing::ShellQuote(QZCAM_OCX_MODULE) +
                                       " | awk '{print $3}' | sort");
  ASSERT_EQ(nm.exitCode, 0);
  EXPECT_EQ(nm.out, "DllCanUnloadNow\nDllGetClassObject\nDllRegisterServer\nDllUnregisterServer\n");
}

TEST(QZCamOcxModule, FactoriesMakeTheirClassesAndNothingElse) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(DllGetClassObject(CLSID_QZCamCtrl, IID_IClassFactory, factory.Out()), S_OK);
  ComPtr<IDispatch> control;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, control.Out()), S_OK);
  // The control answers for its dispatch interface by either id, its window and its pages.
  ComPtr<IUnknown> same;
  EXPECT_EQ(control->QueryInterface(DIID__DQZCamOCX, same.Out()), S_OK);
  ComPtr<ISpecifyPropertyPages> pages;
  ASSERT_EQ(control->QueryInterface(IID_ISpecifyPropertyPages, pages.Out()), S_OK);
  CLSID page{};
  uint32_t count = 0;
  ASSERT_EQ(pages->GetPages(&page, 1, &count), S_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(page, CLSID_QZCamPropPage);
  // A null array is refused with E_POINTER even when its size is 0.
  EXPECT_EQ(pages->GetPages(nullptr, 0, nullptr), E_POINTER);
  ComPtr<IUnknown> none;
  // For an interface it does not have, QueryInterface nulls the output as well as returning
  // E_NOINTERFACE.
  EXPECT_EQ(control->QueryInterface(IID_IClassFactory, none.Out()), E_NOINTERFACE);
  EXPECT_FALSE(none);
  EXPECT_EQ(control->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  ComPtr<IUnknown> outer;
  ASSERT_EQ(control->QueryInterface(IID_IUnknown, outer.Out()), S_OK);
  ComPtr<IDispatch> aggregated;
  // Any non-null outer is refused. Here the control's own IUnknown stands in as one.
  EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IDispatch, aggregated.Out()), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, aggregated.Out()), E_NOINTERFACE);

  ComPtr<IClassFactory> pageFactory;
  ASSERT_EQ(DllGetClassObject(CLSID_QZCamPropPage, IID_IClassFactory, pageFactory.Out()), S_OK);
  ComPtr<IPropertyPage> propPage;
  ASSERT_EQ(pageFactory->CreateInstance(nullptr, IID_IPropertyPage, propPage.Out()), S_OK);
  PropPageInfo info;
  ASSERT_EQ(propPage->GetPageInfo(&info), S_OK);
  // A new page reports dialog 200, the title "General" and no changes (S_FALSE).
  EXPECT_EQ(info.dialogId, 200u);
  EXPECT_EQ(info.title, "General");
  EXPECT_EQ(propPage->IsPageDirty(), S_FALSE);

  ComPtr<IClassFactory> other;
  // The library id is not a class, so no factory is given for it. A null output is refused before
  // the class is checked.
  EXPECT_EQ(DllGetClassObject(LIBID_QZCamOCXLib, IID_IClassFactory, other.Out()), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(DllGetClassObject(CLSID_QZCamCtrl, IID_IClassFactory, nullptr), E_POINTER);
}

// S_OK requires no live object, no server lock and a camera stack that has not been started. This
// is asserted first, because a started stack keeps the module loaded.
TEST(QZCamOcxModule, TheModuleMayBeUnloadedOnlyWhenNothingOfItIsInUse) {
  ASSERT_FALSE(qzocx::CameraStackStarted()) << "nothing here starts the camera stack";
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  {
    ComPtr<IDispatch> control = MakeControl();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(DllGetClassObject(CLSID_QZCamCtrl, IID_IClassFactory, factory.Out()), S_OK);
  factory->LockServer(true);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  factory->LockServer(false);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// Each method has a fixed id: AboutBox is -552 and the other methods are 1 to 18, as in the table.
TEST(QZCamOcxModule, DispatchInterfaceDescribesItsNineteenMethods) {
  ComPtr<IDispatch> control = MakeControl();
  uint32_t count = 0;
  ASSERT_EQ(control->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  const TypeInfo* type = nullptr;
  ASSERT_EQ(control->GetTypeInfo(0, &type), S_OK);
  EXPECT_EQ(type, &qzocx::kDQZCamOCX);
  EXPECT_EQ(control->GetTypeInfo(1, &type), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(control->GetTypeInfo(0, nullptr), E_POINTER);
  EXPECT_EQ(qzocx::kDQZCamOCX.funcs.size(), 19u);
  EXPECT_TRUE(qzocx::kDQZCamOCXEvents.funcs.empty());
  EXPECT_TRUE(qzocx::kDQZCamOCXEvents.source);
  struct Expect {
    const char16_t* name;
    DISPID id;
  } expected[] = {{u"AboutBox", -552},          {u"CameraPlay", 1},           {u"CameraInit", 2},
                  {u"CameraPause", 3},          {u"CameraUnInit", 4},         {u"CameraSetImageFormat", 5},
                  {u"CameraShowConfigPage", 6}, {u"CameraHideConfigPage", 7}, {u"CameraInitEx2", 8},
                  {u"CameraSetTriggerMode", 9}, {u"CameraGetTriggerMode", 10}, {u"CameraGetImageSize", 11},
                  {u"CameraSaveBmp", 12},       {u"CameraSaveJpg", 13},       {u"CameraGetImage", 14},
                  {u"CameraDisplayImage", 15},  {u"CameraGetImageFormat", 16}, {u"CameraSoftTrigger", 17},
                  {u"CameraInitEx", 18}};
  for (const Expect& e : expected) {
    DISPID id = 0;
    const char16_t* names[] = {e.name};
    ASSERT_EQ(control->GetIDsOfNames(names, 1, &id), S_OK);
    EXPECT_EQ(id, e.id);
  }
  // Names match regardless of case. After the method name come its parameters, spelled as the type
  // library has them, which get the parameter ids 0, 1 and 3.
  const char16_t* withParams[] = {u"cameradisplayimage", u"bpp", u"BufferAddr", u"ImageWdith"};
  DISPID ids[4];
  ASSERT_EQ(control->GetIDsOfNames(withParams, 4, ids), S_OK);
  EXPECT_EQ(ids[0], 15);
  EXPECT_EQ(ids[1], 3);
  EXPECT_EQ(ids[2], 0);
  EXPECT_EQ(ids[3], 1);
}

// Every refusal comes before the method runs. result keeps its 7, and the camera stack is never
// started.
TEST(QZCamOcxModule, BadCallsGetTheirCodesAndRunNothing) {
  ComPtr<IDispatch> control = MakeControl();
  const char16_t* unknown[] = {u"CameraFly"};
  DISPID id = 0;
  EXPECT_EQ(control->GetIDsOfNames(unknown, 1, &id), DISP_E_UNKNOWNNAME);
  // An unknown name also sets the id to DISPID_UNKNOWN.
  EXPECT_EQ(id, DISPID_UNKNOWN);
  EXPECT_EQ(control->GetIDsOfNames(nullptr, 1, &id), E_POINTER);

  Variant result = Variant::I4(7);
  uint32_t argErr = 99;
  EXPECT_EQ(CallByName(control.Get(), u"CameraInit", {}, &result), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(CallByName(control.Get(), u"CameraPlay", {Variant::I4(1)}, &result), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(CallByName(control.Get(), u"CameraInit", {Variant::Str(u"0")}, &result, &argErr), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
  // The image address is a 64-bit integer: a 32-bit one is refused.
  argErr = 99;
  EXPECT_EQ(CallByName(control.Get(), u"CameraDisplayImage",
                       {Variant::I4(0x1000), Variant::I4(0), Variant::I4(0), Variant::I4(24)}, &result, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 3u);  // the first argument, counted from the last
  argErr = 99;
  // Its two outputs must be passed by reference; plain I4 values are a type mismatch.
  EXPECT_EQ(CallByName(control.Get(), u"CameraGetImageSize", {Variant::I4(0), Variant::I4(0)}, &result, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(CallByName(control.Get(), u"CameraInitEx2", {Variant::Str(u"name")}, &result), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(result.GetI4(), 7) << "no result for a refused call";

  DispParams empty{};
  // Id 99 is not a member. Reading method 1 as a property is refused too.
  EXPECT_EQ(control->Invoke(99, DISPATCH_METHOD, &empty, &result, nullptr), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(control->Invoke(1, DISPATCH_PROPERTYGET, &empty, &result, nullptr), DISP_E_MEMBERNOTFOUND);
  // A null parameter block is refused, as is a count of 1 with a null argument array.
  EXPECT_EQ(control->Invoke(1, DISPATCH_METHOD, nullptr, &result, nullptr), E_POINTER);
  DispParams counted{nullptr, 1};
  EXPECT_EQ(control->Invoke(2, DISPATCH_METHOD, &counted, &result, nullptr), E_POINTER);
  const DISPID named[] = {0};
  Variant one = Variant::I4(0);
  DispParams withNames{&one, 1, named, 1};
  // Named arguments are not supported at all.
  EXPECT_EQ(control->Invoke(2, DISPATCH_METHOD, &withNames, &result, nullptr), DISP_E_NONAMEDARGS);
  EXPECT_FALSE(qzocx::CameraStackStarted()) << "no refused call reached the camera stack";
}

// Without a camera, setting the format gives -6 and the other calls answer 0. The image address
// comes back as an empty VT_I8, and a null by-reference output is accepted. No file is saved: the
// result stays empty.
TEST(QZCamOcxModule, MethodsWithoutACameraAnswerAsTheControlDoes) {
  ComPtr<IDispatch> control = MakeControl();
  Variant result;
  int32_t w = -1, h = -1;
  ASSERT_EQ(CallByName(control.Get(), u"CameraSetImageFormat", {Variant::I4(0x02180015)}, &result), S_OK);
  EXPECT_EQ(result.GetI4(), -6);
  ASSERT_EQ(CallByName(control.Get(), u"CameraSetTriggerMode", {Variant::I4(1)}, &result), S_OK);
  EXPECT_EQ(result.GetI4(), 0);
  ASSERT_EQ(CallByName(control.Get(), u"CameraSoftTrigger", {}, &result), S_OK);
  EXPECT_EQ(result.GetI4(), 0);
  ASSERT_EQ(CallByName(control.Get(), u"CameraGetImageSize", {Variant::RefI4(&w), Variant::RefI4(&h)}, &result), S_OK);
  EXPECT_EQ(result.GetI4(), 0);
  EXPECT_EQ(w, -1) << "outputs untouched without a camera";
  ASSERT_EQ(CallByName(control.Get(), u"CameraGetImage", {Variant::RefI4(&w), Variant::RefI4(nullptr), Variant::I4(24)},
                       &result),
            S_OK);
  EXPECT_EQ(result.Type(), VT_I8);
  EXPECT_EQ(result.GetI8(), 0);
  // Before any image: nothing is shown.
  ASSERT_EQ(CallByName(control.Get(), u"CameraDisplayImage",
                       {Variant::I8(0), Variant::I4(0), Variant::I4(0), Variant::I4(24)}, &result),
            S_OK);
  EXPECT_EQ(result.GetI4(), 0);
  ASSERT_EQ(CallByName(control.Get(), u"CameraGetImageFormat", {}, &result), S_OK);
  EXPECT_EQ(result.GetI4(), 0);
  ASSERT_EQ(CallByName(control.Get(), u"CameraSaveBmp", {Variant::Str(u"/tmp/never")}, &result), S_OK);
  EXPECT_TRUE(result.IsEmpty());
  EXPECT_FALSE(std::filesystem::exists("/tmp/never.bmp"));
  ASSERT_EQ(CallByName(control.Get(), u"CameraPlay", {}, &result), S_OK);
  ASSERT_EQ(CallByName(control.Get(), u"CameraUnInit", {}, &result), S_OK);
  ASSERT_EQ(CallByName(control.Get(), u"CameraShowConfigPage", {}, &result), S_OK);
  EXPECT_FALSE(qzocx::CameraStackStarted());
}

TEST(QZCamOcxModule, AboutBoxShowsTheAboutDialogInTheInterfaceLanguageThroughThePresenter) {
  // They are static so the captureless lambda below can reach them.
  static qzocx::AboutDialogContent shown{};
  static int calls = 0;
  ComPtr<IDispatch> control = MakeControl();
  Variant result;
  // Headless: no dialog host shows it, and the call returns.
  EXPECT_EQ(qzocx::ShowAboutDialog(), -1);
  ASSERT_EQ(CallByName(control.Get(), u"AboutBox", {}, &result), S_OK);
  const auto previous = qzocx::SetAboutDialogPresenter([](const qzocx::AboutDialogContent& c) {
    shown = c;
    ++calls;
    return qzocx::IDOK;
  });
  ASSERT_NE(previous, nullptr) << "the module installs a presenter when it loads";
  const struct {
    qz::strings::Language language;
    const char* caption;
    const char* nameAndVersion;
    const char* ok;
  } cases[] = {
      {qz::strings::Language::English, "About QZCamOCX", "QZCamOCX Control, Version 1.0", "OK"},
      {qz::strings::Language::SimplifiedChinese, "关于 QZCamOCX", "QZCamOCX 控件，版本 1.0", "确定"},
  };
  // For each language the dialog (id 1) is shown once, with the caption, the text and the button
  // label from that language's strings. The language and the presenter are restored afterwards.
  for (const auto& c : cases) {
    qz::strings::SetLanguage(c.language);
    calls = 0;
    ASSERT_EQ(CallByName(control.Get(), u"AboutBox", {}, &result), S_OK);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(shown.dialogId, 1u);
    EXPECT_EQ(shown.caption, c.caption);
    EXPECT_EQ(shown.nameAndVersion, c.nameAndVersion);
    EXPECT_EQ(shown.okButton, c.ok);
  }
  qz::strings::ResetLanguage();
  qzocx::SetAboutDialogPresenter(previous);
}

// OnDraw makes a single FillRect over the given bounds, with colour 0xFFFFFF. A null DC is
// accepted.
TEST(QZCamOcxModule, DrawingFillsTheBoundsWhite) {
  CQZCamCtrl* control = nullptr;
  ASSERT_EQ(CQZCamCtrl::Create(reinterpret_cast<IUnknown**>(&control)), S_OK);
  qz::gdi::RecordingDc dc;
  control->OnDraw(&dc, qz::gdi::Rect{0, 0, 40, 30});
  ASSERT_EQ(dc.Calls().size(), 1u);
  EXPECT_EQ(dc.Calls()[0].op, qz::gdi::DcOp::FillRect);
  EXPECT_EQ(dc.Calls()[0].args, (std::vector<int>{0, 0, 40, 30, 0xFFFFFF}));
  control->OnDraw(nullptr, qz::gdi::Rect{0, 0, 40, 30});
  static_cast<IDispatch*>(control)->Release();
}

// ImageDepth gives 24, 32 or 8 bits for the packed 8-bit types and 0 for the generic grey and the
// 12-bit grey, so no target type is checked for those.
TEST(QZCamOcxHelpers, DepthsAndTheTypesAskedForByDepth) {
  struct Case {
    uint32_t type;
    int32_t bpp;
    int depth;         // of type
    uint32_t wanted;   // for bpp
  } cases[] = {
      {CAMERA_MEDIA_TYPE_BGR8, 32, 24, CAMERA_MEDIA_TYPE_BGRA8},
      {CAMERA_MEDIA_TYPE_BGRA8, 24, 32, CAMERA_MEDIA_TYPE_BGR8},
      {CAMERA_MEDIA_TYPE_RGB8, 32, 24, CAMERA_MEDIA_TYPE_RGBA8},
      {CAMERA_MEDIA_TYPE_RGBA8, 24, 32, CAMERA_MEDIA_TYPE_RGB8},
      {CAMERA_MEDIA_TYPE_RGB8, 16, 24, CAMERA_MEDIA_TYPE_RGBA8},  // any other depth means 32
      {CAMERA_MEDIA_TYPE_BGR8, 8, 24, CAMERA_MEDIA_TYPE_MONO8},
      // Grey widens to a real output type, not to a code with only its depth changed.
      {CAMERA_MEDIA_TYPE_MONO8, 24, 8, CAMERA_MEDIA_TYPE_BGR8},
      {CAMERA_MEDIA_TYPE_MONO8, 32, 8, CAMERA_MEDIA_TYPE_BGRA8},
      {CAMERA_MEDIA_TYPE_MONO, 24, 0, 0},
      {CAMERA_MEDIA_TYPE_MONO12, 24, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qzocx::ImageDepth(c.type), c.depth) << std::hex << c.type;
    if (c.depth != 0) {
      EXPECT_EQ(qzocx::MediaTypeForDepth(c.type, c.bpp), c.wanted) << std::hex << c.type << " " << c.bpp;
    }
  }
}

// 5472*3648*4 is 79847424. 40000*30000*4 is 4800000000, past 2^32. INT32_MAX squared times 4 is
// 2^64 - 2^34 + 4, so it still fits in 64 bits. Zero or negative sizes return false.
TEST(QZCamOcxHelpers, ImageSizesAreWorkedOutIn64BitsAndRefusedWhenTheyCannotBe) {
  uint64_t bytes = 0;
  ASSERT_TRUE(qzocx::ImageBytes(5472, 3648, 4, &bytes));
  EXPECT_EQ(bytes, 5472ull * 3648ull * 4ull);
  // 40000 x 30000 x 4 is past 32 bits and must not wrap.
  ASSERT_TRUE(qzocx::ImageBytes(40000, 30000, 4, &bytes));
  EXPECT_EQ(bytes, 4800000000ull);
  ASSERT_TRUE(qzocx::ImageBytes(INT32_MAX, INT32_MAX, 4, &bytes));
  EXPECT_EQ(bytes, 4ull * INT32_MAX * INT32_MAX);
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-1, 10}, {10, INT32_MIN}}) {
    EXPECT_FALSE(qzocx::ImageBytes(w, h, 4, &bytes)) << w << "x" << h;
  }
}

// 251 + ".bmp" is 255 bytes, exactly NAME_MAX, while 252 is too long. A 255-byte directory name
// fits and a 256-byte one does not. PATH_MAX - 5 + 4 + 1 is PATH_MAX. The empty path is refused.
TEST(QZCamOcxHelpers, SnapshotPathsThatDoNotFitAreRefusedNotCut) {
  const std::string name255(255, 'n');
  const std::string name251(251, 'n');
  struct Case {
    std::string path;
    bool fits;
  } cases[] = {
      {"/tmp/a", true},
      {"relative/a", true},
      {"", false},
      {"/tmp/" + name251, true},   // with ".bmp" exactly NAME_MAX
      {"/tmp/" + name251 + "x", false},
      {"/" + name255 + "/a", true},
      {"/" + name255 + "x/a", false},
      {std::string(PATH_MAX - 5, '/'), true},  // with ".bmp" and the terminator: PATH_MAX
      {std::string(PATH_MAX - 4, '/'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(qzocx::SnapshotPathFits(c.path), c.fits) << c.path.size();
}

class QZCamOcxRegistration : public testing::Test {
 protected:
  // Each test gets a fresh directory, and the registry setting points the registry file into it.
  // TearDown turns off write failures before clearing the setting and removing the directory.
  void SetUp() override {
    std::string name = qzt::TempPattern("qzocxreg");
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
    setenv(qz::registry::kRegistrySetting, (dir_ + "/registry").c_str(), 1);
  }
  void TearDown() override {
    qz::registry::FailNextRegistryWrites(0);
    unsetenv(qz::registry::kRegistrySetting);
    std::filesystem::remove_all(dir_);
  }
  // Joins the classes root key and the rest with a backslash.
  static std::string Classes(const std::string& rest) { return std::string(kClassesRoot) + "\\" + rest; }
  std::string dir_;
};

TEST_F(QZCamOcxRegistration, RegisteringWritesTheControlPageAndLibraryAndUnregisteringRemovesThem) {
  ASSERT_EQ(DllRegisterServer(), S_OK);
  qz::registry::Hive hive;
  ASSERT_EQ(qz::registry::ReadRegistry(&hive), qz::registry::ERROR_SUCCESS);
  const std::string ctrl = Classes("CLSID\\" + GuidToString(CLSID_QZCamCtrl));
  // The module's own path, found from the address of one of its exports, is what InprocServer32,
  // ToolboxBitmap32 and the type library entry must hold.
  const std::string self = ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
  ASSERT_FALSE(self.empty());
  struct Entry {
    std::string key, name, value;
  } entries[] = {
      {ctrl, "", "QZCamOCX Control"},
      {ctrl + "\\InprocServer32", "", self},
      {ctrl + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {ctrl + "\\ProgID", "", "QZCAMOCX.QZCamCtrl.1"},
      {ctrl + "\\MiscStatus\\1", "", "131473"},  // 0x20191
      {ctrl + "\\ToolboxBitmap32", "", self + ", 1"},
      {ctrl + "\\TypeLib", "", GuidToString(LIBID_QZCamOCXLib)},
      {ctrl + "\\Version", "", "1.0"},
      {Classes("QZCAMOCX.QZCamCtrl.1\\CLSID"), "", GuidToString(CLSID_QZCamCtrl)},
      {Classes("CLSID\\" + GuidToString(CLSID_QZCamPropPage)), "", "QZCamOCX Property Page"},
      {Classes("QZCAMOCX.QZCamPropPage.1\\CLSID"), "", GuidToString(CLSID_QZCamPropPage)},
      {Classes("TypeLib\\" + GuidToString(LIBID_QZCamOCXLib) + "\\1.0\\0\\linux64"), "", self},
      {Classes("Interface\\" + GuidToString(DIID__DQZCamOCX)), "", "_DQZCamOCX"},
      {Classes("Interface\\" + GuidToString(DIID__DQZCamOCXEvents) + "\\TypeLib"), "Version", "1.0"},
  };
  for (const Entry& e : entries) {
    std::string value;
    EXPECT_TRUE(hive.GetString(e.key, e.name, &value)) << e.key << " " << e.name;
    EXPECT_EQ(value, e.value) << e.key << " " << e.name;
  }
  EXPECT_TRUE(hive.KeyExists(ctrl + "\\Control"));
  CLSID found{};
  EXPECT_EQ(CLSIDFromProgID("QZCAMOCX.QZCamCtrl.1", &found), S_OK);
  EXPECT_EQ(found, CLSID_QZCamCtrl);

  // Unregistering empties every subkey under CLSID, TypeLib and Interface and removes the ProgID,
  // so the ProgID no longer resolves.
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  ASSERT_EQ(qz::registry::ReadRegistry(&hive), qz::registry::ERROR_SUCCESS);
  for (const char* gone : {"CLSID", "TypeLib", "Interface"}) {
    EXPECT_TRUE(hive.SubKeyNames(Classes(gone)).empty()) << gone;
  }
  EXPECT_FALSE(hive.KeyExists(Classes("QZCAMOCX.QZCamCtrl.1")));
  EXPECT_EQ(CLSIDFromProgID("QZCAMOCX.QZCamCtrl.1", &found), CO_E_CLASSSTRING);
  // Removing what is not there is no failure.
  EXPECT_EQ(DllUnregisterServer(), S_OK);
}

// FailNextRegistryWrites(1, n) lets n writes succeed and fails the next one. The type library's
// keys come first, then the control's, then the page's. The first failure gives SELFREG_E_TYPELIB,
// the two class steps give SELFREG_E_CLASS, and after three good writes the call succeeds.
// Unregistering cases register first.
TEST_F(QZCamOcxRegistration, FailuresGiveTheLibraryOrTheClassCode) {
  struct Case {
    bool registering;
    int passFirst;  // writes that succeed before one fails
    HRESULT expected;
  } cases[] = {
      {true, 0, SELFREG_E_TYPELIB},   // the type library's keys
      {true, 1, SELFREG_E_CLASS},     // the control's
      {true, 2, SELFREG_E_CLASS},     // the property page's
      {true, 3, S_OK},
      {false, 0, SELFREG_E_TYPELIB},
      {false, 1, SELFREG_E_CLASS},
      {false, 2, SELFREG_E_CLASS},
      {false, 3, S_OK},
  };
  for (const Case& c : cases) {
    if (!c.registering) {
      ASSERT_EQ(DllRegisterServer(), S_OK);
    }
    qz::registry::FailNextRegistryWrites(1, c.passFirst);
    EXPECT_EQ(c.registering ? DllRegisterServer() : DllUnregisterServer(), c.expected)
        << c.registering << " " << c.passFirst;
    qz::registry::FailNextRegistryWrites(0);
  }
  // A damaged registry file is refused, never overwritten.
  std::filesystem::create_directories(dir_);
  // The registry file is overwritten with plain text. Registration then stops at its first step,
  // the type library.
  FILE* f = std::fopen((dir_ + "/registry").c_str(), "w");
  std::fputs("not a registry\n", f);
  std::fclose(f);
  EXPECT_EQ(DllRegisterServer(), SELFREG_E_TYPELIB);
}

}  // namespace
