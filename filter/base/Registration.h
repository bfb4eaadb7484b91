#pragma once
// Self-registration of a module: the setup data that describes a filter to the filter
// mapper, and the routine that writes (or removes) every class of the module's template
// table in the registry.

#include "platform/FilterMapper.h"

using AMOVIESETUP_MEDIATYPE = REGPINTYPES;
using AMOVIESETUP_PIN = REGFILTERPINS;

struct AMOVIESETUP_FILTER {
  const CLSID* clsID;
  const WCHAR* strName;
  DWORD dwMerit;
  UINT nPins;
  const AMOVIESETUP_PIN* lpPin;
};

// Registers (or unregisters) one filter with the mapper, in the category of ordinary filters.
HRESULT AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* filter, IFilterMapper2* mapper, BOOL reg);
// The same through a filter mapper of its own.
HRESULT AMovieSetupRegisterFilter(const AMOVIESETUP_FILTER* filter, BOOL reg);

// For every template of the module: "CLSID\{clsid}" named after the template, with
// "InprocServer32" = the module's path and "ThreadingModel" = "Both"; and every template with
// setup data registered with the filter mapper. Unregistering removes both. Either is one
// registry transaction: all of the module's keys change, or none.
HRESULT AMovieDllRegisterServer2(BOOL reg);
