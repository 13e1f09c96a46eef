// A host activating the shared control module in its own process: found by ProgID
// in the registry stand-in, loaded once, called across the module boundary, and
// forgotten (never unmapped) when nothing of it is in use any more.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/com/activation.h"
#include "platform/com/dispatch.h"
#include "platform/com/guids.h"
#include "platform/registry/registry_store.h"
#include "tests/fixtures/scoped_temp_dir.h"

namespace {

using namespace qz::com;

TEST(InProcessActivation, TheModuleIsLoadedOnceCalledAndForgottenWhenUnused) {
  std::string name = qzt::TempPattern("qzactivation");
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  const std::string dir = name;
  setenv(qz::registry::kRegistrySetting, (dir + "/registry").c_str(), 1);

  ComPtr<IDispatch> control;
  EXPECT_EQ(CreateInstanceByName("QZCAMOCX.QZCamCtrl.1", IID_IDispatch, control.Out()), CO_E_CLASSSTRING);
  EXPECT_EQ(CoCreateInstance(CLSID_QZCamCtrl, nullptr, IID_IDispatch, control.Out()), REGDB_E_CLASSNOTREG);
  {
    void* module = dlopen(QZCAM_OCX_MODULE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(module, nullptr) << dlerror();
    auto registerServer = reinterpret_cast<DllRegisterServerFn>(dlsym(module, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
    dlclose(module);
  }

  ASSERT_EQ(CreateInstanceByName("QZCAMOCX.QZCamCtrl.1", IID_IDispatch, control.Out()), S_OK);
  EXPECT_EQ(LoadedModuleCount(), 1);
  // Calls cross into the module through its interfaces only.
  const TypeInfo* type = nullptr;
  ASSERT_EQ(control->GetTypeInfo(0, &type), S_OK);
  EXPECT_STREQ(type->name, "_DQZCamOCX");
  const char16_t* names[] = {u"CameraGetImageFormat"};
  DISPID id = 0;
  ASSERT_EQ(control->GetIDsOfNames(names, 1, &id), S_OK);
  DispParams none{};
  Variant result;
  ASSERT_EQ(control->Invoke(id, DISPATCH_METHOD, &none, &result, nullptr), S_OK);
  EXPECT_EQ(result.Type(), VT_I4);

  ComPtr<IDispatch> second;
  ASSERT_EQ(CreateInstanceByName(GuidToString(CLSID_QZCamCtrl), IID_IDispatch, second.Out()), S_OK);
  EXPECT_EQ(LoadedModuleCount(), 1) << "one load per module";
  EXPECT_EQ(CoFreeUnusedLibraries(), 0) << "objects of the module are alive";
  control.Reset();
  second.Reset();
  EXPECT_EQ(CoFreeUnusedLibraries(), 1);
  EXPECT_EQ(LoadedModuleCount(), 0);
  // Loaded again on the next use; what was mapped stayed mapped.
  ASSERT_EQ(CreateInstanceByName("QZCAMOCX.QZCamCtrl.1", IID_IDispatch, control.Out()), S_OK);
  EXPECT_EQ(control->GetTypeInfo(0, &type), S_OK);
  control.Reset();

  unsetenv(qz::registry::kRegistrySetting);
  std::filesystem::remove_all(dir);
}

}  // namespace
