/*
 * Carries state changes from the filter to its connected pins and keeps its clock, name and place
 * in a graph. Leaving the stopped state calls Active on the pins, running calls their Run, and
 * Stop calls Inactive. State changes hold the lock shared with the pins, while GetState reads the
 * atomic state without it. The derived class supplies the pins through GetPinCount and GetPin,
 * which also serve enumeration and lookup.
 */
#include "filter/base/BaseFilter.h"

#include <cstring>
#include <new>
#include <vector>

#include "filter/base/BasePin.h"
#include "filter/base/EnumInterfaces.h"

namespace {

using CEnumPins = CEnumInterfaces<IEnumPins, IPin, IID_IEnumPins>;

// Copies a name into a fixed array, cut to fit with its terminator.
void CopyName(const WideString& name, WCHAR* target, size_t capacity) {
  // One place is kept for the terminator: with a capacity of 8, a name of 10 characters keeps its
  // first 7.
  const size_t length = name.size() < capacity - 1 ? name.size() : capacity - 1;
  std::memcpy(target, name.data(), length * sizeof(WCHAR));
  target[length] = 0;
}

}  // namespace

CBaseFilter::CBaseFilter(const char* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid)
    : CUnknown(name, outer), m_clsid(clsid), m_pLock(lock) {}

// The result pointer is never written, so the caller must give its variable a starting value.
CBaseFilter::CBaseFilter(const char* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid, HRESULT*)
    : CBaseFilter(name, outer, lock, clsid) {}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** object) {
  // IBaseFilter extends IMediaFilter, which extends IPersist, so one pointer answers for all
  // three.
  if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
    return GetInterface(static_cast<IBaseFilter*>(this), object);
  if (riid == IID_IAMovieSetup) return GetInterface(static_cast<IAMovieSetup*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = m_clsid;
  return S_OK;
}

STDMETHODIMP CBaseFilter::Stop() {
  const CAutoLock hold(m_pLock);
  HRESULT result = S_OK;
  if (m_State != State_Stopped) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin == nullptr || !pin->IsConnected()) continue;
      const HRESULT hr = pin->Inactive();
      // A failing pin does not end the loop: the others are still made inactive, the filter still
      // becomes stopped, and the first failure is returned.
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
  }
  m_State = State_Stopped;
  return result;
}

STDMETHODIMP CBaseFilter::Pause() {
  const CAutoLock hold(m_pLock);
  // From running to paused no pin is called; only the state changes.
  if (m_State == State_Stopped) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin == nullptr || !pin->IsConnected()) continue;
      const HRESULT hr = pin->Active();
      if (FAILED(hr)) return hr;
    }
  }
  m_State = State_Paused;
  return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME start) {
  const CAutoLock hold(m_pLock);
  m_tStart = start;
  if (m_State == State_Stopped) {
    // Pause takes the same lock again, so the lock must allow re-entry by its owner. The call is
    // virtual, so a derived filter's own Pause runs here too.
    const HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  // When the filter is already running, only the start time changes and the pins are not told.
  if (m_State != State_Running) {
    for (int i = 0; i < GetPinCount(); ++i) {
      CBasePin* pin = GetPin(i);
      if (pin == nullptr || !pin->IsConnected()) continue;
      const HRESULT hr = pin->Run(start);
      if (FAILED(hr)) return hr;
    }
  }
  m_State = State_Running;
  return S_OK;
}

// Answers at once with the current state; the timeout is not used.
STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (state == nullptr) return E_POINTER;
  *state = m_State;
  return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  const CAutoLock hold(m_pLock);
  m_pClock = ComPtr<IReferenceClock>(clock);
  return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** clock) {
  if (clock == nullptr) return E_POINTER;
  const CAutoLock hold(m_pLock);
  *clock = m_pClock.Get();
  // Having no clock is still a success, and the caller then receives null. Otherwise the caller
  // owns the reference added here.
  if (m_pClock != nullptr) m_pClock->AddRef();
  return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** pins) {
  if (pins == nullptr) return E_POINTER;
  std::vector<IPin*> list;
  try {
    for (int i = 0; i < GetPinCount(); ++i) {
      // Null pins are left out, so the list can be shorter than GetPinCount.
      if (CBasePin* pin = GetPin(i)) list.push_back(pin);
    }
  } catch (const std::bad_alloc&) {
    *pins = nullptr;
    return E_OUTOFMEMORY;
  }
  *pins = CEnumPins::Create(list);
  return *pins != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (id == nullptr || pin == nullptr) return E_POINTER;
  *pin = nullptr;
  for (int i = 0; i < GetPinCount(); ++i) {
    CBasePin* candidate = GetPin(i);
    // When two pins share a name, the one with the lower index is found.
    if (candidate != nullptr && candidate->Name() == id) return GetInterface(candidate, reinterpret_cast<void**>(pin));
  }
  return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (info == nullptr) return E_POINTER;
  CopyName(m_pName, info->achName, MAX_FILTER_NAME);
  info->pGraph = m_pGraph;
  // The caller must release this reference, although the filter holds none on the graph itself.
  if (m_pGraph != nullptr) m_pGraph->AddRef();
  return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  const CAutoLock hold(m_pLock);
  m_pGraph = graph;
  // Joining with a null graph is how the filter leaves one: both pointers end up null, and
  // NotifyEvent then returns E_NOTIMPL.
  m_pSink = nullptr;
  // Gives back the reference from the query when the method returns, so m_pSink is only borrowed.
  ComPtr<IMediaEventSink> sink;
  if (graph != nullptr && SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, sink.PutVoid()))) m_pSink = sink.Get();
  try {
    m_pName = name != nullptr ? name : WIDE("");
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

STDMETHODIMP CBaseFilter::Register() {
  const AMOVIESETUP_FILTER* setup = GetSetupData();
  return setup != nullptr ? AMovieSetupRegisterFilter(setup, TRUE) : S_FALSE;
}

STDMETHODIMP CBaseFilter::Unregister() {
  const AMOVIESETUP_FILTER* setup = GetSetupData();
  return setup != nullptr ? AMovieSetupRegisterFilter(setup, FALSE) : S_FALSE;
}

HRESULT CBaseFilter::NotifyEvent(LONG eventCode, LONG_PTR param1, LONG_PTR param2) {
  // Read without the state lock, so a thread reporting an event does not wait for a Stop that
  // holds it.
  IMediaEventSink* sink = m_pSink;
  if (sink == nullptr) return E_NOTIMPL;
  if (eventCode == EC_COMPLETE) param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
  return sink->Notify(eventCode, param1, param2);
}

BOOL CBaseFilter::IsActive() {
  // Waits for a state change in progress on another thread to finish, whereas IsStopped reads the
  // state at once.
  const CAutoLock hold(m_pLock);
  return m_State != State_Stopped;
}
