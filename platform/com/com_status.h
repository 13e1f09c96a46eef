#pragma once
// Result codes of the component layer, with the values COM gives them, so hosts
// compare and print the numbers they know.
#include <cstdint>

namespace qz::com {

using HRESULT = int32_t;

constexpr HRESULT Code(uint32_t value) { return static_cast<HRESULT>(value); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = Code(0x80004001u);
constexpr HRESULT E_NOINTERFACE = Code(0x80004002u);
constexpr HRESULT E_POINTER = Code(0x80004003u);
constexpr HRESULT E_FAIL = Code(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = Code(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = Code(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = Code(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = Code(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = Code(0x80040154u);
constexpr HRESULT CO_E_CLASSSTRING = Code(0x800401F3u);     // not a ProgID or class id
constexpr HRESULT CO_E_DLLNOTFOUND = Code(0x800401F8u);  // the server library cannot be loaded
constexpr HRESULT CO_E_ERRORINDLL = Code(0x800401F9u);      // it lacks the entry points
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = Code(0x8002802Bu);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = Code(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = Code(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = Code(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = Code(0x80020007u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = Code(0x8002000Eu);
constexpr HRESULT SELFREG_E_TYPELIB = Code(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = Code(0x80040201u);

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

// Dispatch identifiers and call kinds.
using DISPID = int32_t;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_ABOUTBOX = -552;
constexpr uint16_t DISPATCH_METHOD = 0x1;
constexpr uint16_t DISPATCH_PROPERTYGET = 0x2;

// Automation's Boolean.
using VARIANT_BOOL = int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

}  // namespace qz::com
