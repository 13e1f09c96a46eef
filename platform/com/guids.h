#pragma once
// Every GUID this system defines, generated once and fixed from then on: a class
// id, library id or interface id that changed would orphan what hosts and the
// registry already hold. Our component layer is not Windows COM, so its own
// interfaces carry ids of their own too.
#include "platform/com/guid.h"

namespace qz::com {

// Interfaces of the component layer.
inline constexpr IID IID_IUnknown = MakeGuid("82cf932e-ae85-48cb-bd88-416b2e9e888b");
inline constexpr IID IID_IClassFactory = MakeGuid("9faeb1ed-4d01-4c68-90a0-d0814311d95f");
inline constexpr IID IID_IDispatch = MakeGuid("69b3a9f5-403f-41a1-92d6-4f48d2d6828c");
inline constexpr IID IID_IControlWindow = MakeGuid("348e371f-138d-4c46-9db3-991f3ae17bff");
inline constexpr IID IID_ISpecifyPropertyPages = MakeGuid("f0aabdfa-b27c-4f1b-a74c-5c2a5d39ade1");
inline constexpr IID IID_IPropertyPage = MakeGuid("059ccf26-b27b-4441-9264-0eff162e5d22");

// The camera control module (QZCamOCX): its two classes, its type library and the
// dispatch and event interfaces of the control.
inline constexpr CLSID CLSID_QZCamCtrl = MakeGuid("449f9e84-62b4-4347-9d42-5e23859dc5bb");
inline constexpr CLSID CLSID_QZCamPropPage = MakeGuid("1f7dfdb1-22ff-47fd-8b8f-37a41d43c407");
inline constexpr GUID LIBID_QZCamOCXLib = MakeGuid("9ba6b7c2-63cb-4585-9cf6-0fc676a7b05b");
inline constexpr IID DIID__DQZCamOCX = MakeGuid("0b1fcc81-fcd5-4fb6-a6fc-916561ea46f4");
inline constexpr IID DIID__DQZCamOCXEvents = MakeGuid("5c442ba7-71cc-4cd5-ac73-cfecca226502");

}  // namespace qz::com
