#pragma once
// Test helper for programs that already run in a private network namespace: a veth
// pair gives the namespace an Ethernet adapter (and a second "host" on its peer).
// Addresses come from the documentation range, and nothing leaves the namespace.
#include <cstdlib>
#include <string>

namespace qzt {

struct VethPair {
  std::string a, b;
  bool ok = false;

  // Creates a <-> b with addressA/24 on a and addressB/24 on b (either may be empty).
  VethPair(const std::string& nameA, const std::string& nameB, const std::string& addressA,
           const std::string& addressB)
      : a(nameA), b(nameB) {
    ok = Run("ip link add " + a + " type veth peer name " + b) && Up(a, addressA) && Up(b, addressB);
  }
  ~VethPair() {
    if (ok) Run("ip link del " + a);
  }
  VethPair(const VethPair&) = delete;
  VethPair& operator=(const VethPair&) = delete;

  static bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

 private:
  static bool Up(const std::string& name, const std::string& address) {
    if (!address.empty() && !Run("ip addr add " + address + "/24 dev " + name)) return false;
    return Run("ip link set " + name + " up");
  }
};

}  // namespace qzt
