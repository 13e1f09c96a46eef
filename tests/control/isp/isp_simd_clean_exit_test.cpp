// The AVX2 kernels as built: each one is vector code (its own instructions use the
// 256-bit registers, so the work is not left to the compiler's vectoriser or to
// helper calls), and each leaves those registers clean: on every return, vzeroupper
// comes after the last instruction that touches a 256-bit register. A kernel that
// returns with dirty upper halves makes the next SSE code on the thread (a library's
// colour conversion, the display conversion) run up to three times slower.
//
// Read from the test program's own machine code with objdump and nm (binutils).
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/isp/isp_simd.h"

namespace {

struct Located {
  std::string file;
  uintptr_t address = 0;  // in the file's own addresses
};

// This program's file (a child process reading /proc/self/exe would read itself).
std::string ProgramPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// The file a function is in and its address there.
Located Locate(const void* fn) {
  struct Search {
    uintptr_t target;
    Located found;
  } search{reinterpret_cast<uintptr_t>(fn), {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD) continue;
          const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
          if (s->target >= start && s->target < start + ph.p_memsz) {
            const bool main = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
            s->found.file = main ? ProgramPath() : info->dlpi_name;
            s->found.address = s->target - info->dlpi_addr;
            return 1;
          }
        }
        return 0;
      },
      &search);
  return search.found;
}

std::string Run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

bool HaveBinutils() { return std::system("objdump --version >/dev/null 2>&1 && nm --version >/dev/null 2>&1") == 0; }

// Sizes of the program's functions by address, from its symbol table.
std::map<uint64_t, uint64_t> FunctionSizes(const std::string& file) {
  std::map<uint64_t, uint64_t> sizes;
  std::istringstream lines(Run("nm -S --defined-only '" + file + "'"));
  for (std::string line; std::getline(lines, line);) {
    // "address size type name"; symbols without a size have no second number.
    std::istringstream fields(line);
    std::string addr, size, type;
    if (!(fields >> addr >> size >> type) || type.size() != 1) continue;
    sizes[std::strtoull(addr.c_str(), nullptr, 16)] = std::strtoull(size.c_str(), nullptr, 16);
  }
  return sizes;
}

struct Instruction {
  uint64_t address;
  std::string text;  // mnemonic and operands
};

// The machine code of [lo, hi) of a file.
std::vector<Instruction> Disassemble(const std::string& file, uint64_t lo, uint64_t hi) {
  std::ostringstream command;
  command << "objdump -d --no-show-raw-insn --start-address=0x" << std::hex << lo << " --stop-address=0x" << hi
          << " '" << file << "'";
  std::vector<Instruction> out;
  std::istringstream dump(Run(command.str()));
  for (std::string line; std::getline(dump, line);) {
    // "  1234:\tvmovdqu %ymm0,(%rax)"
    const size_t colon = line.find(":\t");
    if (colon == std::string::npos || line.find_first_not_of(" 0123456789abcdef") != colon) continue;
    out.push_back({std::strtoull(line.c_str(), nullptr, 16), line.substr(colon + 2)});
  }
  return out;
}

bool Mentions(const std::string& instruction, const char* what) { return instruction.find(what) != std::string::npos; }
bool IsReturn(const std::string& instruction) { return instruction.rfind("ret", 0) == 0; }

struct Entry {
  std::string name;
  const void* fn;
};

std::vector<Entry> Entries(const qz::isp::SimdKernels& k) {
  std::vector<Entry> e;
  for (int l = 0; l < qz::isp::kPixelLayouts; ++l) {
    const std::string layout = " layout " + std::to_string(l);
    e.push_back({"demosaicRowPair" + layout, reinterpret_cast<const void*>(k.demosaicRowPair[l])});
    e.push_back({"packHalfRows" + layout, reinterpret_cast<const void*>(k.packHalfRows[l])});
    e.push_back({"demosaicPlanesToPixels" + layout, reinterpret_cast<const void*>(k.demosaicPlanesToPixels[l])});
  }
  e.push_back({"pipelineRowPair8", reinterpret_cast<const void*>(k.pipelineRowPair8)});
  e.push_back({"reduce12", reinterpret_cast<const void*>(k.reduce12)});
  e.push_back({"sharpenRow", reinterpret_cast<const void*>(k.sharpenRow)});
  e.push_back({"demosaicPlanesToHalves", reinterpret_cast<const void*>(k.demosaicPlanesToHalves)});
  e.push_back({"contrastRow", reinterpret_cast<const void*>(k.contrastRow)});
  return e;
}

// Each kernel's instructions, by name; empty when the machine code cannot be read.
std::vector<std::pair<std::string, std::vector<std::string>>> KernelCode(const qz::isp::SimdKernels& k) {
  std::vector<std::pair<std::string, std::vector<std::string>>> result;
  const std::vector<Entry> entries = Entries(k);
  std::vector<Located> at;
  for (const Entry& e : entries) at.push_back(Locate(e.fn));
  if (at.empty() || at[0].file.empty()) return result;
  const auto sizes = FunctionSizes(at[0].file);
  uint64_t lo = UINT64_MAX, hi = 0;
  for (const Located& a : at) {
    const auto size = sizes.find(a.address);
    if (a.file != at[0].file || size == sizes.end() || size->second == 0) return result;
    lo = std::min<uint64_t>(lo, a.address);
    hi = std::max<uint64_t>(hi, a.address + size->second);
  }
  // The kernels of a level lie together: one read of the span covers them all.
  const std::vector<Instruction> code = Disassemble(at[0].file, lo, hi);
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint64_t begin = at[i].address, end = begin + sizes.at(begin);
    std::vector<std::string> own;
    for (const Instruction& ins : code) {
      if (ins.address >= begin && ins.address < end) own.push_back(ins.text);
    }
    result.emplace_back(entries[i].name, std::move(own));
  }
  return result;
}

TEST(IspSimdCleanExit, EveryAvx2KernelIsVectorCodeAndReturnsClean) {
#if !defined(QZ_ISP_SIMD_KERNELS)
  GTEST_SKIP() << "no vector kernels in this build";
#else
  if (!HaveBinutils()) GTEST_SKIP() << "objdump and nm are needed to read the machine code";
  const auto kernels = KernelCode(*qz::isp::Avx2Kernels());
  ASSERT_FALSE(kernels.empty()) << "the kernels' machine code could not be found";
  for (const auto& [name, code] : kernels) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(code.empty()) << "no machine code found for the kernel";
    bool vector = false;
    int returns = 0;
    for (size_t i = 0; i < code.size(); ++i) {
      vector = vector || Mentions(code[i], "%ymm");
      if (!IsReturn(code[i])) continue;
      ++returns;
      // Back from the return: vzeroupper must come before any use of a 256-bit register.
      bool clean = false;
      for (size_t b = i; b-- > 0;) {
        if (Mentions(code[b], "vzeroupper")) {
          clean = true;
          break;
        }
        if (Mentions(code[b], "%ymm")) break;
      }
      EXPECT_TRUE(clean) << "return at instruction " << i << " with dirty upper halves";
    }
    EXPECT_TRUE(vector) << "no 256-bit instruction in the kernel itself";
    EXPECT_GT(returns, 0);
  }
#endif
}

TEST(IspSimdCleanExit, Sse41KernelsAreVectorCode) {
#if !defined(QZ_ISP_SIMD_KERNELS)
  GTEST_SKIP() << "no vector kernels in this build";
#else
  if (!HaveBinutils()) GTEST_SKIP() << "objdump and nm are needed to read the machine code";
  const auto kernels = KernelCode(*qz::isp::Sse41Kernels());
  ASSERT_FALSE(kernels.empty()) << "the kernels' machine code could not be found";
  for (const auto& [name, code] : kernels) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(code.empty()) << "no machine code found for the kernel";
    bool vector = false, wide = false;
    for (const std::string& i : code) {
      vector = vector || Mentions(i, "%xmm");
      wide = wide || Mentions(i, "%ymm");
    }
    EXPECT_TRUE(vector);
    EXPECT_FALSE(wide) << "256-bit code in a kernel meant for processors without AVX2";
  }
#endif
}

}  // namespace
