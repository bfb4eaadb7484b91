/*
 * Relays seeking and position calls from a filter to whatever is connected to one of its pins.
 * Each relayed method expands SEEKING or POSITION, which wraps the call in a lambda for Forward;
 * Forward gets the interface from GetPeer, makes the call and returns its result. No position,
 * rate or format is kept here, so the answers are the peer's own. The four IDispatch methods are
 * the exception and are answered locally.
 */
#include "filter/base/PosPassThru.h"

#include "platform/ComPtr.h"

CPosPassThru::CPosPassThru(const char* name, IUnknown* outer, HRESULT* phr, IPin* pin)
    : CUnknown(name, outer), pin_(pin) {
  // *phr is written only on failure, so an earlier error survives. The object still exists with a
  // null pin, and GetPeer then reports VFW_E_NOT_CONNECTED.
  if (pin == nullptr && phr != nullptr) *phr = E_POINTER;
}

STDMETHODIMP CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), object);
  // IDispatch is answered through IMediaPosition, the base that derives from it; IMediaSeeking
  // derives straight from IUnknown.
  if (riid == IID_IMediaPosition || riid == IID_IDispatch)
    return GetInterface(static_cast<IMediaPosition*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

HRESULT CPosPassThru::GetPeer(REFIID iid, void** peer) {
  *peer = nullptr;
  ComPtr<IPin> connected;
  // The connection is looked up on every call, so a pin that is reconnected needs no update here.
  if (pin_ == nullptr || FAILED(pin_->ConnectedTo(connected.Put())) || connected == nullptr) return VFW_E_NOT_CONNECTED;
  const HRESULT hr = connected->QueryInterface(iid, peer);
  // Whatever code the query failed with, callers see E_NOINTERFACE.
  return FAILED(hr) ? E_NOINTERFACE : S_OK;
}

// The local ComPtr holds the peer for the length of the call and releases it on return. Errors
// from GetPeer come back before the call is made, so the caller's output arguments are then
// untouched.
template <class Interface, class Call>
HRESULT CPosPassThru::Forward(REFIID iid, Call call) {
  ComPtr<Interface> peer;
  const HRESULT hr = GetPeer(iid, peer.PutVoid());
  if (FAILED(hr)) return hr;
  return call(peer.Get());
}

// Holds the return statement itself, so it must be the last thing in a method. The lambda captures
// the arguments by reference, which works because Forward runs it before returning. SetRate(2.0),
// for example, becomes peer->SetRate(2.0) on the IMediaSeeking that GetPeer found.
#define SEEKING(expression) \
  return Forward<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* peer) { return peer->expression; })
#define POSITION(expression) \
  return Forward<IMediaPosition>(IID_IMediaPosition, [&](IMediaPosition* peer) { return peer->expression; })

STDMETHODIMP CPosPassThru::GetCapabilities(DWORD* capabilities) { SEEKING(GetCapabilities(capabilities)); }
STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD* capabilities) { SEEKING(CheckCapabilities(capabilities)); }
STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID* format) { SEEKING(IsFormatSupported(format)); }
STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID* format) { SEEKING(QueryPreferredFormat(format)); }
STDMETHODIMP CPosPassThru::GetTimeFormat(GUID* format) { SEEKING(GetTimeFormat(format)); }
STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID* format) { SEEKING(IsUsingTimeFormat(format)); }
STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID* format) { SEEKING(SetTimeFormat(format)); }
STDMETHODIMP CPosPassThru::GetDuration(LONGLONG* duration) { SEEKING(GetDuration(duration)); }
STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG* stop) { SEEKING(GetStopPosition(stop)); }
STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG* current) { SEEKING(GetCurrentPosition(current)); }
STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                             const GUID* sourceFormat) {
  SEEKING(ConvertTimeFormat(target, targetFormat, source, sourceFormat));
}
// The caller's own pointers go upstream, so anything the peer writes back lands directly in the
// caller's variables.
STDMETHODIMP CPosPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  SEEKING(SetPositions(current, currentFlags, stop, stopFlags));
}
STDMETHODIMP CPosPassThru::GetPositions(LONGLONG* current, LONGLONG* stop) { SEEKING(GetPositions(current, stop)); }
STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  SEEKING(GetAvailable(earliest, latest));
}
STDMETHODIMP CPosPassThru::SetRate(double rate) { SEEKING(SetRate(rate)); }
STDMETHODIMP CPosPassThru::GetRate(double* rate) { SEEKING(GetRate(rate)); }
STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG* preroll) { SEEKING(GetPreroll(preroll)); }

// A count of 0 is how an automation object says that it has no type information.
STDMETHODIMP CPosPassThru::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}
STDMETHODIMP CPosPassThru::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
STDMETHODIMP CPosPassThru::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
// Scripting clients can obtain IDispatch but cannot call through it; the position methods work
// only as direct interface calls.
STDMETHODIMP CPosPassThru::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// From here on times are REFTIME, seconds in floating point, and are passed on without conversion
// to the LONGLONG positions above.
STDMETHODIMP CPosPassThru::get_Duration(REFTIME* length) { POSITION(get_Duration(length)); }
STDMETHODIMP CPosPassThru::put_CurrentPosition(REFTIME time) { POSITION(put_CurrentPosition(time)); }
STDMETHODIMP CPosPassThru::get_CurrentPosition(REFTIME* time) { POSITION(get_CurrentPosition(time)); }
STDMETHODIMP CPosPassThru::get_StopTime(REFTIME* time) { POSITION(get_StopTime(time)); }
STDMETHODIMP CPosPassThru::put_StopTime(REFTIME time) { POSITION(put_StopTime(time)); }
STDMETHODIMP CPosPassThru::get_PrerollTime(REFTIME* time) { POSITION(get_PrerollTime(time)); }
STDMETHODIMP CPosPassThru::put_PrerollTime(REFTIME time) { POSITION(put_PrerollTime(time)); }
// Goes to the peer's IMediaPosition, not through SetRate: a peer that offers only IMediaSeeking
// makes this E_NOINTERFACE although SetRate works.
STDMETHODIMP CPosPassThru::put_Rate(double rate) { POSITION(put_Rate(rate)); }
STDMETHODIMP CPosPassThru::get_Rate(double* rate) { POSITION(get_Rate(rate)); }
STDMETHODIMP CPosPassThru::CanSeekForward(LONG* canSeek) { POSITION(CanSeekForward(canSeek)); }
STDMETHODIMP CPosPassThru::CanSeekBackward(LONG* canSeek) { POSITION(CanSeekBackward(canSeek)); }
