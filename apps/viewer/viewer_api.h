#pragma once
// The camera SDK library as the viewer calls it: one table for the process, bound
// at start (the program loads libQZCameraDLL.so; tests bind the library linked
// into them). Read from any thread once bound.
#include "apps/shared/qz_camera_api.h"

namespace qzcameraapp {

const qz::app::QzCameraApi& Api();
// Binds through getProc; false (and *message) when an ordinal is missing.
bool BindApi(QZCameraGetProcFn getProc, std::string* message);
// Loads the library from the program's search path and binds it.
bool LoadApi(std::string* message);

}  // namespace qzcameraapp
