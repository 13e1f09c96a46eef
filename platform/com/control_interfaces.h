#pragma once
// What a host and an embedded control say to each other beyond dispatch calls,
// narrowed to what this system's control needs: the window the control shows its
// pictures in (in-place activation), the control's property pages, and a page's
// description.
#include <cstdint>
#include <string>

#include "platform/com/unknown.h"

namespace qz::com {

class IControlWindow : public IUnknown {
 public:
  // Activates the control in the host's window: a display target of the host
  // (qz::ddraw::Target*), which must outlive the control's use of it (until
  // SetWindow(nullptr) or the control's end). Null returns the control to its own
  // off-screen window. Takes effect at the next camera open.
  virtual HRESULT SetWindow(void* window) = 0;
  // The window the control shows pictures in now.
  virtual HRESULT GetWindow(void** window) = 0;

 protected:
  ~IControlWindow() = default;
};

class ISpecifyPropertyPages : public IUnknown {
 public:
  // The class ids of the control's property pages: up to capacity into pages,
  // *count the number there are. E_POINTER for a null count.
  virtual HRESULT GetPages(CLSID* pages, uint32_t capacity, uint32_t* count) = 0;

 protected:
  ~ISpecifyPropertyPages() = default;
};

struct PropPageInfo {
  std::string title;      // UTF-8, in the interface language
  int32_t width = 0;      // dialog units of the page's dialog
  int32_t height = 0;
  uint32_t dialogId = 0;  // the page's dialog resource
};

class IPropertyPage : public IUnknown {
 public:
  virtual HRESULT GetPageInfo(PropPageInfo* info) = 0;
  // S_FALSE: nothing to apply.
  virtual HRESULT IsPageDirty() = 0;
  virtual HRESULT Apply() = 0;

 protected:
  ~IPropertyPage() = default;
};

}  // namespace qz::com
