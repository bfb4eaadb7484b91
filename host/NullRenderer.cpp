/*
 * Ends the graph with a sink that counts samples and does nothing with their pictures. Create
 * makes the filter and its single input pin, and the filter owns the pin while the pin keeps a
 * plain pointer back. Samples that the base class accepts raise the filter's counter, and the end
 * of the stream becomes an EC_COMPLETE event.
 */
#include "host/NullRenderer.h"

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
  // S_FALSE is a success code too, so the test is against S_OK: only samples really taken are
  // counted.
  if (hr != S_OK) return hr;
  renderer_->received_.fetch_add(1, std::memory_order_relaxed);
  return S_OK;
}

STDMETHODIMP CNullRendererPin::EndOfStream() {
  const HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  // The graph's stream is complete when its renderers say so.
  renderer_->NotifyEvent(EC_COMPLETE, S_OK, 0);
  return S_OK;
}

CNullRenderer::CNullRenderer()
    : CBaseFilter("lumetra null renderer", nullptr, &lock_, CLSID_LumetraNullRenderer) {}

CNullRenderer* CNullRenderer::Create() {
  CNullRenderer* renderer = new (std::nothrow) CNullRenderer();
  if (renderer == nullptr) return nullptr;
  // Taken before the pin is made, so that the failure path below can give the filter up through
  // NonDelegatingRelease.
  renderer->NonDelegatingAddRef();
  HRESULT hr = S_OK;
  renderer->pin_.reset(new (std::nothrow) CNullRendererPin(renderer, &renderer->lock_, &hr));
  // The pin can exist and still have failed, which its constructor reports only through hr.
  if (renderer->pin_ == nullptr || FAILED(hr)) {
    renderer->NonDelegatingRelease();
    return nullptr;
  }
  return renderer;
}

CBasePin* CNullRenderer::GetPin(int n) { return n == 0 ? pin_.get() : nullptr; }
