#pragma once
// Puts the classes shared with the measurement program into the viewer: the
// device pane's body into the main frame's dock, the navigation and histogram
// pages behind the frame's hooks for the camera views, and the camera search,
// Windows, snapshot, record and jumbo-frame dialogs behind their commands, all
// with the viewer's resources, strings and settings. Called once after the
// application started. A run without a person (interactive false) leaves the
// jumbo-frame advice out, since nobody would close it.
namespace qzcameraapp {

class CQZCameraAppApp;
class CDeviceView;

CDeviceView* InstallSharedClasses(CQZCameraAppApp& app, bool interactive);

}  // namespace qzcameraapp
