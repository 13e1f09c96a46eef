/*
 * The preview control of the area dialog: a subclassed window, falling back to CBaseButton, that
 * stretches a camera snapshot over its client area and draws a draggable selection with eight
 * handles. The selection is kept twice: in display pixels (m_ctl*) for drawing, hit testing and
 * dragging, and in image pixels (m_img*) as SetSelection last set it. After the first drag,
 * m_changed makes GetSelection derive image pixels from the display rectangle. Attach must come
 * after the camera, resolution and image size are set, since it measures the control, subclasses
 * it and takes the first snapshot. Every change a drag makes is reported to the parent with
 * kSelectionMoved.
 */
#include "ocx/dialogs/select_img_roi.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "camera/media_types.h"
#include "control/camera_control.h"
#include "platform/dialog/in_memory_dialog_host.h"
#include "platform/gdi/dc.h"

using namespace qz::dialog;

namespace {

// Frame formats that SetImage converts; any other media type is rejected.
constexpr uint32_t kMediaRgb8 = 0x02180014;
constexpr uint32_t kMediaRgba8 = 0x02200014;
constexpr uint32_t kMediaBgr8 = 0x02180015;
constexpr uint32_t kMediaBgra8 = 0x02200015;
constexpr uint32_t kMediaMono8 = 0x01080000;

// Fill colour of the eight handle squares.
constexpr COLORREF kHandleWhite = 0x00FFFFFF;

// The cursor of each hit region (index 0: none).
constexpr CursorShape kRegionCursor[10] = {CursorShape::Arrow,    CursorShape::SizeNWSE, CursorShape::SizeNESW,
                                           CursorShape::SizeNESW, CursorShape::SizeNWSE, CursorShape::SizeNS,
                                           CursorShape::SizeNS,   CursorShape::SizeWE,   CursorShape::SizeWE,
                                           CursorShape::SizeAll};

// A half-open test: a point on the right or bottom edge counts as outside.
bool Contains(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

// The client rectangle becomes the display area, and the selection starts out covering all of it
// because m_ctl* take the client edges before the hits are computed. Without a host this returns
// -1 and sets nothing.
int CSelectImgROI::Attach(Hwnd control) {
  DialogHost* host = HostOf(control);
  if (host == nullptr) return -1;
  Rect client{};
  host->GetClientRect(control, &client);
  m_display = client;
  m_displayWidth = client.Width();
  m_displayHeight = client.Height();
  m_ctlLeft = client.left;
  m_ctlTop = client.top;
  m_ctlRight = client.right;
  m_ctlBottom = client.bottom;
  ComputeHits();
  Subclass(control);
  Snapshot();
  return 0;
}

// Grabs one raw frame at m_resolution, processes it into a temporary buffer and copies that into
// the preview pixels. The raw frame is released whenever the grab returned a buffer, including
// when the frame is empty or processing fails.
void CSelectImgROI::Snapshot() {
  if (m_camera == nullptr) return;
  m_camera->CameraSetSnapshotResolution(&m_resolution);
  std::shared_ptr<CFrameBuffer> frame;
  FrameHead head{};
  uint8_t* raw = nullptr;
  if (m_camera->CameraSnapToBuffer(&frame, &head, &raw) != 0 || raw == nullptr) return;
  if (head.mWidth > 0 && head.mHeight > 0) {
    // Four bytes per pixel covers the widest format SetImage accepts; 1280 x 960 gives 4915200
    // bytes.
    const size_t capacity = static_cast<size_t>(head.mWidth) * static_cast<size_t>(head.mHeight) * 4;
    std::vector<uint8_t> processed(capacity);
    FrameHead out = head;
    if (m_camera->CameraProcessFrame(&out, raw, processed.data(), capacity) == 0) {
      // Only the first processed frame sizes the preview buffer; a later snapshot of another size
      // is cropped by SetImage, or leaves part of the preview unfilled.
      if (!m_hasPreview) MakePreview(out.mWidth, out.mHeight);
      SetImage(out, processed.data());
    }
  }
  m_camera->CameraReleaseRawFrame(frame.get());
}

// Repaint only invalidates the window; the new picture appears at the next WM_PAINT.
void CSelectImgROI::RefreshPicture() {
  Snapshot();
  Repaint();
}

// Negative sizes become 0, and the pixels start as 0 (black) until SetImage fills them.
void CSelectImgROI::MakePreview(int width, int height) {
  m_previewWidth = std::max(0, width);
  m_previewHeight = std::max(0, height);
  m_previewPixels.assign(static_cast<size_t>(m_previewWidth) * static_cast<size_t>(m_previewHeight), 0);
  m_hasPreview = true;
}

// Returns -1 for an unknown media type, null pixels or an empty frame, and 0 otherwise, including
// when there is no preview yet and nothing is written.
int CSelectImgROI::SetImage(const FrameHead& head, const uint8_t* pixels) {
  if (!m_hasPreview) return 0;
  int bytesPerPixel = 0;
  bool redFirst = false;
  switch (head.mMediaType) {
    case kMediaRgb8: bytesPerPixel = 3; redFirst = true; break;
    case kMediaRgba8: bytesPerPixel = 4; redFirst = true; break;
    case kMediaBgr8: bytesPerPixel = 3; break;
    case kMediaBgra8: bytesPerPixel = 4; break;
    case kMediaMono8: bytesPerPixel = 1; break;
    default: return -1;
  }
  if (pixels == nullptr || head.mWidth <= 0 || head.mHeight <= 0) return -1;
  // Rows are packed: a row of an odd width starts right after the previous one.
  const size_t stride = static_cast<size_t>(head.mWidth) * static_cast<size_t>(bytesPerPixel);
  // Only the overlap of frame and preview is written: a 1280-wide frame going into a 640-wide
  // preview copies the left 640 columns of each row.
  const int rows = std::min(head.mHeight, m_previewHeight);
  const int columns = std::min(head.mWidth, m_previewWidth);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
    uint32_t* out = m_previewPixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_previewWidth);
    for (int x = 0; x < columns; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * static_cast<size_t>(bytesPerPixel);
      uint8_t r, g, b;
      if (bytesPerPixel == 1) {
        r = g = b = p[0];
      } else if (redFirst) {
        r = p[0], g = p[1], b = p[2];
      } else {
        b = p[0], g = p[1], r = p[2];
      }
      // Packs each pixel as 0x00RRGGBB: r 0x12, g 0x34, b 0x56 gives 0x00123456.
      out[x] = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
    }
  }
  return 0;
}

// Builds the nine hit rectangles from the normalised selection: four corner squares of side 2 *
// kHandle, then the top, bottom, left and right edge strips, then the interior. HitRegion tests
// them in this order, so corners win over edges and edges win over the interior.
void CSelectImgROI::ComputeHits() {
  const int x1 = std::min(m_ctlLeft, m_ctlRight), x2 = std::max(m_ctlLeft, m_ctlRight);
  const int y1 = std::min(m_ctlTop, m_ctlBottom), y2 = std::max(m_ctlTop, m_ctlBottom);
  const int h = kHandle;
  m_hit[0] = {x1 - h, y1 - h, x1 + h, y1 + h};
  m_hit[1] = {x2 - h, y1 - h, x2 + h, y1 + h};
  m_hit[2] = {x1 - h, y2 - h, x1 + h, y2 + h};
  m_hit[3] = {x2 - h, y2 - h, x2 + h, y2 + h};
  m_hit[4] = {x1, y1 - h, x2, y1 + h};
  m_hit[5] = {x1, y2 - h, x2, y2 + h};
  m_hit[6] = {x1 - h, y1, x1 + h, y2};
  m_hit[7] = {x2 - h, y1, x2 + h, y2};
  m_hit[8] = {x1, y1, x2, y2};
}

// Returns i + 1 for the first hit rectangle containing the point, or 0 when none does; the number
// indexes kRegionCursor and picks the case in OnMouseMove's switch.
int CSelectImgROI::HitRegion(int x, int y) const {
  for (int i = 0; i < 9; ++i) {
    if (Contains(m_hit[i], x, y)) return i + 1;
  }
  return 0;
}

void CSelectImgROI::Repaint() {
  DialogHost* host = HostOf(m_hwnd);
  if (host != nullptr) host->InvalidateRect(m_hwnd, nullptr, false);
}

// Clamps every edge into the display, puts the edges in order, and returns early when nothing
// changed, so the parent gets kSelectionMoved only for a real change. Hit rectangles are not
// rebuilt here; button-up or the end of a drag does that.
void CSelectImgROI::MoveSelection(int left, int top, int right, int bottom) {
  left = std::clamp(left, m_display.left, m_display.right);
  right = std::clamp(right, m_display.left, m_display.right);
  top = std::clamp(top, m_display.top, m_display.bottom);
  bottom = std::clamp(bottom, m_display.top, m_display.bottom);
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (left == m_ctlLeft && top == m_ctlTop && right == m_ctlRight && bottom == m_ctlBottom) return;
  m_changed = 1;
  m_ctlLeft = left;
  m_ctlTop = top;
  m_ctlRight = right;
  m_ctlBottom = bottom;
  DialogHost* host = HostOf(m_hwnd);
  if (host != nullptr) {
    if (Hwnd parent = host->GetParent(m_hwnd)) host->SendMessage(parent, kSelectionMoved, 0, 1);
  }
  Repaint();
}

// Maps an inclusive image rectangle onto the display by scaling with size - 1, so the image's last
// pixel lands on the display's right edge. With display left 0, an image 1280 wide and a display
// 480 wide, left 639 gives 480 * 639 / 1279 = 239, and right 1278 adds 639 * 480 / 1279 = 239, so
// x2 is 478. Image sizes below 2 are refused because size - 1 would divide by zero.
void CSelectImgROI::SetSelection(int left, int top, int right, int bottom) {
  if (m_imageWidth <= 1 || m_imageHeight <= 1 || m_displayWidth == 0 || m_displayHeight == 0) return;
  const int64_t iw = m_imageWidth - 1;
  const int64_t ih = m_imageHeight - 1;
  const int x1 = m_display.left + static_cast<int>(int64_t{m_displayWidth} * left / iw);
  const int x2 = x1 + static_cast<int>(int64_t{right - left} * m_displayWidth / iw);
  const int y1 = m_display.top + static_cast<int>(int64_t{m_displayHeight} * top / ih);
  const int y2 = y1 + static_cast<int>(int64_t{bottom - top} * m_displayHeight / ih);
  auto inX = [&](int x) { return x >= m_display.left && x <= m_display.right; };
  auto inY = [&](int y) { return y >= m_display.top && y <= m_display.bottom; };
  // A rectangle that falls outside the display is ignored as a whole, and the previous selection
  // stays.
  if (!inX(x1) || !inX(x2) || !inY(y1) || !inY(y2)) return;
  m_ctlLeft = x1;
  m_ctlRight = x2;
  m_ctlTop = y1;
  m_ctlBottom = y2;
  // m_changed is left as it is: once the user has dragged, GetSelection reads back the display
  // rectangle just set, rounded again, instead of these exact values.
  m_imgLeft = left;
  m_imgTop = top;
  m_imgRight = right;
  m_imgBottom = bottom;
  ComputeHits();
  Repaint();
}

// Starts from the selection as GetSelection reports it. Left and Top move the rectangle and keep
// its size; Width and Height move only the right or bottom edge. Left 100 applied to 10..19 gives
// 100..109.
void CSelectImgROI::SetSelectionField(Field field, int value) {
  const ImageRect r = GetSelection();
  switch (field) {
    case Field::Left: SetSelection(value, r.top, value + (r.right - r.left), r.bottom); break;
    case Field::Top: SetSelection(r.left, value, r.right, value + (r.bottom - r.top)); break;
    case Field::Width: SetSelection(r.left, r.top, r.left + value - 1, r.bottom); break;
    case Field::Height: SetSelection(r.left, r.top, r.right, r.top + value - 1); break;
  }
}

// The inverse mapping of SetSelection. With display left 0, display 480 and image 1280, x 120 to
// 359 gives left 1279 * 120 / 480 = 319 and right 319 + 239 * 1279 / 480 = 955; a round trip can
// lose a pixel or two. A zero image or display size gives an empty rectangle.
ImageRect CSelectImgROI::GetSelection() const {
  if (m_imageWidth == 0 || m_imageHeight == 0 || m_displayWidth == 0 || m_displayHeight == 0) return {};
  // Before any drag, the exact image values stored by SetSelection are returned.
  if (m_changed == 0) return {m_imgLeft, m_imgTop, m_imgRight, m_imgBottom};
  const int xmin = std::min(m_ctlLeft, m_ctlRight), xmax = std::max(m_ctlLeft, m_ctlRight);
  const int ymin = std::min(m_ctlTop, m_ctlBottom), ymax = std::max(m_ctlTop, m_ctlBottom);
  const int64_t iw = m_imageWidth - 1;
  const int64_t ih = m_imageHeight - 1;
  ImageRect r;
  r.left = static_cast<int>(iw * (xmin - m_display.left) / m_displayWidth);
  r.right = r.left + static_cast<int>(int64_t{xmax - xmin} * iw / m_displayWidth);
  r.top = static_cast<int>(ih * (ymin - m_display.top) / m_displayHeight);
  r.bottom = r.top + static_cast<int>(int64_t{ymax - ymin} * ih / m_displayHeight);
  return r;
}

// Stretches the preview over the whole client area, then draws the selection as a 2-pixel outline
// with no fill, and eight 7 x 7 white squares at the corners and edge midpoints, each cut to the
// display.
void CSelectImgROI::Paint(Hwnd window) {
  DialogHost* host = HostOf(window);
  PAINTSTRUCT paint{};
  qz::gdi::Dc* dc = host->BeginPaint(window, &paint);
  if (dc == nullptr) return;
  if (m_hasPreview && m_previewWidth > 0 && m_previewHeight > 0) {
    // The row pitch is 4 bytes per preview pixel, matching the 32-bit words that SetImage writes.
    host->StretchPixels(dc, {0, 0, m_displayWidth, m_displayHeight}, m_previewPixels.data(), m_previewWidth,
                        m_previewHeight, m_previewWidth * 4);
  }
  // The selection stays inside the frame, its top-left edges at least a pixel in.
  const int x1 = std::clamp(std::min(m_ctlLeft, m_ctlRight), m_display.left + 1, m_display.right);
  const int x2 = std::clamp(std::max(m_ctlLeft, m_ctlRight), m_display.left + 1, m_display.right);
  const int y1 = std::clamp(std::min(m_ctlTop, m_ctlBottom), m_display.top + 1, m_display.bottom);
  const int y2 = std::clamp(std::max(m_ctlTop, m_ctlBottom), m_display.top + 1, m_display.bottom);
  {
    // The block limits the pen and the null brush to the outline, before the handles are filled.
    qz::gdi::ScopedPen pen(*dc, qz::gdi::SolidPen(2, m_selectionColor));
    qz::gdi::ScopedBrush brush(*dc, qz::gdi::NullBrush());
    dc->Rectangle(x1, y1, x2, y2);
  }
  const int mx = x1 + (x2 - x1) / 2;
  const int my = y1 + (y2 - y1) / 2;
  const qz::dialog::Point handles[8] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}, {mx, y1}, {mx, y2}, {x1, my}, {x2, my}};
  for (const auto& h : handles) {
    Rect r{std::max(h.x - 3, m_display.left), std::max(h.y - 3, m_display.top), std::min(h.x + 4, m_display.right),
           std::min(h.y + 4, m_display.bottom)};
    if (r.right > r.left && r.bottom > r.top) dc->FillRect(r, kHandleWhite);
  }
  host->EndPaint(window, &paint);
}

LRESULT CSelectImgROI::WindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_LBUTTONDOWN:
      // Button-down fixes which of the nine regions the drag moves; region 0, outside every hit
      // rectangle, leaves the drag with no effect.
      m_last = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_dragging = 1;
      m_region = HitRegion(m_last.x, m_last.y);
      break;
    case WM_LBUTTONUP:
      m_dragging = 0;
      // Puts the edges back in order and rebuilds the hit rectangles, which stayed as they were
      // during the drag.
      if (m_ctlRight < m_ctlLeft) std::swap(m_ctlLeft, m_ctlRight);
      if (m_ctlBottom < m_ctlTop) std::swap(m_ctlTop, m_ctlBottom);
      ComputeHits();
      break;
    case WM_DESTROY:
      // The preview pixels are freed along with the window; from then on SetImage and Paint see no
      // preview.
      m_previewPixels.clear();
      m_hasPreview = false;
      break;
    default:
      break;
  }
  return CBaseButton::WindowProc(window, message, wParam, lParam);
}

void CSelectImgROI::OnLButtonDown(WPARAM, int, int) {
  // Mouse capture keeps move messages arriving while the pointer is outside the control during a
  // drag.
  if (DialogHost* host = HostOf(m_hwnd)) host->SetCapture(m_hwnd);
}

void CSelectImgROI::OnLButtonUp(WPARAM, int, int) {
  if (DialogHost* host = HostOf(m_hwnd)) host->ReleaseCapture();
}

// While dragging, moves the grabbed edges to the pointer, or moves the whole rectangle by the
// pointer's step for the interior; otherwise it updates the cursor for the region under the
// pointer.
void CSelectImgROI::OnMouseMove(WPARAM keys, int x, int y) {
  if (m_dragging != 0 && m_region != 0) {
    // A move without the left button means the release was never seen, so the drag ends here and
    // the hits are rebuilt.
    if ((keys & MK_LBUTTON) == 0) {
      m_dragging = 0;
      ComputeHits();
      return;
    }
    int l = m_ctlLeft, t = m_ctlTop, r = m_ctlRight, b = m_ctlBottom;
    switch (m_region) {
      case 1: l = x; t = y; break;
      case 2: r = x; t = y; break;
      case 3: l = x; b = y; break;
      case 4: r = x; b = y; break;
      case 5: t = y; break;
      case 6: b = y; break;
      case 7: l = x; break;
      case 8: r = x; break;
      // Only the interior drag uses m_last, updated on every move so dx and dy are single steps.
      // MoveSelection clamps each edge on its own, so pushing against the border shrinks the
      // rectangle rather than stopping it.
      case 9: {
        const int dx = x - m_last.x;
        const int dy = y - m_last.y;
        l += dx, r += dx, t += dy, b += dy;
        m_last = {x, y};
        break;
      }
      default: break;
    }
    // An edge dragged across the opposite one becomes that side's edge: the grab
    // follows it, so the drag goes on instead of collapsing the rectangle.
    static constexpr int kMirrorX[10] = {0, 2, 1, 4, 3, 5, 6, 8, 7, 9};
    static constexpr int kMirrorY[10] = {0, 3, 4, 1, 2, 6, 5, 7, 8, 9};
    // Dragging the top-left corner (1) past the right edge gives r < l, so the grab becomes the
    // top-right corner (2); after MoveSelection swaps the edges, that corner is the one that
    // follows the pointer.
    if (r < l) m_region = kMirrorX[m_region];
    if (b < t) m_region = kMirrorY[m_region];
    MoveSelection(l, t, r, b);
    return;
  }
  const int region = HitRegion(x, y);
  const int cursor = static_cast<int>(kRegionCursor[region]);
  // The cursor is set only when the region's shape differs from the last one, which keeps ordinary
  // moves from calling the host.
  if (cursor != m_cursor) {
    m_cursor = cursor;
    if (DialogHost* host = HostOf(m_hwnd)) host->SetCursor(m_hwnd, kRegionCursor[region]);
  }
}
