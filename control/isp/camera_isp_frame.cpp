// CameraISP: the frame entry point, the choice of converter, the output head and the
// per-frame set-up shared by the converters.
#include <algorithm>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "control/isp/camera_isp.h"
#include "control/isp/isp_frame.h"
#include "control/isp/isp_kernels.h"

using namespace qz::isp;

namespace {

constexpr int32_t kMaxDimension = 1 << 16;

}  // namespace

// Copies the whole input head, then overrides only the media type and the byte count, which is
// width × height × bytes per pixel; for example, 640 × 480 at 3 bytes gives 921600. An unknown
// output type, or a null outHead, returns UNSUPPORTED and leaves outHead untouched.
int32_t CameraISP::PrepareOutputHead(const FrameHead& inHead, uint32_t outType, FrameHead* outHead) {
  const OutputFormat f = ParseOutputFormat(outType);
  if (f.mBytesPerPixel == 0 || outHead == nullptr) return CAMERA_STATUS_UNSUPPORTED;
  *outHead = inHead;
  // The product is taken in 64 bits and clamped into int32, so an extreme head such as 65536 ×
  // 65536 × 4 (2^34) reports INT32_MAX instead of wrapping.
  const int64_t bytes = static_cast<int64_t>(inHead.mWidth) * inHead.mHeight * f.mBytesPerPixel;
  outHead->mDataBytes = static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, INT32_MAX));
  outHead->mMediaType = outType;
  return CAMERA_STATUS_SUCCESS;
}

// Runs under the recursive mutex, so settings cannot change mid-frame. It picks a converter from
// the input type and the active output type, checks the head's geometry against both buffers,
// fills outHead, and only then calls the converter through a member pointer.
int32_t CameraISP::ProcessFrame(const FrameHead& inHead, uint8_t* inData, FrameHead* outHead, uint8_t* outData,
                                size_t outCapacity, int32_t gainR, int32_t gainG, int32_t gainB) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  // Pending settings are taken before any argument check, so they become active even when this
  // call is rejected.
  ApplyPendingSettings();
  if (inData == nullptr || outHead == nullptr || outData == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Each row pairs an input type with a required output type and the member converter to call;
  // every converter shares one signature, so rows differ only in the pointer.
  struct ConverterRow {
    uint32_t mInput;
    uint32_t mOutput;  // 0 = any output
    Converter mConvert;
  };
  // First matching row wins.
  static constexpr ConverterRow kConverters[] = {
      {CAMERA_MEDIA_TYPE_BAYGR8, CAMERA_MEDIA_TYPE_BAYGR8, &CameraISP::ConvertBayer8ToBayer8},
      {CAMERA_MEDIA_TYPE_BAYGR12, CAMERA_MEDIA_TYPE_BAYGR12, &CameraISP::ConvertBayer12ToBayer12},
      {CAMERA_MEDIA_TYPE_BAYGR8, CAMERA_MEDIA_TYPE_BAYGR12, &CameraISP::ConvertBayer8ToBayer12},
      {CAMERA_MEDIA_TYPE_BAYGR12, CAMERA_MEDIA_TYPE_BAYGR8, &CameraISP::ConvertBayer12ToBayer8},
      {CAMERA_MEDIA_TYPE_MONO8, 0, &CameraISP::ConvertMono8},
      {CAMERA_MEDIA_TYPE_BAYGR8, 0, &CameraISP::ConvertBayer8ToColor},
      {CAMERA_MEDIA_TYPE_MONO12, 0, &CameraISP::ConvertMono12},
      {CAMERA_MEDIA_TYPE_BAYGR12, 0, &CameraISP::ConvertBayer12ToColor},
  };
  const ConverterRow* row = nullptr;
  for (const ConverterRow& r : kConverters) {
    // Exact-output rows come first. BAYGR8 in with BAYGR12 active picks ConvertBayer8ToBayer12,
    // while BAYGR8 with any other output falls through to ConvertBayer8ToColor. The output type is
    // taken from the active settings, not from the head.
    if (r.mInput == inHead.mMediaType && (r.mOutput == 0 || r.mOutput == mActive.mOutputType)) {
      row = &r;
      break;
    }
  }
  const OutputFormat out = ParseOutputFormat(mActive.mOutputType);
  // A matching row is not enough: the active output type must also parse to a nonzero pixel size.
  if (row == nullptr || out.mBytesPerPixel == 0) return CAMERA_STATUS_UNSUPPORTED;

  // The head and the buffers come from a device: check the geometry against both.
  const int32_t w = inHead.mWidth, h = inHead.mHeight;
  // The limit of 65536 keeps pixels × 4 bytes well inside int64 for the checks below.
  if (w < 1 || h < 1 || w > kMaxDimension || h > kMaxDimension) return CAMERA_STATUS_BAD_ARGUMENT;
  const bool mono = inHead.mMediaType == CAMERA_MEDIA_TYPE_MONO8 || inHead.mMediaType == CAMERA_MEDIA_TYPE_MONO12;
  // Bayer frames are read as 2 × 2 quartets, so both sides must be even; mono frames may be odd.
  if (!mono && (w % 2 != 0 || h % 2 != 0)) return CAMERA_STATUS_BAD_ARGUMENT;
  const int inBytesPerSample = MediaTypeBitsPerPixel(inHead.mMediaType) > 8 ? 2 : 1;
  const int64_t pixels = static_cast<int64_t>(w) * h;
  // Two bytes per sample above 8 bits; for example, 1920 × 1080 at 12 bits needs at least 4147200
  // data bytes.
  if (inHead.mDataBytes < pixels * inBytesPerSample) return CAMERA_STATUS_BAD_ARGUMENT;
  if (static_cast<uint64_t>(pixels * out.mBytesPerPixel) > outCapacity) return CAMERA_STATUS_BAD_ARGUMENT;
  // 16-bit samples are read and written as such.
  if ((inBytesPerSample == 2 && reinterpret_cast<uintptr_t>(inData) % 2 != 0) ||
      (out.mBytesPerPixel == 2 && reinterpret_cast<uintptr_t>(outData) % 2 != 0)) {
    return CAMERA_STATUS_BAD_ARGUMENT;
  }

  // The result is not checked, because the output type and outHead were already validated above.
  // The converter is handed the freshly built head.
  PrepareOutputHead(inHead, mActive.mOutputType, outHead);
  (this->*(row->mConvert))(inHead, inData, *outHead, outData, gainR, gainG, gainB);
  return CAMERA_STATUS_SUCCESS;
}

// The four Bayer-to-Bayer entry points differ only in the two flags they pass to
// ConvertBayerToBayer, so each can sit in the converter table.
void CameraISP::ConvertBayer8ToBayer8(const FrameHead& ih, uint8_t* in, const FrameHead& oh, uint8_t* out,
                                      int32_t gr, int32_t gg, int32_t gb) {
  ConvertBayerToBayer(ih, in, oh, out, gr, gg, gb, false, false);
}
void CameraISP::ConvertBayer12ToBayer12(const FrameHead& ih, uint8_t* in, const FrameHead& oh, uint8_t* out,
                                        int32_t gr, int32_t gg, int32_t gb) {
  ConvertBayerToBayer(ih, in, oh, out, gr, gg, gb, true, true);
}
void CameraISP::ConvertBayer8ToBayer12(const FrameHead& ih, uint8_t* in, const FrameHead& oh, uint8_t* out,
                                       int32_t gr, int32_t gg, int32_t gb) {
  ConvertBayerToBayer(ih, in, oh, out, gr, gg, gb, false, true);
}
void CameraISP::ConvertBayer12ToBayer8(const FrameHead& ih, uint8_t* in, const FrameHead& oh, uint8_t* out,
                                       int32_t gr, int32_t gg, int32_t gb) {
  ConvertBayerToBayer(ih, in, oh, out, gr, gg, gb, true, false);
}
// Mono conversion takes no white-balance gains; the three gain arguments exist only to match the
// Converter signature.
void CameraISP::ConvertMono8(const FrameHead& ih, uint8_t* in, const FrameHead& oh, uint8_t* out, int32_t, int32_t,
                             int32_t) {
  ConvertMono(ih, in, oh, out, false);
}
void CameraISP::ConvertMono12(const FrameHead& ih, uint8_t* in, const FrameHead& oh, uint8_t* out, int32_t, int32_t,
                              int32_t) {
  ConvertMono(ih, in, oh, out, true);
}
void CameraISP::ConvertBayer8ToColor(const FrameHead& ih, uint8_t* in, const FrameHead& oh, uint8_t* out,
                                     int32_t gr, int32_t gg, int32_t gb) {
  ConvertBayerToColor(ih, in, oh, out, gr, gg, gb, false);
}
void CameraISP::ConvertBayer12ToColor(const FrameHead& ih, uint8_t* in, const FrameHead& oh, uint8_t* out,
                                      int32_t gr, int32_t gg, int32_t gb) {
  ConvertBayerToColor(ih, in, oh, out, gr, gg, gb, true);
}

// Gathers per-frame values from the active settings and the measured channel means, so the
// converters do not read settings mid-frame.
CameraISP::FrameSetup CameraISP::MakeFrameSetup(bool colourConverter, int outBytes, int32_t gainR, int32_t gainG,
                                                int32_t gainB) const {
  FrameSetup f;
  const IspSettings& a = mActive;
  // The table is applied only when enabled and not a plain dynamic table at gamma 100 and contrast
  // 100.
  f.mLutOn = mTableOn == 1 && (a.mLutMode != ISP_LUT_DYNAMIC || a.mGamma != 100 || a.mLutContrast != 100);
  f.mMonoSensor = mMonoSensor == 1;
  const bool saturationCounts = !f.mMonoSensor && a.mSaturation != 0;
  // Colour converters writing 1-byte pixels always produce grey, as do mono sensors, monochrome
  // mode and zero saturation.
  f.mColorOut = a.mMonochrome == 0 && saturationCounts && (!colourConverter || outBytes > 1);
  if (f.mColorOut) {
    // A saturation of 128 leaves the matrix as it is. At 160, d = 32, so each diagonal coefficient
    // gains 32 and each off-diagonal one loses 16, before clamping.
    const int64_t d = static_cast<int64_t>(a.mSaturation) - 128;
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        const int64_t m = mColorMatrix[row * 3 + col] + (row == col ? d : -(d / 2));
        f.mMatrix[row * 3 + col] =
            static_cast<int32_t>(std::clamp<int64_t>(m, -kMaxMatrixCoefficient, kMaxMatrixCoefficient));
      }
    }
  }
  f.mGainR = ClampGain(gainR);
  f.mGainG = ClampGain(gainG);
  f.mGainB = ClampGain(gainB);
  f.mComp = BrightnessCompensation(f.mGainR, f.mGainG, f.mGainB);
  f.mSharpOn = a.mSharpness != 0;
  // Sharpness is rescaled by 128/100, so 50 becomes 64, then clamped to the sharpening limit.
  f.mSharp = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(a.mSharpness) * 128 / 100,
                                                      -kMaxSharpStrength, kMaxSharpStrength));
  const int32_t identity[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};
  // Neutral means unit gains, no brightening compensation and an identity matrix (256 on the
  // diagonal); the colour path can then skip its pipeline.
  f.mNeutral = f.mGainR == 100 && f.mGainG == 100 && f.mGainB == 100 && f.mComp <= 100 &&
               std::equal(f.mMatrix, f.mMatrix + 9, identity);
  f.mContrast = a.mContrast;
  f.mMeanR = mMeanR;
  // The Gr and Gb means are averaged into one G mean.
  f.mMeanG = (mMeanGr + mMeanGb) / 2;
  f.mMeanB = mMeanB;
  return f;
}

// Every input is clamped first (matrix, samples, gains, and compensation to ±1000), so
// PipelineQuartet only ever sees bounded values; the 12-bit variant differs only in its 4095
// ceiling.
void CameraISP::ApplyColorPipeline8(int32_t& r, int32_t& gr, int32_t& gb, int32_t& b, const int32_t matrix[9],
                                    int32_t gainR, int32_t gainG, int32_t gainB, int32_t compensation) {
  int32_t m[9];
  for (int i = 0; i < 9; ++i) m[i] = std::clamp(matrix[i], -kMaxMatrixCoefficient, kMaxMatrixCoefficient);
  auto sample = [](int32_t v) { return std::clamp(v, 0, kMaxSample); };
  r = sample(r), gr = sample(gr), gb = sample(gb), b = sample(b);
  PipelineQuartet<255>(r, gr, gb, b, m, ClampGain(gainR), ClampGain(gainG), ClampGain(gainB),
                       std::clamp(compensation, -1000, 1000));
}

void CameraISP::ApplyColorPipeline12(int32_t& r, int32_t& gr, int32_t& gb, int32_t& b, const int32_t matrix[9],
                                     int32_t gainR, int32_t gainG, int32_t gainB, int32_t compensation) {
  int32_t m[9];
  for (int i = 0; i < 9; ++i) m[i] = std::clamp(matrix[i], -kMaxMatrixCoefficient, kMaxMatrixCoefficient);
  auto sample = [](int32_t v) { return std::clamp(v, 0, kMaxSample); };
  r = sample(r), gr = sample(gr), gb = sample(gb), b = sample(b);
  PipelineQuartet<4095>(r, gr, gb, b, m, ClampGain(gainR), ClampGain(gainG), ClampGain(gainB),
                        std::clamp(compensation, -1000, 1000));
}

namespace {

template <typename T>
bool RepairOne(T* frame, const FrameHead& head, size_t rowOffset, int32_t column, int32_t monoSensor) {
  // Same-colour neighbours lie two rows and columns away on a Bayer mosaic, but one away on a mono
  // sensor.
  const int64_t d = monoSensor ? 1 : 2;
  const int64_t w = head.mWidth, h = head.mHeight;
  // rowOffset must point at the start of a row. With a width of 640, an offset of 1280 gives y =
  // 2, which a Bayer frame accepts only if y + 2 < h.
  if (frame == nullptr || w < 1 || h < 1 || rowOffset % static_cast<size_t>(w) != 0) return false;
  const int64_t y = static_cast<int64_t>(rowOffset / static_cast<size_t>(w));
  if (y < d || y + d >= h || column < d || column + d >= w) return false;
  T* row = frame + rowOffset;
  // One sample: the row kernel over a single column.
  RepairHotRow(row, row - d * w, row + d * w, column, column + 1, static_cast<int>(d));
  return true;
}

}  // namespace

bool CameraISP::RepairHotPixel8(uint8_t* frame, const FrameHead& head, size_t rowOffset, int32_t column,
                                int32_t monoSensor) {
  return RepairOne(frame, head, rowOffset, column, monoSensor);
}

bool CameraISP::RepairHotPixel12(uint16_t* frame, const FrameHead& head, size_t rowOffset, int32_t column,
                                 int32_t monoSensor) {
  return RepairOne(frame, head, rowOffset, column, monoSensor);
}

namespace qz::isp {

PackGreyFn<uint8_t> SelectGreyPacker8(int bpp, bool mirror) {
  static const PackGreyFn<uint8_t> table[4][2] = {
      {PackGreyRow<1, false, uint8_t>, PackGreyRow<1, true, uint8_t>},
      {PackGreyRow<2, false, uint8_t>, PackGreyRow<2, true, uint8_t>},
      {PackGreyRow<3, false, uint8_t>, PackGreyRow<3, true, uint8_t>},
      {PackGreyRow<4, false, uint8_t>, PackGreyRow<4, true, uint8_t>},
  };
  // Out-of-range pixel sizes select the nearest packer (0 acts as 1, 9 as 4); mirror picks the
  // second column of the table.
  return table[std::clamp(bpp, 1, 4) - 1][mirror];
}

PackGreyFn<uint16_t> SelectGreyPacker16(int bpp, bool mirror) {
  static const PackGreyFn<uint16_t> table[4][2] = {
      {PackGreyRow<1, false, uint16_t>, PackGreyRow<1, true, uint16_t>},
      {PackGreyRow<2, false, uint16_t>, PackGreyRow<2, true, uint16_t>},
      {PackGreyRow<3, false, uint16_t>, PackGreyRow<3, true, uint16_t>},
      {PackGreyRow<4, false, uint16_t>, PackGreyRow<4, true, uint16_t>},
  };
  return table[std::clamp(bpp, 1, 4) - 1][mirror];
}

IdentityLookups::IdentityLookups() {
  for (int v = 0; v < 256; ++v) mLut8[v] = static_cast<uint8_t>(v);
  for (int v = 0; v < 4096; ++v) {
    mLut12[v] = static_cast<uint16_t>(v);
    // The 12-to-8 table drops the low four bits, so 4095 maps to 255 and 16 maps to 1.
    mLut12To8[v] = static_cast<uint8_t>(v >> 4);
  }
}

const IdentityLookups& Identity() {
  // The tables are built once, on the first call; later calls share the same instance.
  static const IdentityLookups identity;
  return identity;
}

}  // namespace qz::isp
