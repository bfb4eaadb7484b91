/*
 * Registers a filter with the system's filter mapper, or removes it, from the filter's setup
 * description; AMovieSetupRegisterFilter creates the mapper and passes it to
 * AMovieSetupRegisterFilter2, which does the work.
 */
#include "filter/base/Registration.h"

#include "platform/ComPtr.h"

HRESULT AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* filter, IFilterMapper2* mapper, BOOL reg) {
  if (filter == nullptr || mapper == nullptr) return E_POINTER;
  if (!reg) {
    const HRESULT hr = mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *filter->clsID);
    // A filter that was never registered is as unregistered as it needs to be.
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? S_OK : hr;
  }
  // Version 1 of this structure takes the pins as the same kind of array that the setup
  // description holds, so rgPins can point at it without any conversion.
  REGFILTER2 data{};
  data.dwVersion = 1;
  data.dwMerit = filter->dwMerit;
  data.cPins = filter->nPins;
  data.rgPins = filter->lpPin;
  return mapper->RegisterFilter(*filter->clsID, filter->strName, nullptr, &CLSID_LegacyAmFilterCategory, nullptr,
                                &data);
}

HRESULT AMovieSetupRegisterFilter(const AMOVIESETUP_FILTER* filter, BOOL reg) {
  ComPtr<IFilterMapper2> mapper;
  const HRESULT hr =
      CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2, mapper.PutVoid());
  if (FAILED(hr)) return hr;
  return AMovieSetupRegisterFilter2(filter, mapper.Get(), reg);
}
