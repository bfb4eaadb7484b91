#include "filter/base/Source.h"

#include <algorithm>
#include <new>

#include "platform/System.h"

CSource::CSource(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr)
    : CBaseFilter(name, outer, &m_cStateLock, clsid, phr) {}

CSource::~CSource() {
  // Each pin removes itself as it goes.
  while (!m_paStreams.empty()) delete m_paStreams.back();
}

int CSource::GetPinCount() {
  const CAutoLock hold(&m_cStateLock);
  return static_cast<int>(m_paStreams.size());
}

CBasePin* CSource::GetPin(int n) {
  const CAutoLock hold(&m_cStateLock);
  if (n < 0 || n >= static_cast<int>(m_paStreams.size())) return nullptr;
  return m_paStreams[static_cast<size_t>(n)];
}

HRESULT CSource::AddPin(CSourceStream* pin) {
  const CAutoLock hold(&m_cStateLock);
  try {
    m_paStreams.push_back(pin);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CSource::RemovePin(CSourceStream* pin) {
  const CAutoLock hold(&m_cStateLock);
  const auto it = std::find(m_paStreams.begin(), m_paStreams.end(), pin);
  if (it == m_paStreams.end()) return S_FALSE;
  m_paStreams.erase(it);
  return S_OK;
}

CSourceStream::CSourceStream(const char* objectName, HRESULT* phr, CSource* filter, LPCWSTR pinName)
    : CBaseOutputPin(objectName, filter, filter->pStateLock(), phr, pinName), m_pFilter(filter) {
  const HRESULT hr = filter->AddPin(this);
  if (FAILED(hr) && phr != nullptr) *phr = hr;
}

CSourceStream::~CSourceStream() { m_pFilter->RemovePin(this); }

HRESULT CSourceStream::GetMediaType(CMediaType*) { return E_UNEXPECTED; }

HRESULT CSourceStream::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return GetMediaType(type);
}

HRESULT CSourceStream::CheckMediaType(const CMediaType* type) {
  CMediaType mine;
  if (FAILED(GetMediaType(&mine))) return E_FAIL;
  return mine == *type ? S_OK : E_FAIL;
}

HRESULT CSourceStream::Active() {
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  if (!Create()) return E_FAIL;
  hr = static_cast<HRESULT>(CallWorker(CMD_INIT));
  if (FAILED(hr)) {
    Close();
    return hr;
  }
  return static_cast<HRESULT>(CallWorker(CMD_PAUSE));
}

HRESULT CSourceStream::Inactive() {
  // Decommitting first releases a thread that waits for a buffer.
  HRESULT hr = CBaseOutputPin::Inactive();
  if (FAILED(hr)) return hr;
  if (ThreadExists()) {
    CallWorker(CMD_STOP);
    CallWorker(CMD_EXIT);
    Close();
  }
  return S_OK;
}

DWORD CSourceStream::ThreadProc() {
  while (GetRequest() != CMD_INIT) Reply(static_cast<DWORD>(E_UNEXPECTED));
  const HRESULT created = OnThreadCreate();
  if (FAILED(created)) {
    OnThreadDestroy();
    Reply(static_cast<DWORD>(created));
    return 1;
  }
  Reply(S_OK);
  for (;;) {
    const DWORD command = GetRequest();
    if (command == CMD_EXIT) {
      Reply(S_OK);
      break;
    }
    if (command == CMD_RUN || command == CMD_PAUSE) {
      Reply(S_OK);
      DoBufferProcessingLoop();
    } else if (command == CMD_STOP) {
      Reply(S_OK);
    } else {
      Reply(static_cast<DWORD>(E_NOTIMPL));
    }
  }
  OnThreadDestroy();
  return 0;
}

HRESULT CSourceStream::DoBufferProcessingLoop() {
  OnThreadStartPlay();
  for (;;) {
    DWORD command = 0;
    if (CheckRequest(&command)) {
      if (command != CMD_RUN && command != CMD_PAUSE) return S_FALSE;
      GetRequest();
      Reply(S_OK);
      continue;
    }
    ComPtr<IMediaSample> sample;
    HRESULT hr = GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0);
    if (FAILED(hr)) {
      // Decommitted: the stop command is on its way.
      Sleep(1);
      continue;
    }
    // Each sample goes back to the allocator before the graph hears of anything.
    hr = FillBuffer(sample.Get());
    if (hr == S_OK) {
      hr = Deliver(sample.Get());
      sample.Reset();
      if (hr == S_OK) continue;
      // S_FALSE: downstream wants no more for now (a flush or a stop). A failure means
      // nothing more can reach it, which the graph must hear of.
      if (FAILED(hr)) m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
      return hr;
    }
    sample.Reset();
    // The error goes first, so that the graph does not take the end of stream for completion.
    if (FAILED(hr)) m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
    DeliverEndOfStream();
    return hr;
  }
}

HRESULT CSourceStream::RestartStreaming() {
  // Held so that the filter cannot stop the thread meanwhile.
  const CAutoLock hold(m_pFilter->pStateLock());
  if (!ThreadExists()) return S_OK;
  DeliverBeginFlush();
  CallWorker(CMD_STOP);
  DeliverEndFlush();
  return static_cast<HRESULT>(CallWorker(CMD_RUN));
}
