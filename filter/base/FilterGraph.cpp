/*
 * Holds a set of named filters, connects their pins and moves them together between stopped,
 * paused and running. lock_ guards the filter list and state_, and stays held while filters are
 * called; events_ guards what filters report through Notify and what WaitForCompletion waits for.
 * A run begins with Pause, which clears the old events and counts the renderers, and is complete
 * once enough completions have come in. Position changes go through CSeeking to a renderer or the
 * pin upstream of it, with the graph stopped around the seek.
 */
#include "filter/base/FilterGraph.h"

#include <chrono>
#include <new>

#include "filter/base/EnumInterfaces.h"
#include "filter/base/PosPassThru.h"
#include "platform/System.h"

namespace {

using CEnumFilters = CEnumInterfaces<IEnumFilters, IBaseFilter, IID_IEnumFilters>;

// Calls visit(pin, direction) for every pin of filter.
template <class Visit>
void ForEachPin(IBaseFilter* filter, Visit visit) {
  ComPtr<IEnumPins> pins;
  // A filter that cannot list its pins is treated as having none.
  if (FAILED(filter->EnumPins(pins.Put()))) return;
  ComPtr<IPin> pin;
  ULONG fetched = 0;
  // Put lets go of the pin before the next one comes.
  while (pins->Next(1, pin.Put(), &fetched) == S_OK) {
    PIN_DIRECTION direction = PINDIR_INPUT;
    if (SUCCEEDED(pin->QueryDirection(&direction))) visit(pin.Get(), direction);
  }
}

// The filter that owns the pin connected to pin, or null; without a reference.
IBaseFilter* PeerFilter(IPin* pin) {
  ComPtr<IPin> peer;
  if (FAILED(pin->ConnectedTo(peer.Put())) || peer == nullptr) return nullptr;
  PIN_INFO info{};
  if (FAILED(peer->QueryPinInfo(&info)) || info.pFilter == nullptr) return nullptr;
  // The graph holds the filter: its address is all the caller needs.
  const auto filter = ComPtr<IBaseFilter>::Adopt(info.pFilter);
  return filter.Get();
}

// True for a filter with no output pin and at least one connected input. An unconnected filter is
// left out: no stream reaches it, so it would never report the completion that WaitForCompletion
// counts on.
bool IsRenderer(IBaseFilter* filter) {
  bool outputs = false;
  bool connectedInput = false;
  ForEachPin(filter, [&](IPin* pin, PIN_DIRECTION direction) {
    if (direction == PINDIR_OUTPUT) outputs = true;
    if (direction == PINDIR_INPUT && PeerFilter(pin) != nullptr) connectedInput = true;
  });
  return !outputs && connectedInput;
}

// Each end of a connection keeps its own state, so both pins are told. The peer is fetched first,
// because the pin no longer knows it after its own Disconnect.
void DisconnectPins(IBaseFilter* filter) {
  ForEachPin(filter, [](IPin* pin, PIN_DIRECTION) {
    ComPtr<IPin> peer;
    if (SUCCEEDED(pin->ConnectedTo(peer.Put())) && peer != nullptr) peer->Disconnect();
    pin->Disconnect();
  });
}

}  // namespace

// The graph's position interfaces: those of the stream, as the renderer or the pin upstream
// of it offers them. A new start position plays the stream anew from there.
class CFilterGraph::CSeeking final : public CPosPassThru {
 public:
  // The graph's owner is passed on as the outer object, so references taken on the seeking
  // interfaces count for the graph.
  explicit CSeeking(CFilterGraph* graph)
      : CPosPassThru("graph seeking", graph->GetOwner(), nullptr, nullptr), graph_(graph) {}

  STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override {
    const auto seek = [&] { return CPosPassThru::SetPositions(current, currentFlags, stop, stopFlags); };
    // Without positioning bits for the current position, only the stop position can change, and
    // the stream plays on without a restart.
    return (currentFlags & AM_SEEKING_PositioningBitsMask) != 0 ? graph_->Reposition(seek) : seek();
  }
  STDMETHODIMP put_CurrentPosition(REFTIME time) override {
    return graph_->Reposition([&] { return CPosPassThru::put_CurrentPosition(time); });
  }

 protected:
  // The peer is looked up among the filters the graph holds at that moment, which is why the
  // constructor passes no pin.
  HRESULT GetPeer(REFIID iid, void** peer) override { return graph_->StreamSeeking(iid, peer); }

 private:
  // Not counted: the graph holds this object, and a reference back would keep both alive for good.
  CFilterGraph* const graph_;
};

// The seeking part needs the graph's address, so it is made second. If that fails, the graph is
// deleted, and its destructor copes with the null seeking_.
CFilterGraph* CFilterGraph::Create() {
  auto* graph = new (std::nothrow) CFilterGraph;
  if (graph == nullptr) return nullptr;
  graph->seeking_ = new (std::nothrow) CSeeking(graph);
  if (graph->seeking_ == nullptr) {
    delete graph;
    return nullptr;
  }
  graph->seeking_->NonDelegatingAddRef();
  graph->NonDelegatingAddRef();
  return graph;
}

CFilterGraph::CFilterGraph() : CUnknown("filter graph", nullptr) {}

CFilterGraph::~CFilterGraph() {
  // Pins refuse to disconnect while their filter is active, so the stop comes before DetachAll.
  Stop();
  DetachAll();
  if (seeking_ != nullptr) seeking_->NonDelegatingRelease();
}

STDMETHODIMP CFilterGraph::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (riid == IID_IFilterGraph) return GetInterface(static_cast<IFilterGraph*>(this), object);
  if (riid == IID_IMediaEventSink) return GetInterface(static_cast<IMediaEventSink*>(this), object);
  if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition) return seeking_->NonDelegatingQueryInterface(riid, object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

STDMETHODIMP CFilterGraph::AddFilter(IBaseFilter* filter, LPCWSTR name) {
  if (filter == nullptr) return E_POINTER;
  const CAutoLock hold(&lock_);
  if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
  if (Contains(filter)) return E_INVALIDARG;
  try {
    const WideString asked = name != nullptr && name[0] != 0 ? name : WIDE("Filter");
    WideString chosen = asked;
    // The number is padded to four digits by dropping the leading 1: for n = 1, 10001 becomes
    // "0001". A second "Filter" is thus named "Filter 0001", and a third "Filter 0002".
    for (int n = 1; FindFilterByName(chosen.c_str(), nullptr) == S_OK; ++n) {
      const std::string suffix = " " + std::to_string(10000 + n).substr(1);
      chosen = asked + WideString(suffix.begin(), suffix.end());
    }
    // Growing the list can fail, so it is done before the filter learns of the graph.
    filters_.reserve(filters_.size() + 1);
    const HRESULT hr = filter->JoinFilterGraph(this, chosen.c_str());
    if (FAILED(hr)) return hr;
    filters_.push_back({ComPtr<IBaseFilter>(filter), chosen});
    // VFW_S_DUPLICATE_NAME is a success code: the filter was added, but under the numbered name.
    return chosen == asked ? S_OK : VFW_S_DUPLICATE_NAME;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

STDMETHODIMP CFilterGraph::RemoveFilter(IBaseFilter* filter) {
  const CAutoLock hold(&lock_);
  for (auto it = filters_.begin(); it != filters_.end(); ++it) {
    if (it->filter.Get() != filter) continue;
    // Checked only after the filter is found, so a stranger gets VFW_E_NOT_FOUND in any state.
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    DisconnectPins(filter);
    filter->JoinFilterGraph(nullptr, nullptr);
    // Erasing comes last, since it may release the last reference to the filter.
    filters_.erase(it);
    return S_OK;
  }
  return VFW_E_NOT_FOUND;
}

STDMETHODIMP CFilterGraph::EnumFilters(IEnumFilters** filters) {
  if (filters == nullptr) return E_POINTER;
  const CAutoLock hold(&lock_);
  try {
    std::vector<IBaseFilter*> list;
    for (const Entry& entry : filters_) list.push_back(entry.filter.Get());
    *filters = CEnumFilters::Create(list);
  } catch (const std::bad_alloc&) {
    *filters = nullptr;
  }
  return *filters != nullptr ? S_OK : E_OUTOFMEMORY;
}

// filter may be null when only the name's presence matters, as in AddFilter. Otherwise the caller
// receives a reference.
STDMETHODIMP CFilterGraph::FindFilterByName(LPCWSTR name, IBaseFilter** filter) {
  if (name == nullptr) return E_POINTER;
  const CAutoLock hold(&lock_);
  for (const Entry& entry : filters_) {
    if (entry.name != name) continue;
    if (filter != nullptr) {
      *filter = entry.filter.Get();
      entry.filter->AddRef();
    }
    return S_OK;
  }
  if (filter != nullptr) *filter = nullptr;
  return VFW_E_NOT_FOUND;
}

STDMETHODIMP CFilterGraph::ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) {
  if (output == nullptr || input == nullptr) return E_POINTER;
  const CAutoLock hold(&lock_);
  if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
  for (IPin* pin : {output, input}) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info)) || info.pFilter == nullptr) return VFW_E_NOT_IN_GRAPH;
    // QueryPinInfo returns the filter with a reference, which Adopt takes over and releases on
    // each pass.
    const auto filter = ComPtr<IBaseFilter>::Adopt(info.pFilter);
    if (!Contains(filter.Get())) return VFW_E_NOT_IN_GRAPH;
  }
  PIN_DIRECTION direction = PINDIR_INPUT;
  if (FAILED(output->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
  return output->Connect(input, type);
}

STDMETHODIMP CFilterGraph::Reconnect(IPin*) { return E_NOTIMPL; }

// Undoes one end only; the pin at the other end needs a call of its own.
STDMETHODIMP CFilterGraph::Disconnect(IPin* pin) {
  if (pin == nullptr) return E_POINTER;
  const CAutoLock hold(&lock_);
  return pin->Disconnect();
}

STDMETHODIMP CFilterGraph::SetDefaultSyncSource() { return S_OK; }

// Takes events_ but not lock_, because filters may report from their own threads while Stop holds
// lock_ and waits for them.
STDMETHODIMP CFilterGraph::Notify(LONG eventCode, LONG_PTR param1, LONG_PTR param2) {
  const std::lock_guard hold(events_);
  if (!accepting_) return S_OK;
  if (eventCode == EC_COMPLETE) {
    try {
      completed_.insert(param2);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  } else if (eventCode == EC_ERRORABORT || eventCode == EC_STREAM_ERROR_STOPPED || eventCode == EC_USERABORT) {
    // The first error is kept, as later ones are often its consequences. Pause clears it when the
    // next run starts from a stop.
    if (errorEvent_ == 0) {
      errorEvent_ = eventCode;
      error_ = static_cast<HRESULT>(param1);
    }
  } else {
    return S_OK;
  }
  eventsChanged_.notify_all();
  return S_OK;
}

HRESULT CFilterGraph::Run() {
  const CAutoLock hold(&lock_);
  if (state_ == State_Running) return S_OK;
  if (state_ == State_Stopped) {
    // Pause takes lock_ again on the same thread, so the lock has to be re-entrant. It also resets
    // the events for the new run.
    const HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  std::vector<IBaseFilter*> order;
  if (!DownstreamFirst(order)) return E_OUTOFMEMORY;
  for (IBaseFilter* filter : order) {
    const HRESULT hr = filter->Run(0);
    if (FAILED(hr)) {
      // Some filters may be running already; stopping them all leaves the graph in one known
      // state.
      Stop();
      return hr;
    }
  }
  state_ = State_Running;
  const std::lock_guard events(events_);
  // running_ repeats part of state_ under events_, so that WaitForCompletion can wait without
  // holding lock_ and blocking Stop.
  running_ = true;
  return S_OK;
}

HRESULT CFilterGraph::Pause() {
  const CAutoLock hold(&lock_);
  if (state_ == State_Paused) return S_OK;
  if (state_ == State_Stopped) {
    // Counting calls into the filters, so it is done before events_ is taken; a filter that called
    // Notify meanwhile would otherwise block.
    const size_t renderers = CountRenderers();
    const std::lock_guard events(events_);
    // Set before any filter pauses, since reports may come as soon as data flows. Pausing from the
    // running state skips this block and keeps the completions already received.
    accepting_ = true;
    renderers_ = renderers;
    completed_.clear();
    errorEvent_ = 0;
    error_ = S_OK;
  }
  std::vector<IBaseFilter*> order;
  if (!DownstreamFirst(order)) return E_OUTOFMEMORY;
  for (IBaseFilter* filter : order) {
    const HRESULT hr = filter->Pause();
    if (FAILED(hr)) {
      Stop();
      return hr;
    }
  }
  state_ = State_Paused;
  const std::lock_guard events(events_);
  running_ = false;
  return S_OK;
}

HRESULT CFilterGraph::Stop() {
  const CAutoLock hold(&lock_);
  {
    // What filters report while they stop is no news for the host.
    const std::lock_guard events(events_);
    accepting_ = false;
    running_ = false;
    // Wakes a waiting host, which then finds running_ false and returns VFW_E_WRONG_STATE unless
    // an error was recorded.
    eventsChanged_.notify_all();
  }
  HRESULT result = S_OK;
  std::vector<IBaseFilter*> order;
  const auto stop = [&result](IBaseFilter* filter) {
    const HRESULT hr = filter->Stop();
    // One filter's failure does not spare the others: all are asked to stop, and the first failure
    // is returned.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  };
  // An upstream filter may be blocked delivering to the one below it. Stopping the lower one first
  // lets that delivery return.
  if (DownstreamFirst(order)) {
    for (IBaseFilter* filter : order) stop(filter);
  } else {
    // Stopping cannot wait for memory: in the order they were added, then.
    for (const Entry& entry : filters_) stop(entry.filter.Get());
  }
  state_ = State_Stopped;
  return result;
}

FILTER_STATE CFilterGraph::GetState() {
  const CAutoLock hold(&lock_);
  return state_;
}

HRESULT CFilterGraph::WaitForCompletion(DWORD timeoutMilliseconds, LONG* eventCode) {
  if (eventCode == nullptr) return E_POINTER;
  *eventCode = 0;
  std::unique_lock hold(events_);
  const auto settled = [this] {
    // With 2 renderers, one completion keeps the wait going and the second ends it. Without the
    // test for zero, a graph with no renderers would count as complete at once, as 0 >= 0.
    return !running_ || errorEvent_ != 0 || (renderers_ > 0 && completed_.size() >= renderers_);
  };
  if (!running_) return VFW_E_WRONG_STATE;
  if (timeoutMilliseconds == INFINITE) {
    eventsChanged_.wait(hold, settled);
  } else if (!eventsChanged_.wait_for(hold, std::chrono::milliseconds(timeoutMilliseconds), settled)) {
    return E_ABORT;
  }
  // An error takes precedence over completion, and also over a stop that came during the wait.
  if (errorEvent_ != 0) {
    *eventCode = errorEvent_;
    return S_OK;
  }
  if (!running_) return VFW_E_WRONG_STATE;
  *eventCode = EC_COMPLETE;
  return S_OK;
}

// The error outlives Stop and can be read until the next run begins.
HRESULT CFilterGraph::RuntimeError() {
  const std::lock_guard hold(events_);
  return error_;
}

// Orders the filters so that each comes after those it feeds, by repeated passes over the list.
// For a source, a decoder and a renderer added in that order, the first pass places only the
// renderer, the second the decoder and the third the source. Returns false only when memory runs
// out, and order may then be incomplete.
bool CFilterGraph::DownstreamFirst(std::vector<IBaseFilter*>& order) {
  try {
    order.clear();
    order.reserve(filters_.size());
    std::vector<bool> placed(filters_.size(), false);
    auto isPlaced = [&](IBaseFilter* filter) {
      for (size_t i = 0; i < filters_.size(); ++i) {
        if (filters_[i].filter.Get() == filter) return static_cast<bool>(placed[i]);
      }
      return true;  // outside the graph: nothing to wait for
    };
    while (order.size() < filters_.size()) {
      bool progress = false;
      for (size_t i = 0; i < filters_.size(); ++i) {
        if (placed[i]) continue;
        bool ready = true;
        ForEachPin(filters_[i].filter.Get(), [&](IPin* pin, PIN_DIRECTION direction) {
          if (direction != PINDIR_OUTPUT) return;
          IBaseFilter* downstream = PeerFilter(pin);
          // One output that leads to an unplaced filter is enough to hold this one back until a
          // later pass.
          if (downstream != nullptr && !isPlaced(downstream)) ready = false;
        });
        if (!ready) continue;
        placed[i] = true;
        order.push_back(filters_[i].filter.Get());
        progress = true;
      }
      if (progress) continue;
      // A loop of connections: take the rest as they come.
      for (size_t i = 0; i < filters_.size(); ++i) {
        if (!placed[i]) order.push_back(filters_[i].filter.Get());
        placed[i] = true;
      }
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CFilterGraph::Contains(IBaseFilter* filter) const {
  for (const Entry& entry : filters_) {
    if (entry.filter.Get() == filter) return true;
  }
  return false;
}

size_t CFilterGraph::CountRenderers() {
  size_t count = 0;
  for (const Entry& entry : filters_) count += IsRenderer(entry.filter.Get()) ? 1 : 0;
  return count;
}

// Goes through the renderers in the order they were added and takes the first that offers the
// interface itself or has it on a pin connected to its inputs. The caller owns the reference
// returned.
HRESULT CFilterGraph::StreamSeeking(REFIID iid, void** seeking) {
  *seeking = nullptr;
  const CAutoLock hold(&lock_);
  for (const Entry& entry : filters_) {
    if (!IsRenderer(entry.filter.Get())) continue;
    if (SUCCEEDED(entry.filter->QueryInterface(iid, seeking))) return S_OK;
    HRESULT found = E_NOINTERFACE;
    ForEachPin(entry.filter.Get(), [&](IPin* pin, PIN_DIRECTION direction) {
      ComPtr<IPin> peer;
      // The walk over the pins cannot be broken off, so once an interface is found the remaining
      // pins are skipped here. A second query would overwrite the first reference.
      if (found == S_OK || direction != PINDIR_INPUT || FAILED(pin->ConnectedTo(peer.Put())) || peer == nullptr) return;
      if (SUCCEEDED(peer->QueryInterface(iid, seeking))) found = S_OK;
    });
    if (found == S_OK) return S_OK;
  }
  return E_NOTIMPL;
}

// Runs seek with the graph stopped and then restores the former state. lock_ is held throughout,
// so no other state change comes between. A failed seek still resumes playback, and its error is
// returned ahead of any from resuming.
template <class Seek>
HRESULT CFilterGraph::Reposition(Seek seek) {
  const CAutoLock hold(&lock_);
  const FILTER_STATE before = state_;
  // Through a stop, so that nothing of the old stream arrives after the seek and the
  // completion of the new one is counted afresh.
  if (before != State_Stopped) Stop();
  const HRESULT hr = seek();
  HRESULT resumed = S_OK;
  if (before == State_Paused) resumed = Pause();
  if (before == State_Running) resumed = Run();
  return FAILED(hr) ? hr : resumed;
}

void CFilterGraph::DetachAll() {
  const CAutoLock hold(&lock_);
  // All connections are undone before any filter leaves, because a pin's peer belongs to another
  // filter that must still be there to be disconnected.
  for (const Entry& entry : filters_) DisconnectPins(entry.filter.Get());
  for (Entry& entry : filters_) {
    entry.filter->JoinFilterGraph(nullptr, nullptr);
    entry.filter.Reset();
  }
  filters_.clear();
}
