/*
 * Grows a pool slot's data buffer only when a larger size is asked for.
 */
#include "camera/frame_buffer.h"

#include <new>

bool CFrameBuffer::EnsureCapacity(size_t bytes) {
  if (bytes <= mCapacity) return true;
  // Nothrow allocation yields null on failure, so the old buffer and capacity stay.
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[bytes]);
  if (!grown) return false;
  mData = std::move(grown);
  mCapacity = bytes;
  return true;
}
