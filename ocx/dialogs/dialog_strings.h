#pragma once
// Texts of the control's dialogs live in the process-wide string registry
// (platform/strings) next to a program's own texts, so the control's ids are
// shifted by 0x10000:
//   - a string id of the control (a page title such as 311 "Video parameters")
//     is registered as OcxString(311);
//   - captions of controls and dialogs, which have no id of their own, are numbered
//     per dialog: DialogText(330, 1), DialogText(330, 2) ... (n from 1 to 99).
//
//   constexpr qz::strings::StringEntry kTexts[] = {
//       {DialogText(330, 1), "Contrast:", "对比度:"},
//   };
//   QZ_REGISTER_STRINGS(kTexts);
//   ... ControlSpec{.id = 0, .kind = ControlKind::Static, .rect = {...}, .textId = DialogText(330, 1)}
#include <cstdint>
#include <string>

constexpr uint32_t kOcxStringBase = 0x10000;

constexpr uint32_t OcxString(uint32_t id) { return kOcxStringBase + id; }
constexpr uint32_t DialogText(uint32_t resourceId, uint32_t n) { return kOcxStringBase + resourceId * 100 + n; }

// The control's string `id` in the interface language (empty when unknown).
std::string LoadOcxString(uint32_t id);
