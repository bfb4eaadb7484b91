#pragma once
// A filter: its state (stopped, paused, running), its pins, its place in a graph and the
// events it reports to the graph. Derived filters give the pins and may override the
// state changes; the pins are told of a change only while they are connected.

#include <atomic>
#include <string>

#include "filter/base/Sync.h"
#include "filter/base/Unknown.h"
#include "filter/base/Registration.h"
#include "platform/ComPtr.h"
#include "platform/FilterInterfaces.h"
#include "platform/FilterMapper.h"
#include "platform/WideStrings.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
 public:
  // lock is the filter's state lock, which its pins share.
  CBaseFilter(const char* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid);
  CBaseFilter(const char* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid, HRESULT* phr);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

  virtual int GetPinCount() = 0;
  // The pin at n, without a reference taken; null past the last.
  virtual CBasePin* GetPin(int n) = 0;

  STDMETHODIMP GetClassID(CLSID* clsid) override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;
  STDMETHODIMP GetState(DWORD timeoutMilliseconds, FILTER_STATE* state) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
  STDMETHODIMP EnumPins(IEnumPins** pins) override;
  // Finds a pin by its identifier, which is its name.
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
  // The graph is not referenced: it owns the filter, not the other way round.
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR* vendorInfo) override;

  // Registers the filter's setup data with the filter mapper; S_FALSE without setup data.
  STDMETHODIMP Register() override;
  STDMETHODIMP Unregister() override;
  virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

  // Sends an event to the graph's event sink; E_NOTIMPL outside a graph. EC_COMPLETE
  // carries this filter as its second parameter.
  HRESULT NotifyEvent(LONG eventCode, LONG_PTR param1, LONG_PTR param2);

  BOOL IsActive();
  BOOL IsStopped() const { return m_State == State_Stopped; }
  FILTER_STATE State() const { return m_State; }
  IFilterGraph* GetFilterGraph() const { return m_pGraph; }
  REFERENCE_TIME StartTime() const { return m_tStart; }

 protected:
  // Read by streaming threads without the state lock.
  std::atomic<FILTER_STATE> m_State{State_Stopped};
  ComPtr<IReferenceClock> m_pClock;
  REFERENCE_TIME m_tStart = 0;
  CLSID m_clsid;
  CCritSec* m_pLock;
  WideString m_pName;
  // The graph and its event sink are held without a reference: the graph holds its filters
  // and outlives their membership.
  IFilterGraph* m_pGraph = nullptr;
  IMediaEventSink* m_pSink = nullptr;
};
