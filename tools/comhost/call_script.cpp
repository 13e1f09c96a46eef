/*
 * Turns a list of command-line words into automation calls on an IDispatch object and runs them in
 * order. ParseSteps checks the words against the type info: a "--sleep=" word becomes a wait step,
 * and any other word must name a method and is followed by one word for each of its non-output
 * parameters. RunSteps then resolves each method's DISPID with GetIDsOfNames and converts the
 * words into variants. It invokes the method and prints the call with its result and output
 * values; "$" reuses the previous integer result of the parameter's width. PrintMembers lists each
 * function's id, result type and parameters.
 */
#include "call_script.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <thread>

#include "platform/com/bstr_text.h"

namespace comhost {

namespace {

using namespace qz::com;

// Only by-reference 32- and 64-bit integers are outputs. A by-reference string still takes a word
// from the script, because ParseSteps and RunSteps skip just these two types.
bool IsOutput(uint16_t vt) { return vt == (VT_I4 | VT_BYREF) || vt == (VT_I8 | VT_BYREF); }

// Widens each char into one char16_t unchanged, so the result is only right for ASCII text.
std::u16string Wide(const char* ascii) { return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii)); }

const char* TypeName(uint16_t vt) {
  switch (vt) {
    case VT_EMPTY: return "void";
    case VT_I4: return "long";
    case VT_I8: return "int64";
    case VT_BOOL: return "bool";
    case VT_BSTR: return "string";
    case VT_I4 | VT_BYREF: return "long*";
    case VT_I8 | VT_BYREF: return "int64*";
    case VT_BSTR | VT_BYREF: return "string*";
    default: return "?";
  }
}

// Accepts signed decimal or "0x" hex. Hex is read unsigned and refused above INT64_MAX, so
// "0xFFFFFFFF" gives 4294967295, which must then fit [min, max]. An empty word, trailing
// characters or overflow reported through errno all fail.
bool ParseInteger(const std::string& word, int64_t min, int64_t max, int64_t* out) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  long long v = 0;
  if (hex) {
    const unsigned long long u = std::strtoull(word.c_str() + 2, &end, 16);
    if (u > static_cast<unsigned long long>(INT64_MAX)) return false;
    v = static_cast<long long>(u);
  } else {
    v = std::strtoll(word.c_str(), &end, 10);
  }
  if (errno != 0 || end == nullptr || *end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

// I4 results print as signed decimal and I8 results as the hex of their bits, because I8 results
// may be image addresses (see RunSteps).
std::string Describe(const Variant& v) {
  char buf[64];
  switch (v.Type()) {
    case VT_EMPTY:
      return "";
    case VT_I4:
      std::snprintf(buf, sizeof buf, "%d", v.GetI4());
      return buf;
    case VT_I8:
      std::snprintf(buf, sizeof buf, "0x%" PRIx64, static_cast<uint64_t>(v.GetI8()));
      return buf;
    case VT_BOOL:
      return v.GetBool() != VARIANT_FALSE ? "TRUE" : "FALSE";
    case VT_BSTR: {
      std::string narrow;
      return Utf16ToUtf8(v.GetStr(), &narrow) ? "\"" + narrow + "\"" : "<not text>";
    }
    default:
      return "?";
  }
}

}  // namespace

bool ParseSteps(const TypeInfo& type, const std::vector<std::string>& words, std::vector<Step>* steps,
                std::string* error) {
  // Steps pushed before an error stay in the vector when false is returned.
  steps->clear();
  for (size_t i = 0; i < words.size();) {
    const std::string& word = words[i];
    // rfind at position 0 is a prefix test. The wait must lie in 0..3600000 ms, at most one hour.
    if (word.rfind("--sleep=", 0) == 0) {
      Step step;
      step.sleep = true;
      if (!ParseInteger(word.substr(8), 0, 3600000, &step.sleepMs)) {
        *error = "bad wait: " + word;
        return false;
      }
      steps->push_back(step);
      ++i;
      continue;
    }
    std::u16string wide;
    const FuncDesc* func = Utf8ToUtf16(word, &wide) ? FindFuncByName(type, wide) : nullptr;
    if (func == nullptr) {
      *error = "no method " + word + " in " + type.name;
      return false;
    }
    Step step;
    step.method = func->name;
    ++i;
    for (const ParamDesc& param : func->params) {
      // Output parameters take no word; RunSteps supplies their storage.
      if (IsOutput(param.vt)) continue;
      if (i >= words.size()) {
        *error = step.method + ": missing " + param.name;
        return false;
      }
      step.words.push_back(words[i++]);
    }
    steps->push_back(std::move(step));
  }
  return true;
}

// Returns kRefused at the first failed lookup, unusable argument or failed Invoke, and runs no
// later steps. Otherwise it returns kCallFailed if any call answered VARIANT_FALSE, else kDone.
RunResult RunSteps(IDispatch* object, const TypeInfo& type, const std::vector<Step>& steps, std::ostream& out,
                   std::ostream& err, Wait wait) {
  bool answeredFalse = false;
  // The last result of each integer type, for "$".
  Variant lastI4;
  Variant lastI8;
  for (const Step& step : steps) {
    if (step.sleep) {
      // A caller-supplied wait replaces the real sleep.
      if (wait != nullptr) {
        wait(step.sleepMs);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(step.sleepMs));
      }
      continue;
    }
    // The member's DISPID by name, as any automation host finds it.
    const std::u16string name = Wide(step.method.c_str());
    const char16_t* names[] = {name.c_str()};
    DISPID id = DISPID_UNKNOWN;
    if (const HRESULT hr = object->GetIDsOfNames(names, 1, &id); Failed(hr)) {
      err << step.method << ": GetIDsOfNames failed: " << std::hex << static_cast<uint32_t>(hr) << std::dec << "\n";
      return RunResult::kRefused;
    }
    const FuncDesc* func = FindFunc(type, id);
    const size_t n = func->params.size();
    std::vector<Variant> args(n);  // declaration order here, reversed below
    // These vectors are sized once before any Ref variant points into them, so the pointers stay
    // valid through Invoke and the printing that follows.
    std::vector<int32_t> outI4(n, 0);
    std::vector<int64_t> outI8(n, 0);
    std::vector<std::u16string> texts(n);
    std::string shown;
    size_t w = 0;
    for (size_t p = 0; p < n; ++p) {
      const ParamDesc& param = func->params[p];
      if (param.vt == (VT_I4 | VT_BYREF)) {
        args[p] = Variant::RefI4(&outI4[p]);
        continue;
      }
      if (param.vt == (VT_I8 | VT_BYREF)) {
        args[p] = Variant::RefI8(&outI8[p]);
        continue;
      }
      // step.words holds exactly one word for each non-output parameter, as ParseSteps built it
      // against the same type.
      const std::string& word = step.words[w++];
      if (!shown.empty()) shown += ", ";
      shown += word;
      int64_t number = 0;
      const bool usePrevious = word == "$";
      bool ok = true;
      switch (param.vt) {
        case VT_I4:
          if (usePrevious) {
            ok = lastI4.Type() == VT_I4;
            number = lastI4.GetI4();
          } else {
            // The upper bound is UINT32_MAX, so unsigned values are allowed. The cast through
            // uint32_t keeps the bits: "0xFFFFFFFF" is passed as -1.
            ok = ParseInteger(word, INT32_MIN, UINT32_MAX, &number);
          }
          args[p] = Variant::I4(static_cast<int32_t>(static_cast<uint32_t>(number)));
          break;
        case VT_I8:
          if (usePrevious) {
            ok = lastI8.Type() == VT_I8;
            number = lastI8.GetI8();
          } else {
            ok = ParseInteger(word, INT64_MIN, INT64_MAX, &number);
          }
          args[p] = Variant::I8(number);
          break;
        case VT_BOOL:
          ok = word == "TRUE" || word == "FALSE";
          // Any word other than exactly TRUE or FALSE is refused above.
          args[p] = Variant::Bool(word == "TRUE");
          break;
        case VT_BSTR:
          ok = Utf8ToUtf16(word, &texts[p]);
          args[p] = Variant::Str(texts[p]);
          break;
        case VT_BSTR | VT_BYREF:
          ok = Utf8ToUtf16(word, &texts[p]);
          args[p] = Variant::RefStr(&texts[p]);
          break;
        default:
          ok = false;
      }
      if (!ok) {
        err << step.method << ": " << param.name << " cannot take \"" << word << "\" (" << TypeName(param.vt)
            << ")\n";
        return RunResult::kRefused;
      }
    }
    // IDispatch::Invoke takes its arguments last parameter first, so the declaration-order list is
    // reversed.
    std::vector<Variant> reversed(args.rbegin(), args.rend());
    DispParams params{reversed.data(), static_cast<uint32_t>(reversed.size())};
    Variant result;
    uint32_t argErr = 0;
    if (const HRESULT hr = object->Invoke(id, DISPATCH_METHOD, &params, &result, &argErr); Failed(hr)) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
      err << step.method << ": Invoke failed: " << code << "\n";
      return RunResult::kRefused;
    }
    out << step.method << "(" << shown << ")";
    if (!result.IsEmpty()) out << " -> " << Describe(result);
    int32_t width = 0, height = 0;
    for (size_t p = 0; p < n; ++p) {
      const ParamDesc& param = func->params[p];
      if (param.vt == (VT_I4 | VT_BYREF)) {
        out << " " << param.name << "=" << outI4[p];
        // Outputs named pWidth and pHeight give the image size that is checked below.
        const std::string_view pn = param.name;
        if (pn == "pWidth") width = outI4[p];
        if (pn == "pHeight") height = outI4[p];
      } else if (param.vt == (VT_I8 | VT_BYREF)) {
        out << " " << param.name << "=" << outI8[p];
      }
    }
    // An image address with its size: the host reads the image as a host would.
    int64_t bpp = 0;
    for (size_t p = 0; p < n; ++p) {
      if (std::string_view(func->params[p].name) == "bpp") bpp = args[p].GetI4();
    }
    // A nonzero I8 result is read as the address of width*height*bpp/8 bytes. For example, 640x480
    // at bpp 24 sums 921600 bytes and prints their integer mean.
    if (result.Type() == VT_I8 && result.GetI8() != 0 && width > 0 && height > 0 && (bpp == 8 || bpp == 24 || bpp == 32)) {
      const auto* pixels = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(result.GetI8()));
      const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * static_cast<uint64_t>(bpp / 8);
      uint64_t sum = 0;
      for (uint64_t b = 0; b < bytes; ++b) sum += pixels[b];
      out << " bytes=" << bytes << " mean=" << (bytes != 0 ? sum / bytes : 0);
    }
    out << "\n";
    out.flush();
    // The last results are updated after printing, so a "$" in this step refers to an earlier
    // step's result.
    if (result.Type() == VT_BOOL && result.GetBool() == VARIANT_FALSE) answeredFalse = true;
    if (result.Type() == VT_I4) lastI4 = result;
    if (result.Type() == VT_I8) lastI8 = result;
  }
  return answeredFalse ? RunResult::kCallFailed : RunResult::kDone;
}

// Prints one line per function: its id, result type, name and typed parameters.
void PrintMembers(const TypeInfo& type, std::ostream& out) {
  out << type.name << "\n";
  for (const FuncDesc& f : type.funcs) {
    out << "  " << f.id << " " << TypeName(f.resultVt) << " " << f.name << "(";
    for (size_t p = 0; p < f.params.size(); ++p) {
      out << (p ? ", " : "") << TypeName(f.params[p].vt) << " " << f.params[p].name;
    }
    out << ")\n";
  }
}

}  // namespace comhost
