#include "control/display.h"

#include <algorithm>
#include <cstring>

#include "control/debug_trace.h"

using qz::ddraw::DD_OK;
using qz::ddraw::Failed;
using qz::ddraw::HRESULT;
using qz::gdi::Rect;

namespace {

void TraceFailure(const char* step, int line, HRESULT hr) {
  DebugTraceA("%s line:%d hr:%x\n", step, line, static_cast<unsigned>(hr));
}

}  // namespace

Display::Display() { DebugTraceA("m_Fmt: %d\n", m_Fmt); }

Display::~Display() { ReleaseSurface(); }

int Display::Init() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (lpDD) return 0;
  const HRESULT hr = qz::ddraw::DirectDraw::Create(&lpDD);
  if (Failed(hr)) {
    TraceFailure("Display::Init", __LINE__, hr);
    lpDD.reset();
    return -1;
  }
  DebugTraceA("lpDD:%x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(lpDD.get())));
  mMonitorFrequency = lpDD->MonitorFrequency();
  return 0;
}

void Display::ReleaseSurface() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  mOffscreen.reset();
  mWindow = nullptr;
}

int Display::SetWindow(DisplayWindow window, int width, int height) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (window == nullptr) {
    ReleaseSurface();
    return -1;
  }
  if (window == mWindow && mOffscreen && width == mImageWidth && height == mImageHeight) return 0;
  ReleaseSurface();
  if (!lpDD) return -1;
  std::unique_ptr<qz::ddraw::Surface> surface;
  const HRESULT hr = lpDD->CreateSurface(width, height, window, &surface);
  if (Failed(hr)) {
    TraceFailure("Display::SetWindow", __LINE__, hr);
    return -1;
  }
  mOffscreen = std::move(surface);
  mImageWidth = width;
  mImageHeight = height;
  mSourceX = mSourceY = 0;
  mZoom = 100;
  mLastZoom = -1;
  mSourceWidth = mSourceHeight = 0;
  mFit = false;
  mWindow = window;
  mPreviousDest = Rect{};
  UpdateRects();
  return 0;
}

void Display::SetKeepAspect(bool on) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  mKeepAspect = on;
  mLastZoom = -1;
  UpdateRects();
}

void Display::UpdateRects() {
  mDestRect = GetDestRect();
  UpdateSourceRect(mZoom);
}

Rect Display::GetDestRect() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (mWindow == nullptr) return Rect{};
  Rect client = mWindow->ClientRect();
  const int64_t w = mImageWidth, h = mImageHeight;
  const int64_t cw = client.Width(), ch = client.Height();
  // A window or image without area has nothing to fit: the client area as it is.
  if (!mKeepAspect || w <= 0 || h <= 0 || cw <= 0 || ch <= 0) return client;
  const int64_t e = cw * h / w;
  if (ch < e) {
    const int margin = static_cast<int>((cw - w * ch / h) / 2);
    client.left += margin;
    client.right -= margin;
  } else {
    const int margin = static_cast<int>((ch - e) / 2);
    client.top += margin;
    client.bottom -= margin;
  }
  return client;
}

int Display::UpdateSourceRect(int zoom) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  const int w = mImageWidth, h = mImageHeight;
  if (mKeepAspect) {
    mSourceX = mSourceY = 0;
    mSourceRect = Rect{0, 0, w, h};
    return 0;
  }
  if (zoom <= 0) return -1;  // no part of the image for a zoom of nothing
  int t = mSourceWidth, o = mSourceHeight;
  if (zoom == mLastZoom) {
    if (t <= 0 || o <= 0) {
      t = w - mSourceX;
      o = h - mSourceY;
    }
    mFit = false;
  } else {
    t = static_cast<int>(int64_t{mDestRect.Width()} * 100 / zoom);
    o = static_cast<int>(int64_t{mDestRect.Height()} * 100 / zoom);
    if (w - mSourceX < t || h - mSourceY < o) {
      if (t < w && o < h) {
        mSourceX = w - t;
        mSourceY = h - o;
        mFit = false;
      } else {
        // The image is smaller than the window in some direction: it is shown
        // at its own scale from the window's top-left corner, cut to the window
        // where it is larger, so its aspect ratio is kept.
        mSourceX = mSourceY = 0;
        t = std::min(t, w);
        o = std::min(o, h);
        mFit = true;
        mDestRect.right = mDestRect.left + static_cast<int>(int64_t{t} * zoom / 100);
        mDestRect.bottom = mDestRect.top + static_cast<int>(int64_t{o} * zoom / 100);
      }
    } else {
      if (t < 32 || o < 32) return -1;
      mFit = false;
    }
    mSourceWidth = t;
    mSourceHeight = o;
    mLastZoom = zoom;
  }
  mZoom = zoom;
  mSourceRect = Rect{mSourceX, mSourceY, mSourceX + t, mSourceY + o};
  return 0;
}

int Display::DirectXLockSurface(qz::ddraw::Surface* surface, uint8_t** bits, int* pitch) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (surface == nullptr) return -1;
  HRESULT hr = surface->Lock(qz::ddraw::DDLOCK_WAIT | qz::ddraw::DDLOCK_NOSYSLOCK, bits, pitch);
  if (hr == qz::ddraw::E_INVALIDARG) {
    hr = surface->Lock(qz::ddraw::DDLOCK_WAIT, bits, pitch);
    TraceFailure("Display::DirectXLockSurface", __LINE__, hr);
  }
  if (hr == qz::ddraw::DDERR_SURFACELOST) {
    if (Failed(surface->Restore())) return -1;
    hr = surface->Lock(qz::ddraw::DDLOCK_WAIT, bits, pitch);
  }
  return Failed(hr) ? -1 : 0;
}

int Display::CopyToSurface(const uint8_t* pixels, int pitch) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (!mOffscreen || pixels == nullptr || pitch <= 0) return -1;
  uint8_t* bits = nullptr;
  int surfacePitch = 0;
  if (DirectXLockSurface(mOffscreen.get(), &bits, &surfacePitch) != 0) return -1;
  const int rows = mOffscreen->Height();
  if (surfacePitch == pitch) {
    std::memcpy(bits, pixels, static_cast<size_t>(pitch) * static_cast<size_t>(rows));
  } else {
    const size_t row = static_cast<size_t>(std::min(pitch, surfacePitch));
    for (int y = 0; y < rows; ++y) {
      std::memcpy(bits + static_cast<size_t>(y) * surfacePitch, pixels + static_cast<size_t>(y) * pitch, row);
    }
  }
  mLastPitch = pitch;
  mOffscreen->Unlock();
  return 0;
}

int Display::GetSurfaceDC(qz::gdi::Dc** out) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (out == nullptr || !mOffscreen) return -1;
  *out = mOffscreen->GetDC();
  return *out != nullptr ? 0 : -1;
}

void Display::ReleaseSurfaceDC(qz::gdi::Dc* dc) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (mOffscreen) mOffscreen->ReleaseDC(dc);
}

int Display::ClearSurface() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  uint8_t* bits = nullptr;
  int pitch = 0;
  if (!mOffscreen || DirectXLockSurface(mOffscreen.get(), &bits, &pitch) != 0) return -1;
  std::memset(bits, 0xFF, static_cast<size_t>(pitch) * static_cast<size_t>(mOffscreen->Height()));
  mOffscreen->Unlock();
  return 0;
}

int Display::DisplayFrame() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (!lpDD || !mOffscreen || mWindow == nullptr) return -1;
  mDestRect = GetDestRect();
  // Work the shown part out anew when the image was fitted (the window may have
  // changed) and when the window changed size, so the image stays pixel for
  // pixel instead of being stretched over the new size.
  if (mFit || mDestRect.Width() != mPreviousDest.Width() || mDestRect.Height() != mPreviousDest.Height()) {
    mLastZoom = -1;
    UpdateSourceRect(mZoom);
  }
  if (mDestRect != mPreviousDest) {
    const bool resized = mDestRect.Width() != mPreviousDest.Width() || mDestRect.Height() != mPreviousDest.Height();
    mPreviousDest = mDestRect;
    if (resized) {
      // Erase the old margins by filling the whole window with white. (Clearing
      // the off-screen surface for this, as a blit of it would need, would
      // throw away the frame just copied in and show a white frame instead.)
      mWindow->ColorFill(mWindow->ClientRect(), 0x00FFFFFFu);
    }
  }
  HRESULT hr = mWindow->Blit(*mOffscreen, mSourceRect, mDestRect);
  if (!Failed(hr)) return 0;
  TraceFailure("Display::DisplayFrame", __LINE__, hr);
  if (hr == qz::ddraw::DDERR_INVALIDRECT || hr == qz::ddraw::DDERR_EXCEPTION) {
    DebugTraceA("blt to front surface err\n");
    return 0;
  }
  if (Failed(mWindow->Restore())) {
    DebugTraceA("IDirectDrawSurface2_Restore err\n");
    return -1;
  }
  // The retry's own result: a present that failed twice is reported, so the
  // camera builds a new presenter at the next frame.
  hr = mWindow->Blit(*mOffscreen, mSourceRect, mDestRect);
  return Failed(hr) ? -1 : 0;
}

Rect Display::DestRect() const {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mDestRect;
}

Rect Display::SourceRect() const {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mSourceRect;
}

bool Display::FitFlag() const {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mFit;
}

int Display::ImageWidth() const {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mImageWidth;
}

int Display::ImageHeight() const {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mImageHeight;
}
