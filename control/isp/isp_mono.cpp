// CameraISP: grey conversions. Mono8 and Mono12 frames to every output, and Bayer
// frames of a camera whose sensor is monochrome (its samples are grey values, so there
// is no white balance, no matrix and no demosaicing).
#include <algorithm>

#include "control/isp/camera_isp.h"
#include "control/isp/isp_frame.h"
#include "control/isp/isp_kernels.h"

using namespace qz::isp;

namespace {

constexpr int kRowSlots = 4;

// 3 x 3 sharpening of one row from its neighbours; the outer columns keep their values.
template <typename T>
void SharpenRow(const T* up, const T* mid, const T* down, T* dst, int width, int32_t s, int32_t maxValue) {
  dst[0] = mid[0];
  dst[width - 1] = mid[width - 1];
  for (int x = 1; x < width - 1; ++x) {
    const int32_t sum = up[x - 1] + up[x] + up[x + 1] + mid[x - 1] + mid[x] + mid[x + 1] + down[x - 1] +
                        down[x] + down[x + 1];
    const int32_t v = mid[x];
    dst[x] = static_cast<T>(std::clamp(v + (v - sum / 9) * s / 100, 0, maxValue));
  }
}

// Rows are processed (repair, tone curve) one ahead of the row being written, so the
// sharpening of row y sees rows y-1..y+1. Rows sharpFirst..sharpLast are sharpened.
template <typename T, typename ProcessFn, typename WriteFn>
void RunRows(int width, int height, int sharpFirst, int sharpLast, int32_t s, int32_t maxValue, T* buffer,
             ProcessFn process, WriteFn write) {
  const size_t w = static_cast<size_t>(width);
  auto slot = [&](int y) { return buffer + static_cast<size_t>(y % kRowSlots) * w; };
  T* sharpened = buffer + kRowSlots * w;
  int next = 0;
  for (int y = 0; y < height; ++y) {
    for (; next <= std::min(y + 1, height - 1); ++next) process(next, slot(next));
    const T* row = slot(y);
    if (y >= sharpFirst && y <= sharpLast && width >= 3) {
      SharpenRow(slot(y - 1), row, slot(y + 1), sharpened, width, s, maxValue);
      row = sharpened;
    }
    write(y, row);
  }
}

template <typename T>
T* GrowBuffer(std::vector<uint8_t>& buffer, size_t elements) {
  const size_t bytes = elements * sizeof(T);
  if (buffer.size() < bytes) buffer.resize(bytes);
  return reinterpret_cast<T*>(buffer.data());
}

}  // namespace

void CameraISP::ConvertMono(const FrameHead& inHead, uint8_t* inData, const FrameHead& outHead, uint8_t* outData,
                            bool twelveBit) {
  const OutputFormat fmt = ParseOutputFormat(outHead.mMediaType);
  const FrameSetup f = MakeFrameSetup(false, fmt.mBytesPerPixel, 100, 100, 100);
  const int width = inHead.mWidth, height = inHead.mHeight;
  const size_t w = static_cast<size_t>(width);
  const int32_t maxValue = twelveBit ? 4095 : 255;
  const bool repair = mActive.mDeadPixel == 1;
  const int d = f.mMonoSensor ? 1 : 2;  // neighbour distance of the hot-pixel rule

  // Tone curve before sharpening; contrast and the output scale after it, as one map.
  const uint16_t* curve12 = f.mLutOn ? mLookups.mLut12[0] : Identity().mLut12;
  const uint8_t* curve8 = f.mLutOn ? mLookups.mLut8[0] : Identity().mLut8;
  const int32_t pivot = twelveBit ? f.mMeanG * 16 : f.mMeanG;  // the mean on the samples' own scale
  const int32_t contrastMax = twelveBit || fmt.mBytesPerPixel == 2 ? 4095 : 255;
  const int shift = twelveBit && fmt.mBytesPerPixel != 2 ? 4 : 0;
  uint16_t* buffer = GrowBuffer<uint16_t>(mLineBuffer, (kRowSlots + 1) * w + 4096 + w);
  uint16_t* outMap = buffer + (kRowSlots + 1) * w;
  uint16_t* outRow = outMap + 4096;
  for (int32_t v = 0; v <= maxValue; ++v) {
    const int32_t c = f.mContrast != 50 ? ClampedContrast(v, pivot, f.mContrast, contrastMax) : v;
    outMap[v] = static_cast<uint16_t>(c >> shift);
  }

  const PackGreyFn<uint16_t> pack = SelectGreyPacker16(fmt.mBytesPerPixel, mActive.mMirror == 1);
  const size_t stride = w * static_cast<size_t>(fmt.mBytesPerPixel);
  const bool flip = mActive.mFlip == 1;
  auto process = [&](int y, uint16_t* dst) {
    const bool repairRow = repair && y >= d && y < height - d && width > 2 * d;
    if (twelveBit) {
      uint16_t* row = reinterpret_cast<uint16_t*>(inData) + y * w;
      if (repairRow) RepairHotRow(row, row - d * w, row + d * w, d, width - d, d);
      for (int x = 0; x < width; ++x) dst[x] = curve12[std::min<uint16_t>(row[x], 4095)];
    } else {
      uint8_t* row = inData + y * w;
      if (repairRow) RepairHotRow(row, row - d * w, row + d * w, d, width - d, d);
      for (int x = 0; x < width; ++x) dst[x] = curve8[row[x]];
    }
  };
  auto writeMonoRow = [&](int y, const uint16_t* row) {
    for (int x = 0; x < width; ++x) outRow[x] = outMap[row[x]];
    const int oy = flip ? height - 1 - y : y;
    pack(outRow, width, outData + static_cast<size_t>(oy) * stride);
  };
  const int sharpFirst = f.mSharpOn ? 1 : height;
  RunRows<uint16_t>(width, height, sharpFirst, height - 2, f.mSharp, maxValue, buffer, process, writeMonoRow);
}

void CameraISP::ConvertBayerToColorMonoSensor(const FrameHead& inHead, uint8_t* inData, const FrameHead& outHead,
                                              uint8_t* outData, const FrameSetup& f, bool twelveBit) {
  const OutputFormat fmt = ParseOutputFormat(outHead.mMediaType);
  const int width = inHead.mWidth, height = inHead.mHeight;
  const size_t w = static_cast<size_t>(width);
  const bool repair = mActive.mDeadPixel == 1;
  const IdentityLookups& id = Identity();
  // Tables by site: even rows G, R; odd rows B, G (tone curve, then contrast).
  const uint8_t* lut8[3];
  const uint8_t* lut12[3];
  for (int ch = 0; ch < 3; ++ch) {
    lut8[ch] = f.mLutOn ? mLookups.mLut8[ch] : id.mLut8;
    lut12[ch] = f.mLutOn ? mLookups.mLut12To8[ch] : id.mLut12To8;
  }
  uint8_t* buffer = GrowBuffer<uint8_t>(mLineBuffer, (kRowSlots + 2) * w + 3 * 256);
  uint8_t* outRow = buffer + (kRowSlots + 1) * w;
  uint8_t* contrastMap = outRow + w;  // G, R, B
  const int32_t means[3] = {f.mMeanG, f.mMeanR, f.mMeanB};
  for (int site = 0; site < 3; ++site) {
    for (int v = 0; v < 256; ++v) {
      contrastMap[site * 256 + v] =
          static_cast<uint8_t>(f.mContrast != 50 ? ClampedContrast(v, means[site], f.mContrast, 255) : v);
    }
  }
  enum { kR = 0, kG = 1, kB = 2 };
  const PackGreyFn<uint8_t> pack = SelectGreyPacker8(fmt.mBytesPerPixel, mActive.mMirror == 1);
  const size_t stride = w * static_cast<size_t>(fmt.mBytesPerPixel);
  const bool flip = mActive.mFlip == 1;

  auto process = [&](int y, uint8_t* dst) {
    // Quartets of the first and last quartet row and column are not repaired.
    const bool repairRow = repair && y >= 2 && y < height - 2 && width >= 6;
    const int c0 = (y & 1) ? kB : kG, c1 = (y & 1) ? kG : kR;
    if (twelveBit) {
      uint16_t* row = reinterpret_cast<uint16_t*>(inData) + y * w;
      if (repairRow) RepairHotRow(row, row - w, row + w, 2, width - 2, 1);
      const uint8_t *t0 = lut12[c0], *t1 = lut12[c1];
      for (int x = 0; x < width; x += 2) {
        dst[x] = t0[std::min<uint16_t>(row[x], 4095)];
        dst[x + 1] = t1[std::min<uint16_t>(row[x + 1], 4095)];
      }
    } else {
      uint8_t* row = inData + y * w;
      if (repairRow) RepairHotRow(row, row - w, row + w, 2, width - 2, 1);
      const uint8_t *t0 = lut8[c0], *t1 = lut8[c1];
      for (int x = 0; x < width; x += 2) {
        dst[x] = t0[row[x]];
        dst[x + 1] = t1[row[x + 1]];
      }
    }
  };
  auto write = [&](int y, const uint8_t* row) {
    // Site means: G at Gr and Gb, R at R, B at B.
    const uint8_t* m0 = contrastMap + 256 * ((y & 1) ? 2 : 0);
    const uint8_t* m1 = contrastMap + 256 * ((y & 1) ? 0 : 1);
    for (int x = 0; x < width; x += 2) {
      outRow[x] = m0[row[x]];
      outRow[x + 1] = m1[row[x + 1]];
    }
    const int oy = flip ? height - 1 - y : y;
    pack(outRow, width, outData + static_cast<size_t>(oy) * stride);
  };
  // The first and last row pair are not sharpened.
  const int sharpFirst = f.mSharpOn ? 2 : height, sharpLast = height - 3;
  RunRows<uint8_t>(width, height, sharpFirst, sharpLast, f.mSharp, 255, buffer, process, write);
}
