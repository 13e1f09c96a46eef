#pragma once
// Puts the classes shared with the measurement program into the viewer: the
// device pane's body into the main frame's dock, the navigation and histogram
// pages behind the frame's hooks for the camera views, and the camera search,
// Windows, snapshot, record and jumbo-frame dialogs behind their commands, all
// with the viewer's resources, strings and settings. Called once after the
// application started. A run without a person (interactive false) leaves the
// jumbo-frame advice out, since nobody would close it.
#include <vector>

#include "apps/shared/shared_ui_host.h"
#include "platform/ui/doc_manager.h"

namespace qzcameraapp {

class CQZCameraAppApp;
class CDeviceView;

CDeviceView* InstallSharedClasses(CQZCameraAppApp& app, bool interactive);

// The cameras the documents hold open, each with the record the camera library
// gives for it and whether its view finds it lost.
std::vector<qz::app::OpenCamera> OpenCamerasOf(qz::ui::DocManager& docs);

}  // namespace qzcameraapp
