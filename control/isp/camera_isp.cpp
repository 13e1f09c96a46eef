// CameraISP: settings, setters, tone curves and the apply step at the start of a frame.
#include "control/isp/camera_isp.h"

#include <algorithm>
#include <cstring>

#include "camera/media_types.h"
#include "camera/status_codes.h"
#include "control/isp/isp_output_format.h"

using namespace qz::isp;

namespace {

// Bit ch of a channel mask picks mOutTable[ch] (0 R, 1 G, 2 B), the same layout as mCustomDirty,
// so 0x7 means all three tables.
constexpr uint8_t kAllChannels = 0x7;

// Copies from.size() entries into the existing storage of to without resizing it, so to must be at
// least as long as from; the constructor gives every curve kIspCurveSize entries.
void CopyCurve(const std::vector<uint16_t>& from, std::vector<uint16_t>& to) {
  std::copy(from.begin(), from.end(), to.begin());
}

// A type counts as writable when ParseOutputFormat gives it a nonzero byte count per pixel; Init
// and SetOutputFormat both use this test, so they accept and refuse the same types.
bool OutputTypeSupported(uint32_t type) { return ParseOutputFormat(type).mBytesPerPixel != 0; }

}  // namespace

CameraISP::CameraISP() {
  // Every curve exists from the start, straight, so a table that was never loaded or
  // built (a custom table, or the dynamic curve of a camera started in another mode)
  // gives an unchanged image rather than an undefined one.
  auto straight = [](std::vector<uint16_t>& t) {
    t.assign(kIspCurveSize, 0);
    FillStraightCurve(t.data());
  };
  for (auto& t : mCustomTable) straight(t);
  for (auto& t : mPresetTable) straight(t);
  straight(mDynamicTable);
  straight(mCurrentTable);
  for (auto& t : mOutTable) straight(t);
  // The lookups are derived here from the straight output tables, so mLookups holds defined values
  // before Init resizes and rebuilds the tables.
  const uint16_t* out[3] = {mOutTable[0].data(), mOutTable[1].data(), mOutTable[2].data()};
  DeriveLookups(out, mOutTableSize, &mLookups);
}

CameraISP::~CameraISP() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  // Swapping with an empty vector frees each table's storage, not just its elements, and it is
  // done while holding the lock.
  for (auto& t : mCustomTable) std::vector<uint16_t>().swap(t);
  for (auto& t : mPresetTable) std::vector<uint16_t>().swap(t);
  for (auto& t : mOutTable) std::vector<uint16_t>().swap(t);
  std::vector<uint16_t>().swap(mDynamicTable);
  std::vector<uint16_t>().swap(mCurrentTable);
  std::vector<uint8_t>().swap(mLineBuffer);
  mWorkers.reset();
  mBandBuffers.clear();
}

// The range is checked before locking. The current count is the pool's thread count, or 1 when
// there is no pool, and an equal request keeps the pool as it is. Example: 4 creates a pool of
// four and four band buffers; a later 1 drops the pool and shrinks the buffers to one.
int32_t CameraISP::SetConversionThreads(int32_t threads) {
  if (threads < 1 || threads > 16) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (threads == (mWorkers ? mWorkers->Threads() : 1)) return CAMERA_STATUS_SUCCESS;
  mWorkers.reset();
  if (threads > 1) mWorkers = std::make_unique<IspWorkers>(threads);
  mBandBuffers.resize(static_cast<size_t>(threads));
  return CAMERA_STATUS_SUCCESS;
}

// Every refusal happens before any member is written, so a refused call leaves the component as it
// was. Afterwards mPending equals mActive and no change bits or dirty channels remain, so the next
// apply step finds nothing to do.
int32_t CameraISP::Init(const IspInitParams& params, int32_t monoSensor, int32_t /*carried*/,
                        uint32_t rawMediaType) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  const int32_t size = OutTableSizeForRawType(rawMediaType);
  IspSettings s = params.mSettings;
  // The public grey type is delivered as Mono8.
  if (s.mOutputType == CAMERA_MEDIA_TYPE_MONO) s.mOutputType = CAMERA_MEDIA_TYPE_MONO8;
  if (size == 0 || !OutputTypeSupported(s.mOutputType)) return CAMERA_STATUS_UNSUPPORTED;
  if (s.mLutMode > ISP_LUT_CUSTOM || s.mLutPreset < 0 || s.mLutPreset > 3) return CAMERA_STATUS_BAD_ARGUMENT;

  mTableOn = 1;
  mActive = s;
  std::copy(std::begin(params.mColorMatrix), std::end(params.mColorMatrix), mColorMatrix);
  mMonoSensor = monoSensor != 0 ? 1 : 0;
  mOutTableSize = size;
  // BuildOutTable writes mOutTableSize entries per channel, so the tables are sized to the raw
  // depth before any rebuild below.
  for (auto& t : mOutTable) t.resize(static_cast<size_t>(size));

  // Only presets 0 to 2 are built from kPresetCurves; mPresetTable[3] keeps the straight curve
  // from the constructor, although index 3 passes the check above.
  for (int i = 0; i < 3; ++i) {
    const PresetCurveRow& p = kPresetCurves[i];
    BuildPresetCurve(mPresetTable[i].data(), p.x0, p.x1, p.g0, p.g1, p.g2, p.y0, p.y1);
  }
  // The dynamic curve always follows the stored gamma and contrast, so switching to the
  // dynamic mode later shows the curve those values describe.
  FillDynamicCurve(mDynamicTable.data(), s.mGamma, s.mLutContrast);

  switch (s.mLutMode) {
    case ISP_LUT_DYNAMIC:
      CopyCurve(mDynamicTable, mCurrentTable);
      RebuildOutTables(mDynamicTable.data(), mDynamicTable.data(), mDynamicTable.data(), kAllChannels);
      break;
    case ISP_LUT_PRESET: {
      const auto& preset = mPresetTable[s.mLutPreset];
      CopyCurve(preset, mCurrentTable);
      RebuildOutTables(preset.data(), preset.data(), preset.data(), kAllChannels);
      break;
    }
    // Modes above custom were refused earlier, so this case is the custom mode, the only one with
    // a separate curve per channel.
    default:
      CopyCurve(mCustomTable[0], mCurrentTable);
      RebuildOutTables(mCustomTable[0].data(), mCustomTable[1].data(), mCustomTable[2].data(), kAllChannels);
      break;
  }
  mPending = mActive;
  mChangeCode = 0;
  mCustomDirty = 0;
  return CAMERA_STATUS_SUCCESS;
}

// Only the channels whose bit is set get a new output table; for example, 0x2 rebuilds green
// alone. The lookups are always derived again from all three tables.
void CameraISP::RebuildOutTables(const uint16_t* r, const uint16_t* g, const uint16_t* b, uint8_t channels) {
  const uint16_t* sources[3] = {r, g, b};
  for (int ch = 0; ch < 3; ++ch) {
    if (channels & (1u << ch)) BuildOutTable(sources[ch], mOutTableSize, mOutTable[ch].data());
  }
  const uint16_t* out[3] = {mOutTable[0].data(), mOutTable[1].data(), mOutTable[2].data()};
  DeriveLookups(out, mOutTableSize, &mLookups);
}

// The recursive lock lets setters that already hold the lock call this function. It checks the
// active mode, not the pending one.
void CameraISP::BuildDynamicTable(uint16_t* table, int32_t gamma, int32_t contrast) const {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (mActive.mLutMode != ISP_LUT_DYNAMIC || table == nullptr) return;
  FillDynamicCurve(table, gamma, contrast);
}

void CameraISP::BuildPresetCurve(uint16_t* table, int32_t x0, int32_t x1, double g0, double g1, double g2,
                                 int32_t y0, int32_t y1) {
  if (table == nullptr) return;
  FillPresetCurve(table, x0, x1, g0, g1, g2, y0, y1);
}

// The shown curve switches at once, so GetLut reflects the new mode before the next frame. The
// preset curve uses the active preset index. For the custom mode, mCurrentTable is left alone
// because GetLut reads the custom tables directly.
int32_t CameraISP::SetLutMode(int32_t mode) {
  if (mode < ISP_LUT_DYNAMIC || mode > ISP_LUT_CUSTOM) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mPending.mLutMode = static_cast<uint8_t>(mode);
  if (mode == ISP_LUT_DYNAMIC) CopyCurve(mDynamicTable, mCurrentTable);
  if (mode == ISP_LUT_PRESET) CopyCurve(mPresetTable[mActive.mLutPreset], mCurrentTable);
  mChangeCode |= IspChangeBit(ISP_CHANGE_LUT_MODE);
  return CAMERA_STATUS_SUCCESS;
}

int32_t CameraISP::SetGamma(int32_t gamma) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  // This checks the active mode, so right after SetLutMode(dynamic) gamma is refused until a
  // frame's apply step has made that mode active.
  if (mActive.mLutMode != ISP_LUT_DYNAMIC) return CAMERA_STATUS_BAD_ARGUMENT;
  mPending.mGamma = gamma;
  // Only the shown curve is rebuilt here; mDynamicTable and the output tables wait for
  // ApplyPendingSettings.
  BuildDynamicTable(mCurrentTable.data(), gamma, mPending.mLutContrast);
  mChangeCode |= IspChangeBit(ISP_CHANGE_CURVE);
  return CAMERA_STATUS_SUCCESS;
}

int32_t CameraISP::SetLutContrast(int32_t contrast) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (mActive.mLutMode != ISP_LUT_DYNAMIC) return CAMERA_STATUS_BAD_ARGUMENT;
  mPending.mLutContrast = contrast;
  BuildDynamicTable(mCurrentTable.data(), mPending.mGamma, contrast);
  mChangeCode |= IspChangeBit(ISP_CHANGE_CURVE);
  return CAMERA_STATUS_SUCCESS;
}

int32_t CameraISP::CameraSelectLutPreset(int32_t index) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (mActive.mLutMode != ISP_LUT_PRESET || index < 0 || index > 3) return CAMERA_STATUS_BAD_ARGUMENT;
  mPending.mLutPreset = index;
  CopyCurve(mPresetTable[index], mCurrentTable);
  mChangeCode |= IspChangeBit(ISP_CHANGE_CURVE);
  return CAMERA_STATUS_SUCCESS;
}

// The custom tables themselves are written at once, not kept pending, and table must hold
// kIspCurveSize values. Channel 0 gives mask 0x7; channel c gives bit c-1, so channel 3 (B) gives
// 0x4 and writes mCustomTable[2].
int32_t CameraISP::SetCustomLut(int32_t channel, const uint16_t* table) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (mActive.mLutMode != ISP_LUT_CUSTOM || table == nullptr || channel < 0 || channel > 3) {
    return CAMERA_STATUS_BAD_ARGUMENT;
  }
  const uint8_t channels = channel == 0 ? kAllChannels : static_cast<uint8_t>(1u << (channel - 1));
  for (int ch = 0; ch < 3; ++ch) {
    if (channels & (1u << ch)) std::copy(table, table + kIspCurveSize, mCustomTable[ch].begin());
  }
  // For channel 0 the red table becomes the shown curve, since all three now hold the same values.
  CopyCurve(mCustomTable[channel == 0 ? 0 : channel - 1], mCurrentTable);
  mCustomDirty |= channels;
  mChangeCode |= IspChangeBit(ISP_CHANGE_CUSTOM_LUT);
  return CAMERA_STATUS_SUCCESS;
}

int32_t CameraISP::GetLut(int32_t channel, uint16_t* out) {
  // Arguments are checked before taking the lock. out must hold a whole curve.
  if (channel < 0 || channel > 3 || out == nullptr) return CAMERA_STATUS_BAD_ARGUMENT;
  // Taken under the lock: a setter may be rewriting the curve this very moment.
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  // In pending custom mode the requested channel's custom table is returned, with channel 0 giving
  // red. In any other mode the one shown curve is returned for every channel.
  const std::vector<uint16_t>& t =
      mPending.mLutMode == ISP_LUT_CUSTOM ? mCustomTable[channel == 0 ? 0 : channel - 1] : mCurrentTable;
  std::copy(t.begin(), t.end(), out);
  return CAMERA_STATUS_SUCCESS;
}

// This setter and the ones below only record a value in mPending and set its change bit, without
// checking its range; the frame's apply step makes the value active.
int32_t CameraISP::SetSharpness(int32_t sharpness) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mPending.mSharpness = sharpness;
  mChangeCode |= IspChangeBit(ISP_CHANGE_SHARPNESS);
  return CAMERA_STATUS_SUCCESS;
}

int32_t CameraISP::SetContrast(int32_t contrast) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mPending.mContrast = contrast;
  mChangeCode |= IspChangeBit(ISP_CHANGE_CONTRAST);
  return CAMERA_STATUS_SUCCESS;
}

int32_t CameraISP::SetSaturation(int32_t saturation) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mPending.mSaturation = saturation;
  mChangeCode |= IspChangeBit(ISP_CHANGE_SATURATION);
  return CAMERA_STATUS_SUCCESS;
}

int32_t CameraISP::SetOutputFormat(uint32_t mediaType) {
  if (!OutputTypeSupported(mediaType)) return CAMERA_STATUS_UNSUPPORTED;
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mPending.mOutputType = mediaType;
  mChangeCode |= IspChangeBit(ISP_CHANGE_OUTPUT);
  return CAMERA_STATUS_SUCCESS;
}

int32_t CameraISP::SetMirror(int32_t direction, int32_t on) {
  if (direction != 0 && direction != 1) return CAMERA_STATUS_BAD_ARGUMENT;
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  (direction == 0 ? mPending.mMirror : mPending.mFlip) = on;
  mChangeCode |= IspChangeBit(ISP_CHANGE_MIRROR);
  return CAMERA_STATUS_SUCCESS;
}

int32_t CameraISP::SetMonochrome(int32_t on) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mPending.mMonochrome = on;
  mChangeCode |= IspChangeBit(ISP_CHANGE_MONOCHROME);
  return CAMERA_STATUS_SUCCESS;
}

int32_t CameraISP::SetDeadPixelCorrection(int32_t on) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mPending.mDeadPixel = on;
  mChangeCode |= IspChangeBit(ISP_CHANGE_DEAD_PIXEL);
  return CAMERA_STATUS_SUCCESS;
}

// The means are written directly, without a pending copy or a change bit.
void CameraISP::SetChannelMeans(int32_t r, int32_t gr, int32_t gb, int32_t b) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mMeanR = r;
  mMeanGr = gr;
  mMeanGb = gb;
  mMeanB = b;
}

void CameraISP::ApplyPendingSettings() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  // With no change bits set, nothing is copied, including any value written into mPending without
  // a bit.
  if (mChangeCode == 0) return;
  const bool modeChanged = mChangeCode & IspChangeBit(ISP_CHANGE_LUT_MODE);
  const bool curveChanged = mChangeCode & IspChangeBit(ISP_CHANGE_CURVE);
  const bool customChanged = mChangeCode & IspChangeBit(ISP_CHANGE_CUSTOM_LUT);

  // The mode is copied first so that the switch below acts on the new mode.
  mActive.mLutMode = mPending.mLutMode;
  bool dynamicChanged = false;
  bool presetChanged = false;
  if (curveChanged) {
    // Both comparisons are made before the active values are overwritten. Example: SetGamma
    // followed by SetLutMode(preset) sets both bits, so the dynamic table is refreshed for later
    // use while the preset curve is applied.
    dynamicChanged = mPending.mGamma != mActive.mGamma || mPending.mLutContrast != mActive.mLutContrast;
    presetChanged = mPending.mLutPreset != mActive.mLutPreset;
    mActive.mGamma = mPending.mGamma;
    mActive.mLutContrast = mPending.mLutContrast;
    mActive.mLutPreset = mPending.mLutPreset;
    // Built from the values themselves rather than from the curve shown: the shown
    // curve may already belong to a mode chosen after the gamma was set.
    if (dynamicChanged) FillDynamicCurve(mDynamicTable.data(), mActive.mGamma, mActive.mLutContrast);
  }
  switch (mActive.mLutMode) {
    case ISP_LUT_DYNAMIC:
      if (modeChanged || dynamicChanged) {
        CopyCurve(mDynamicTable, mCurrentTable);
        RebuildOutTables(mDynamicTable.data(), mDynamicTable.data(), mDynamicTable.data(), kAllChannels);
      }
      break;
    case ISP_LUT_PRESET:
      if (modeChanged || presetChanged) {
        const auto& preset = mPresetTable[mActive.mLutPreset];
        CopyCurve(preset, mCurrentTable);
        RebuildOutTables(preset.data(), preset.data(), preset.data(), kAllChannels);
      }
      break;
    default: {
      // A mode change rebuilds all three tables; otherwise only the channels written since the
      // last frame are rebuilt. For example, SetCustomLut(2, …) alone gives mask 0x2.
      const uint8_t channels = modeChanged ? kAllChannels : customChanged ? mCustomDirty : 0;
      if (channels != 0) {
        RebuildOutTables(mCustomTable[0].data(), mCustomTable[1].data(), mCustomTable[2].data(), channels);
      }
      break;
    }
  }
  // These settings are copied whether or not their bit was set; unchanged values simply stay the
  // same.
  mActive.mSharpness = mPending.mSharpness;
  mActive.mContrast = mPending.mContrast;
  mActive.mSaturation = mPending.mSaturation;
  mActive.mOutputType = mPending.mOutputType;
  mActive.mMirror = mPending.mMirror;
  mActive.mFlip = mPending.mFlip;
  mActive.mMonochrome = mPending.mMonochrome;
  mActive.mDeadPixel = mPending.mDeadPixel;
  // The dirty bits are cleared in every mode. Custom tables written while another mode was active
  // therefore reach the output only through a later change to custom mode, which rebuilds all
  // three.
  mCustomDirty = 0;
  mChangeCode = 0;
}

IspSettings CameraISP::ActiveSettings() const {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return mActive;
}

IspSettings CameraISP::PendingSettings() const {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return mPending;
}

uint16_t CameraISP::ChangeCode() const {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return mChangeCode;
}

int32_t CameraISP::OutTableSize() const {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return mOutTableSize;
}

// A channel outside 0 to 2 gives an empty vector. Otherwise the table is copied out under the
// lock.
std::vector<uint16_t> CameraISP::OutTable(int channel) const {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  if (channel < 0 || channel > 2) return {};
  return mOutTable[channel];
}
