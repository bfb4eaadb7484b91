#include "host/NullRenderer.h"

#include <chrono>
#include <new>

#include "platform/MediaGuids.h"

CNullRendererPin::CNullRendererPin(CNullRenderer* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin("lumetra null renderer input", filter, lock, phr, u"Input"),
      renderer_(filter) {}

HRESULT CNullRendererPin::CheckMediaType(const CMediaType* type) {
  if (type == nullptr) return E_POINTER;
  return *type->Type() == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP CNullRendererPin::Receive(IMediaSample* sample) {
  const HRESULT hr = CBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  renderer_->received_.fetch_add(1, std::memory_order_relaxed);
  return S_OK;
}

STDMETHODIMP CNullRendererPin::EndOfStream() {
  const HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  renderer_->NoteEndOfStream(true);
  // The graph learns of it from its renderers; outside a graph there is no one to tell.
  renderer_->NotifyEvent(EC_COMPLETE, S_OK, 0);
  return S_OK;
}

STDMETHODIMP CNullRendererPin::BeginFlush() {
  renderer_->NoteEndOfStream(false);
  return CBaseInputPin::BeginFlush();
}

CNullRenderer::CNullRenderer()
    : CBaseFilter("lumetra null renderer", nullptr, &lock_, CLSID_LumetraNullRenderer) {}

CNullRenderer* CNullRenderer::Create() {
  CNullRenderer* renderer = new (std::nothrow) CNullRenderer();
  if (renderer == nullptr) return nullptr;
  renderer->NonDelegatingAddRef();
  HRESULT hr = S_OK;
  renderer->pin_.reset(new (std::nothrow) CNullRendererPin(renderer, &renderer->lock_, &hr));
  if (renderer->pin_ == nullptr || FAILED(hr)) {
    renderer->NonDelegatingRelease();
    return nullptr;
  }
  return renderer;
}

CBasePin* CNullRenderer::GetPin(int n) { return n == 0 ? pin_.get() : nullptr; }

STDMETHODIMP CNullRenderer::Pause() {
  if (IsStopped()) NoteEndOfStream(false);
  return CBaseFilter::Pause();
}

void CNullRenderer::NoteEndOfStream(bool ended) {
  {
    const std::lock_guard<std::mutex> hold(ending_);
    endOfStream_ = ended;
  }
  ended_.notify_all();
}

bool CNullRenderer::WaitForEndOfStream(int milliseconds) {
  std::unique_lock<std::mutex> hold(ending_);
  return ended_.wait_for(hold, std::chrono::milliseconds(milliseconds),
                         [&] { return endOfStream_; });
}
