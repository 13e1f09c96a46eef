#pragma once
// Display: the presenter of one camera's window. It holds an off-screen 32-bit
// surface of the image size; each frame is copied in, the overlays are drawn
// over it through the surface's device context, and the shown part of the
// image is blitted into the window, letterboxed when the whole image is to be
// kept in view. A recursive lock guards every operation, so the copy and the
// present never interleave.
#include <memory>
#include <mutex>

#include "platform/ddraw/surface.h"
#include "platform/ddraw/target.h"
#include "platform/gdi/dc.h"

// The window a camera shows its images in.
using DisplayWindow = qz::ddraw::Target*;

class Display {
 public:
  Display();
  virtual ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Creates the presenter's device: 0, or -1 (traced). A second call does nothing.
  int Init();
  // Binds the window and makes an off-screen surface of width x height: 0 or -1.
  // A null window releases the surface and returns -1; the same window and size
  // return 0 at once.
  int SetWindow(DisplayWindow window, int width, int height);
  void SetKeepAspect(bool on);
  // Copies height rows of pitch bytes into the surface (never past the
  // surface's rows or row length): 0 or -1.
  int CopyToSurface(const uint8_t* pixels, int pitch);
  // Locks the surface, restoring it when it was lost: 0 or -1.
  int DirectXLockSurface(qz::ddraw::Surface* surface, uint8_t** bits, int* pitch);
  int GetSurfaceDC(qz::gdi::Dc** out);
  void ReleaseSurfaceDC(qz::gdi::Dc* dc);
  // Presents the shown part of the surface into the window: 0 or -1.
  int DisplayFrame();
  // Fills the surface with white: 0 or -1.
  int ClearSurface();
  // Where the image goes in the window (screen coordinates).
  qz::gdi::Rect GetDestRect();
  // The shown part of the image for a zoom in percent: 0, or -1 when the part
  // would be smaller than 32 pixels (nothing changes).
  int UpdateSourceRect(int zoom);

  // For the camera and the tests.
  qz::gdi::Rect DestRect() const;
  qz::gdi::Rect SourceRect() const;
  bool FitFlag() const;
  int DesktopBits() const { return m_Fmt; }
  int ImageWidth() const;
  int ImageHeight() const;

 private:
  void ReleaseSurface();
  void UpdateRects();

  mutable std::recursive_mutex mLock;
  int mImageWidth = 0;
  int mImageHeight = 0;
  int mSourceX = 0;
  int mSourceY = 0;
  int mZoom = 100;
  int mLastZoom = -1;
  int mSourceWidth = 0;
  int mSourceHeight = 0;
  qz::gdi::Rect mDestRect{};
  qz::gdi::Rect mSourceRect{};
  bool mFit = false;
  std::unique_ptr<qz::ddraw::DirectDraw> lpDD;
  std::unique_ptr<qz::ddraw::Surface> mOffscreen;
  int mMonitorFrequency = 0;
  int mLastPitch = 0;
  int m_Fmt = 32;  // the converted pixels are always 32-bit
  bool mKeepAspect = false;
  qz::gdi::Rect mPreviousDest{};
  DisplayWindow mWindow = nullptr;
};
