#pragma once
// The filter mapper built into this layer (CLSID_FilterMapper2): it keeps each registered
// filter in the registry, under HKEY_CLASSES_ROOT "CLSID\{category}\Instance\{instance}",
// with its name ("FriendlyName"), class ("CLSID"), merit ("Merit") and pins ("Pins\0000",
// ... each with "Name", "Flags" (REG_PINFLAG_B_*), "Instances", "ConnectsToFilter",
// "ConnectsToPin" and media types "Types\0000", ... with "MajorType" and "SubType").
// The instance is the filter's CLSID unless the caller names one. Categories are not
// created and matching filters are not searched (E_NOTIMPL); ListRegisteredFilters reads
// the entries back.

#include <string>
#include <vector>

#include "platform/Com.h"

namespace tarnwick::platform {

struct RegisteredPinType {
  GUID majorType;
  GUID subType;
};

struct RegisteredPin {
  std::u16string name;
  DWORD flags = 0;
  UINT instances = 0;
  CLSID connectsToFilter{};
  std::u16string connectsToPin;
  std::vector<RegisteredPinType> types;
};

struct RegisteredFilter {
  CLSID clsid{};
  std::u16string name;
  DWORD merit = 0;
  std::vector<RegisteredPin> pins;
};

HRESULT CreateFilterMapper(IUnknown* outer, REFIID riid, void** object);

// The filters registered in category, in the order of their instance names; none when the
// category holds none. A failure of the registry comes back as its Win32 error.
HRESULT ListRegisteredFilters(REFCLSID category, std::vector<RegisteredFilter>& filters);

}  // namespace tarnwick::platform
