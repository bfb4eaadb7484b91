#pragma once
// Enumerates a pin's preferred media types, asking the pin for each position as it goes.
// The types handed out are CoTaskMemAlloc copies for the caller to free with
// DeleteMediaType.

#include "filter/base/Unknown.h"
#include "platform/ComPtr.h"
#include "platform/FilterInterfaces.h"

class CBasePin;

class CEnumMediaTypes final : public CUnknown, public IEnumMediaTypes {
 public:
  // A new enumerator with one reference taken (it holds one on the pin), or null when
  // memory runs out.
  static IEnumMediaTypes* Create(CBasePin* pin, ULONG position = 0);
  ~CEnumMediaTypes() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

  STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  STDMETHODIMP Skip(ULONG count) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumMediaTypes** copy) override;

 private:
  CEnumMediaTypes(CBasePin* pin, ULONG position);
  // False past the pin's last type.
  bool Exists(ULONG position);

  const ComPtr<CBasePin> pin_;
  ULONG position_;
};
