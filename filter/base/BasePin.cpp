/*
 * Negotiates, records and ends the connection between this pin and a pin of another filter.
 * Connect goes through AgreeMediaType to AttemptConnection, which calls the other pin's
 * ReceiveConnection. Each side checks the direction and the type, records its peer, stores the
 * type and then runs CompleteConnect; derived pins hook into these steps. Making or ending a
 * connection needs a stopped filter and holds the lock.
 */
#include "filter/base/BasePin.h"

#include <cstring>
#include <new>

#include "filter/base/BaseFilter.h"
#include "filter/base/EnumMediaTypes.h"

CBasePin::CBasePin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name,
                   PIN_DIRECTION direction)
    : CUnknown(objectName, nullptr), m_dir(direction), m_pLock(lock), m_pFilter(filter) {
  try {
    if (name != nullptr) m_pName = name;
  } catch (const std::bad_alloc&) {
    // A constructor has no return value, so the failure goes out through phr. Success leaves phr
    // untouched, and the caller must set it beforehand.
    if (phr != nullptr) *phr = E_OUTOFMEMORY;
  }
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (riid == IID_IPin) return GetInterface(static_cast<IPin*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

// References to the pin are counted on its filter, so a client that holds only a pin keeps the
// whole filter alive.
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

STDMETHODIMP CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (receivePin == nullptr) return E_POINTER;
  const CAutoLock hold(m_pLock);
  if (m_Connected != nullptr) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  return AgreeMediaType(receivePin, static_cast<const CMediaType*>(type));
}

HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const CMediaType* type) {
  // A complete type is tried alone, without falling back to the lists. A null or partial type goes
  // on to them, a partial one acting as a filter.
  if (type != nullptr && !type->IsPartiallySpecified()) return AttemptConnection(receivePin, type);
  HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
  for (int pass = 0; pass < 2; ++pass) {
    // With m_bTryMyTypesFirst false, pass 0 compares true with false and takes the other pin's
    // list; pass 1 compares false with false and takes this pin's own.
    const bool mine = (pass == 0) == m_bTryMyTypesFirst;
    ComPtr<IEnumMediaTypes> types;
    const HRESULT hr = mine ? EnumMediaTypes(types.Put()) : receivePin->EnumMediaTypes(types.Put());
    // A side that cannot list its types is passed over, and the failure kept so far stands.
    if (FAILED(hr)) continue;
    const HRESULT tried = TryMediaTypes(receivePin, type, types.Get());
    if (SUCCEEDED(tried)) return S_OK;
    // A refusal says only that no type fitted; any other failure says why, so it is kept.
    if (tried != VFW_E_NO_ACCEPTABLE_TYPES) failure = tried;
  }
  return failure;
}

HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types) {
  HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
  AM_MEDIA_TYPE* candidate = nullptr;
  ULONG fetched = 0;
  while (types->Next(1, &candidate, &fetched) == S_OK && fetched == 1) {
    const auto* type = static_cast<const CMediaType*>(candidate);
    HRESULT hr = VFW_E_NO_ACCEPTABLE_TYPES;
    if (partial == nullptr || type->MatchesPartial(partial)) hr = AttemptConnection(receivePin, type);
    // The fetched type belongs to this loop and is freed whether or not the attempt succeeded.
    DeleteMediaType(candidate);
    if (SUCCEEDED(hr)) return S_OK;
    // Plain refusals are forgotten and the last other failure is kept: results of
    // VFW_E_TYPE_NOT_ACCEPTED, E_OUTOFMEMORY and E_FAIL in turn return E_OUTOFMEMORY.
    if (hr != VFW_E_NO_ACCEPTABLE_TYPES && hr != VFW_E_TYPE_NOT_ACCEPTED && hr != E_FAIL && hr != E_INVALIDARG)
      failure = hr;
  }
  return failure;
}

HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* type) {
  HRESULT hr = CheckConnect(receivePin);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  hr = CheckMediaType(type);
  // Only S_OK accepts the type; S_FALSE is a success code but counts as a refusal.
  if (hr == S_OK) {
    // Recorded before the next steps, so that SetMediaType overrides and a peer calling
    // ConnectedTo already see the connection.
    m_Connected = ComPtr<IPin>(receivePin);
    hr = SetMediaType(type);
    if (SUCCEEDED(hr)) {
      hr = receivePin->ReceiveConnection(this, type);
      if (SUCCEEDED(hr)) {
        hr = CompleteConnect(receivePin);
        if (SUCCEEDED(hr)) return S_OK;
        // The peer has accepted by now and would stay connected, so it must be told. If
        // ReceiveConnection itself fails, undoing the peer's side is left to the peer.
        receivePin->Disconnect();
      }
    }
  } else if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) {
    // Gives the vague results one code, which TryMediaTypes treats as a plain refusal. Other
    // failures pass through unchanged.
    hr = VFW_E_TYPE_NOT_ACCEPTED;
  }
  DropConnection();
  return hr;
}

STDMETHODIMP CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (connector == nullptr || type == nullptr) return E_POINTER;
  const CAutoLock hold(m_pLock);
  if (m_Connected != nullptr) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  const auto* offered = static_cast<const CMediaType*>(type);
  hr = CheckMediaType(offered);
  if (hr != S_OK) {
    BreakConnect();
    return SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG ? VFW_E_TYPE_NOT_ACCEPTED : hr;
  }
  m_Connected = ComPtr<IPin>(connector);
  hr = SetMediaType(offered);
  // The receiving side completes first: the connecting pin runs its own CompleteConnect only after
  // this method has returned success.
  if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
  if (FAILED(hr)) {
    DropConnection();
    return hr;
  }
  return S_OK;
}

// Clears the peer before calling BreakConnect, the reverse of Disconnect, so an override of
// BreakConnect must cope with a null m_Connected.
void CBasePin::DropConnection() {
  m_Connected.Reset();
  BreakConnect();
  m_mt = CMediaType();
}

// Ends this side only; the other pin needs its own Disconnect call.
STDMETHODIMP CBasePin::Disconnect() {
  const CAutoLock hold(m_pLock);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  if (m_Connected == nullptr) return S_FALSE;
  const HRESULT hr = BreakConnect();
  // If BreakConnect fails, the peer and the type stay in place and the pin remains connected.
  if (FAILED(hr)) return hr;
  m_Connected.Reset();
  m_mt = CMediaType();
  return S_OK;
}

// Takes no lock: downstream filters ask on the streaming thread (a renderer's position
// pass-through does at the end of the stream) while Stop holds the filter's lock and waits
// for that thread to leave. The connection changes only while the filter is stopped.
STDMETHODIMP CBasePin::ConnectedTo(IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  *pin = m_Connected.Get();
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  m_Connected->AddRef();
  return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  const CAutoLock hold(m_pLock);
  if (m_Connected == nullptr) {
    // Leaves no stale pointers in the structure for a caller that frees it regardless of the
    // result.
    std::memset(type, 0, sizeof *type);
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(type, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (info == nullptr) return E_POINTER;
  info->pFilter = m_pFilter;
  // The caller must release this reference to the filter.
  m_pFilter->AddRef();
  info->dir = m_dir;
  const size_t length = m_pName.size() < MAX_PIN_NAME - 1 ? m_pName.size() : MAX_PIN_NAME - 1;
  std::memcpy(info->achName, m_pName.data(), length * sizeof(WCHAR));
  info->achName[length] = 0;
  return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (direction == nullptr) return E_POINTER;
  *direction = m_dir;
  return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* id) {
  if (id == nullptr) return E_POINTER;
  // Includes the terminator: the name "Input" takes room for six characters. The caller frees the
  // block with CoTaskMemFree.
  const size_t bytes = (m_pName.size() + 1) * sizeof(WCHAR);
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*id == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*id, m_pName.c_str(), bytes);
  return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  // Every other result, failures included, is reported as S_FALSE.
  return CheckMediaType(static_cast<const CMediaType*>(type)) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (types == nullptr) return E_POINTER;
  *types = CEnumMediaTypes::Create(this);
  return *types != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

STDMETHODIMP CBasePin::EndOfStream() { return S_OK; }

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  m_tStart = start;
  m_tStop = stop;
  m_dRate = rate;
  return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* type) { return m_mt.Set(*type); }

// Refuses two pins of the same direction, such as input to input. An override has to call this
// version to keep that check.
HRESULT CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION direction = PINDIR_INPUT;
  const HRESULT hr = pin->QueryDirection(&direction);
  if (FAILED(hr)) return hr;
  return direction == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect() { return S_OK; }

HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }

HRESULT CBasePin::GetMediaType(int, CMediaType*) { return E_UNEXPECTED; }

// These defaults let a state change pass unhindered. The filter calls them with its state lock
// held and for connected pins only.
HRESULT CBasePin::Active() { return S_OK; }

HRESULT CBasePin::Inactive() { return S_OK; }

HRESULT CBasePin::Run(REFERENCE_TIME) { return S_OK; }

// The pin has no state of its own; this reads the filter's without taking the lock.
BOOL CBasePin::IsStopped() const { return m_pFilter->IsStopped(); }
