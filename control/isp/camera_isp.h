#pragma once
// CameraISP: the image processing of one open camera. It turns every raw frame
// (Bayer GRBG8/12 or Mono8/12) into the output media type the host asked for:
// white-balance gains, colour matrix with saturation, tone curve, hot-pixel repair,
// sharpening, demosaicing, contrast, mirror and flip.
//
// Settings reach it through setters that write a pending copy; the conversion of the
// next frame takes them over, so a frame is always converted with one consistent set
// of settings. One recursive lock guards everything and is held for a whole frame.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "control/isp/isp_settings.h"
#include "control/isp/isp_tables.h"
#include "control/isp/isp_workers.h"
#include "sensors/sensor_records.h"

class CameraISP {
 public:
  CameraISP();
  virtual ~CameraISP();
  CameraISP(const CameraISP&) = delete;
  CameraISP& operator=(const CameraISP&) = delete;

  // Takes the stored image settings and the camera's facts. rawMediaType sizes the
  // output tables; a 16-bit raw type or an output type no converter can write is
  // refused with -4, bad LUT mode or preset index with -6 (nothing changed then).
  int32_t Init(const IspInitParams& params, int32_t monoSensor, int32_t carried, uint32_t rawMediaType);

  // Setters: store a pending value and mark its change code (0, or -6 / -4 as noted).
  int32_t SetLutMode(int32_t mode);                   // -6 for a mode other than 0..2
  int32_t SetGamma(int32_t gamma);                    // -6 unless the active mode is dynamic
  int32_t SetLutContrast(int32_t contrast);           // -6 unless the active mode is dynamic
  int32_t CameraSelectLutPreset(int32_t index);       // -6 unless the active mode is preset; 0..3
  int32_t SetCustomLut(int32_t channel, const uint16_t* table);  // channel 0 all, 1 R, 2 G, 3 B
  int32_t GetLut(int32_t channel, uint16_t* out);     // 4096 values of the curve shown
  int32_t SetSharpness(int32_t sharpness);
  int32_t SetContrast(int32_t contrast);
  int32_t SetSaturation(int32_t saturation);
  int32_t SetOutputFormat(uint32_t mediaType);        // -4 for a type no converter writes
  int32_t SetMirror(int32_t direction, int32_t on);   // direction 0 mirror, 1 flip
  int32_t SetMonochrome(int32_t on);
  int32_t SetDeadPixelCorrection(int32_t on);
  // Channel means (0..255) of the last measured frame, for the contrast pivot.
  void SetChannelMeans(int32_t r, int32_t gr, int32_t gb, int32_t b);

  // Converts one frame. inData may be written (hot pixels are repaired in place).
  // -4: input type or output type not convertible (nothing written); -6: null
  // buffers, bad geometry, input shorter than its head says or output too small.
  int32_t ProcessFrame(const FrameHead& inHead, uint8_t* inData, FrameHead* outHead, uint8_t* outData,
                       size_t outCapacity, int32_t gainR, int32_t gainG, int32_t gainB);

  // Output head for outType: the input head with the output's data size and type.
  static int32_t PrepareOutputHead(const FrameHead& inHead, uint32_t outType, FrameHead* outHead);

  // The per-quartet colour pipeline, in place (8-bit and 12-bit sample scale).
  static void ApplyColorPipeline8(int32_t& r, int32_t& gr, int32_t& gb, int32_t& b, const int32_t matrix[9],
                                  int32_t gainR, int32_t gainG, int32_t gainB, int32_t compensation);
  static void ApplyColorPipeline12(int32_t& r, int32_t& gr, int32_t& gb, int32_t& b, const int32_t matrix[9],
                                   int32_t gainR, int32_t gainG, int32_t gainB, int32_t compensation);

  // The hot-pixel rule on one sample of a frame (row offset = index of the row's first
  // sample); false when the sample's neighbours would lie outside the frame.
  static bool RepairHotPixel8(uint8_t* frame, const FrameHead& head, size_t rowOffset, int32_t column,
                              int32_t monoSensor);
  static bool RepairHotPixel12(uint16_t* frame, const FrameHead& head, size_t rowOffset, int32_t column,
                               int32_t monoSensor);

  // Curve generators. BuildDynamicTable does nothing unless the active mode is dynamic.
  void BuildDynamicTable(uint16_t* table, int32_t gamma, int32_t contrast) const;
  static void BuildPresetCurve(uint16_t* table, int32_t x0, int32_t x1, double g0, double g1, double g2,
                               int32_t y0, int32_t y1);

  // Splits Bayer-to-colour conversions into horizontal bands on this many threads
  // (1 = the converting thread alone; at most 16, else -6). Bands give the same bytes
  // as one pass, also when hot pixels are repaired: each band repairs the rows it
  // reads into rows of its own (the input stays as it came while the bands read it)
  // and the repaired samples are written back into the input once every band is done,
  // so the input ends up as the one pass leaves it.
  int32_t SetConversionThreads(int32_t threads);

  // The three custom tables (R, G, B; 4096 entries each) as the parameter files keep
  // them, copied out and in under the component's lock. An imported table (null:
  // kept) is used from the next frame when the custom mode is active.
  void ExportTables(uint16_t* red, uint16_t* green, uint16_t* blue) const;
  void ImportTables(const uint16_t* red, const uint16_t* green, const uint16_t* blue);

  // What the last Bayer-to-colour conversion ran on: the level of the vector kernels
  // (0 the plain loops alone, 1 SSE4.1, 2 AVX2) and, per stage, the quartets the vector
  // kernels did against all the stage handled (the plain loops do the border quartets
  // and the columns after the last whole vector). Lets tests check that the best
  // kernels the processor runs do the work. The neutral path (demosaicing straight
  // from the mosaic) counts its demosaicing and packing.
  struct KernelUse {
    enum Stage { kPipeline, kSharpen, kDemosaic, kContrast, kPack, kStages };
    int32_t level = 0;
    uint64_t vector[kStages] = {};
    uint64_t total[kStages] = {};
  };
  KernelUse LastKernelUse() const;

  // Read-outs for the configuration pages and tests.
  IspSettings ActiveSettings() const;
  IspSettings PendingSettings() const;
  uint16_t ChangeCode() const;         // mask of IspChangeBit codes; 0 = nothing pending
  int32_t OutTableSize() const;
  std::vector<uint16_t> OutTable(int channel) const;  // 0 R, 1 G, 2 B

 private:
  struct FrameSetup;
  struct ColorBuffers;

  void ApplyPendingSettings();
  void RebuildOutTables(const uint16_t* r, const uint16_t* g, const uint16_t* b, uint8_t channels);
  FrameSetup MakeFrameSetup(bool colourConverter, int outBytes, int32_t gainR, int32_t gainG,
                            int32_t gainB) const;

  // The converters the frame entry point chooses by input and output type; each takes
  // (inHead, inData, outHead, outData, gainR, gainG, gainB) with a checked geometry.
  using Converter = void (CameraISP::*)(const FrameHead&, uint8_t*, const FrameHead&, uint8_t*, int32_t, int32_t,
                                        int32_t);
  void ConvertBayer8ToBayer8(const FrameHead&, uint8_t*, const FrameHead&, uint8_t*, int32_t, int32_t, int32_t);
  void ConvertBayer12ToBayer12(const FrameHead&, uint8_t*, const FrameHead&, uint8_t*, int32_t, int32_t, int32_t);
  void ConvertBayer8ToBayer12(const FrameHead&, uint8_t*, const FrameHead&, uint8_t*, int32_t, int32_t, int32_t);
  void ConvertBayer12ToBayer8(const FrameHead&, uint8_t*, const FrameHead&, uint8_t*, int32_t, int32_t, int32_t);
  void ConvertMono8(const FrameHead&, uint8_t*, const FrameHead&, uint8_t*, int32_t, int32_t, int32_t);
  void ConvertMono12(const FrameHead&, uint8_t*, const FrameHead&, uint8_t*, int32_t, int32_t, int32_t);
  void ConvertBayer8ToColor(const FrameHead&, uint8_t*, const FrameHead&, uint8_t*, int32_t, int32_t, int32_t);
  void ConvertBayer12ToColor(const FrameHead&, uint8_t*, const FrameHead&, uint8_t*, int32_t, int32_t, int32_t);

  // Shared bodies of the converters above.
  void ConvertBayerToColor(const FrameHead& inHead, uint8_t* inData, const FrameHead& outHead, uint8_t* outData,
                           int32_t gainR, int32_t gainG, int32_t gainB, bool twelveBit);
  void ConvertBayerToColorMonoSensor(const FrameHead& inHead, uint8_t* inData, const FrameHead& outHead,
                                     uint8_t* outData, const FrameSetup& setup, bool twelveBit);
  void ConvertBayerToBayer(const FrameHead& inHead, const uint8_t* inData, const FrameHead& outHead,
                           uint8_t* outData, int32_t gainR, int32_t gainG, int32_t gainB, bool inTwelve,
                           bool outTwelve);
  void ConvertMono(const FrameHead& inHead, uint8_t* inData, const FrameHead& outHead, uint8_t* outData,
                   bool twelveBit);

  mutable std::recursive_mutex mMutex;

  IspSettings mActive;
  IspSettings mPending;
  uint16_t mChangeCode = 0;
  uint8_t mCustomDirty = 0;  // bit 0 R, 1 G, 2 B: custom tables written since the last frame
  int32_t mColorMatrix[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};
  int32_t mMonoSensor = 0;
  int32_t mOutTableSize = 4096;
  int32_t mTableOn = 0;
  int32_t mMeanR = 128, mMeanGr = 128, mMeanGb = 128, mMeanB = 128;

  // Tone curves (4096 entries each) and the output tables sized to the raw depth.
  std::vector<uint16_t> mCustomTable[3];
  std::vector<uint16_t> mDynamicTable;
  std::vector<uint16_t> mPresetTable[4];
  std::vector<uint16_t> mCurrentTable;
  std::vector<uint16_t> mOutTable[3];

  // Lookups derived from the output tables at the apply step, indexed by 8-bit and by
  // 12-bit samples, so the conversion never needs to know the raw depth.
  IspLookups mLookups;
  // Line buffers, grown when a frame is wider and reused from frame to frame.
  std::vector<uint8_t> mLineBuffer;
  // Per-frame maps of the colour pipeline (gains; compensation, clamp and curve).
  std::vector<int32_t> mGainTables;
  std::vector<uint8_t> mPostTables;
  std::unique_ptr<qz::isp::IspWorkers> mWorkers;  // null: one thread
  std::vector<std::vector<uint8_t>> mBandBuffers;
  // Per band of a frame with hot-pixel repair: the samples its repair changed, as
  // (row, column, value) triples, written into the input after the bands.
  std::vector<std::vector<uint32_t>> mBandRepairs;
  // LastKernelUse: added to by the bands of a frame, read under the lock.
  std::atomic<int32_t> mKernelLevel{0};
  std::atomic<uint64_t> mKernelVector[KernelUse::kStages] = {};
  std::atomic<uint64_t> mKernelTotal[KernelUse::kStages] = {};
};
