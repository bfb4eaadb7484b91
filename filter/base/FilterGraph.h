#pragma once
// The minimal filter graph that hosts run: it holds filters, connects an output pin to an
// input pin by the pins' own protocol, moves every filter through pause, run and stop
// (downstream filters first), seeks through IMediaSeeking, and collects the filters' events
// so that a host can wait for the end of the stream or learn of a runtime error.
//
// There is no reference clock: samples flow as fast as the filters pass them on, from the
// moment the graph pauses. Renderers are the filters without output pins; the stream has
// ended when each renderer with a connected input has reported EC_COMPLETE. Seeking goes
// to the first renderer that offers IMediaSeeking, else to the pin upstream of it; a new
// start position stops the graph, seeks, and brings it back to its state, so that the
// stream plays anew from there.

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "filter/base/Sync.h"
#include "filter/base/Unknown.h"
#include "platform/ComPtr.h"
#include "platform/FilterInterfaces.h"
#include "platform/WideStrings.h"

class CFilterGraph final : public CUnknown, public IFilterGraph, public IMediaEventSink {
 public:
  // A new graph with one reference taken, or null when memory runs out.
  static CFilterGraph* Create();
  // Stops the graph, disconnects and releases every filter.
  ~CFilterGraph() override;

  DECLARE_IUNKNOWN
  // IFilterGraph, IMediaEventSink, and IMediaSeeking and IMediaPosition for the stream.
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

  // A null name becomes "Filter"; a name already taken gets a number and the answer
  // VFW_S_DUPLICATE_NAME. VFW_E_NOT_STOPPED unless stopped.
  STDMETHODIMP AddFilter(IBaseFilter* filter, LPCWSTR name) override;
  STDMETHODIMP RemoveFilter(IBaseFilter* filter) override;
  STDMETHODIMP EnumFilters(IEnumFilters** filters) override;
  STDMETHODIMP FindFilterByName(LPCWSTR name, IBaseFilter** filter) override;
  // Both filters must be in the graph (VFW_E_NOT_IN_GRAPH) and the graph stopped
  // (VFW_E_NOT_STOPPED); a null type lets the pins agree one.
  STDMETHODIMP ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) override;
  // E_NOTIMPL: a host disconnects and connects again.
  STDMETHODIMP Reconnect(IPin* pin) override;
  STDMETHODIMP Disconnect(IPin* pin) override;
  // No clock: S_OK, and nothing changes.
  STDMETHODIMP SetDefaultSyncSource() override;

  // Events from the filters; ignored while the graph is stopped or stopping.
  STDMETHODIMP Notify(LONG eventCode, LONG_PTR param1, LONG_PTR param2) override;

  // State changes, as a host's graph control offers them. A filter that fails a change
  // stops the graph and its failure is returned.
  HRESULT Run();
  HRESULT Pause();
  HRESULT Stop();
  FILTER_STATE GetState();

  // Waits while the graph runs until the stream has ended (EC_COMPLETE) or a filter has
  // reported an error (its event code: EC_ERRORABORT, EC_STREAM_ERROR_STOPPED or
  // EC_USERABORT); S_OK with the code in *eventCode. E_ABORT when the time runs out;
  // VFW_E_WRONG_STATE when the graph is not running or stops meanwhile.
  HRESULT WaitForCompletion(DWORD timeoutMilliseconds, LONG* eventCode);
  // The HRESULT that came with the first error event since the graph last left the stopped
  // state; S_OK when there was none.
  HRESULT RuntimeError();

 private:
  class CSeeking;
  struct Entry {
    ComPtr<IBaseFilter> filter;
    WideString name;
  };

  CFilterGraph();
  // The filters with every filter before those upstream of it; false when memory runs out.
  bool DownstreamFirst(std::vector<IBaseFilter*>& order);
  bool Contains(IBaseFilter* filter) const;
  size_t CountRenderers();
  // The seeking interface (iid) of the stream, with a reference taken.
  HRESULT StreamSeeking(REFIID iid, void** seeking);
  // Runs a seek of the start position, with the graph stopped meanwhile.
  template <class Seek>
  HRESULT Reposition(Seek seek);
  void DetachAll();

  CCritSec lock_;
  std::vector<Entry> filters_;
  FILTER_STATE state_ = State_Stopped;
  CSeeking* seeking_ = nullptr;

  std::mutex events_;
  std::condition_variable eventsChanged_;
  bool accepting_ = false;
  bool running_ = false;
  size_t renderers_ = 0;
  std::set<LONG_PTR> completed_;
  LONG errorEvent_ = 0;
  HRESULT error_ = S_OK;
};
