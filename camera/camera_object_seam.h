#pragma once
// How the camera manager makes, starts and ends the per-camera object (the
// camera control) without depending on its class. The camera control derives
// from CameraObject and installs its maker once (for example from a static
// initialiser of its own translation unit); the manager calls the maker on
// every open by index or by friendly name.
//
// Life of one object, as the manager drives it:
//   1. obj = maker(manager)                 -- null means "could not create" (-1)
//   2. status = obj->Init(device)           -- runs under the camera-manager lock
//                                              for an open by index, without it for
//                                              an open by name
//   3. status 0, -58 (device parameters not written) or -51 (device parameters
//      missing): the manager keeps obj in its open-cameras list and hands it to
//      the caller; any other status: the manager deletes obj at once (no UnInit).
//   4. CameraDevUnInit(obj): the manager unlinks it, calls obj->UnInit(), then
//      deletes it. The destructor must also end the camera on its own (an object
//      whose Init failed is deleted without UnInit).
// The manager keeps no reference to the device after step 2: the object holds
// its own for as long as it stays attached.
#include <memory>

class CWQDevice;
class CDevKeepAliveObj;
class WQCameraMgr;

class CameraObject {
 public:
  virtual ~CameraObject() = default;
  // Attaches to the device and brings the camera up; 0, -58, -51 or a failure.
  virtual int Init(std::shared_ptr<CWQDevice> device) = 0;
  // Ends the camera: stream closed, device released. Called once, before delete.
  virtual void UnInit() = 0;
  // The side of this object that the keep-alive registry calls when its device
  // was lost (the object registers it with the manager itself); may be null.
  virtual CDevKeepAliveObj* KeepAlive() = 0;
};

// Creates one camera object for the given manager (which it keeps, to register
// with the keep-alive registry). Returns null on failure.
using CameraObjectMaker = std::unique_ptr<CameraObject> (*)(WQCameraMgr* manager);

// Installs the process-wide maker and returns the previous one (null when none).
// Safe to call from any thread; an open that already fetched the maker uses that one.
CameraObjectMaker SetCameraObjectMaker(CameraObjectMaker maker);
// The installed maker, or null while none is installed (opens then fail with -5).
CameraObjectMaker GetCameraObjectMaker();
