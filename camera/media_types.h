#pragma once
// 32-bit media types laid out like GigE Vision pixel formats: bits 16..23 hold the
// bits per pixel.
#include <cstdint>

// Raw types that sensors deliver.
constexpr uint32_t CAMERA_MEDIA_TYPE_MONO8 = 0x01080000;  // (not 0x01080001)
constexpr uint32_t CAMERA_MEDIA_TYPE_BAYGR8 = 0x01080008;
constexpr uint32_t CAMERA_MEDIA_TYPE_BAYRG8 = 0x01080009;
constexpr uint32_t CAMERA_MEDIA_TYPE_BAYGB8 = 0x0108000A;
constexpr uint32_t CAMERA_MEDIA_TYPE_BAYBG8 = 0x0108000B;
constexpr uint32_t CAMERA_MEDIA_TYPE_MONO12 = 0x01100005;
constexpr uint32_t CAMERA_MEDIA_TYPE_BAYGR12 = 0x01100010;
constexpr uint32_t CAMERA_MEDIA_TYPE_BAYRG12 = 0x01100011;
constexpr uint32_t CAMERA_MEDIA_TYPE_BAYGB12 = 0x01100012;
constexpr uint32_t CAMERA_MEDIA_TYPE_BAYBG12 = 0x01100013;
constexpr uint32_t CAMERA_MEDIA_TYPE_MONO12_PACKED = 0x010C0006;
constexpr uint32_t CAMERA_MEDIA_TYPE_MONO12_PACKED_ALT = 0x0210001F;

// Processed output types.
constexpr uint32_t CAMERA_MEDIA_TYPE_MONO = 0x01000000;  // delivered as Mono8
constexpr uint32_t CAMERA_MEDIA_TYPE_RGB8 = 0x02180014;
constexpr uint32_t CAMERA_MEDIA_TYPE_BGR8 = 0x02180015;
constexpr uint32_t CAMERA_MEDIA_TYPE_RGBA8 = 0x02200014;
constexpr uint32_t CAMERA_MEDIA_TYPE_BGRA8 = 0x02200015;

constexpr uint32_t MediaTypeBitsPerPixel(uint32_t mediaType) { return (mediaType >> 16) & 0xFF; }
