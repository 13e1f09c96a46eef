#pragma once
// The application looks of the measurement program (commands 205 to 219): each
// a Qt style with the window and highlight colours of the class library's visual
// manager it stands for. The choice is kept as the class library keeps it, the
// value "ApplicationLook" of the program's workspace key, 215 by default.
namespace quantora {

constexpr int kFirstLook = 205;
constexpr int kLastLook = 219;
constexpr int kDefaultLook = 215;
constexpr const char* kWorkspaceKey = "HKEY_CURRENT_USER\\Software\\Quantora\\Quantora\\Workspace";
constexpr const char* kLookValue = "ApplicationLook";

struct ApplicationLook {
  int id;
  const char* name;
  const char* style;
  unsigned window;     // 0xRRGGBB, 0 for the style's own palette
  unsigned highlight;  // 0xRRGGBB
};

// The looks offered, in command order; null for an id that is not one.
const ApplicationLook* FindLook(int id);
const ApplicationLook* Looks(int* count);
// The stored look, or the default when none (or an unknown one) is stored.
int ReadApplicationLook();
// Stores the look; false when the registry cannot be written.
bool StoreApplicationLook(int id);
// Makes the look the application's style and palette.
void ApplyApplicationLook(int id);

}  // namespace quantora
