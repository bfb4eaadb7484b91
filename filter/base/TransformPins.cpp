/*
 * Joins the base pins' connection and streaming protocol to the filter's virtual methods, usually
 * running the filter's hook and the base's step in a fixed order and stopping at the first
 * failure. Each pin holds a plain pointer to the filter and reaches the other pin through it, as
 * the types allowed on one side depend on the other. Samples and end of stream take the receive
 * lock; flushes take the filter lock instead. The output pin also creates, on first request, the
 * object that answers position and seeking queries.
 */
#include "filter/base/TransformPins.h"

#include <new>

#include "filter/base/PosPassThru.h"
#include "filter/base/TransformFilter.h"

CTransformInputPin::CTransformInputPin(const char* objectName, CTransformFilter* filter, HRESULT* phr,
                                       LPCWSTR name)
    : CBaseInputPin(objectName, filter, &filter->m_csFilter, phr, name), filter_(filter) {}

HRESULT CTransformInputPin::CheckConnect(IPin* pin) {
  const HRESULT hr = filter_->CheckConnect(PINDIR_INPUT, pin);
  if (FAILED(hr)) return hr;
  return CBaseInputPin::CheckConnect(pin);
}

HRESULT CTransformInputPin::BreakConnect() {
  // The hook's result is ignored, so a filter cannot prevent a disconnection.
  filter_->BreakConnect(PINDIR_INPUT);
  return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* receivePin) {
  const HRESULT hr = filter_->CompleteConnect(PINDIR_INPUT, receivePin);
  if (FAILED(hr)) return hr;
  return CBaseInputPin::CompleteConnect(receivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* type) {
  HRESULT hr = filter_->CheckInputType(type);
  // S_FALSE also means the type is refused, so anything but S_OK ends the check.
  if (hr != S_OK) return hr;
  CTransformOutputPin* output = filter_->m_pOutput;
  // With the output already connected, a new input type must still convert to the type agreed
  // downstream.
  if (output != nullptr && output->IsConnected()) hr = filter_->CheckTransform(type, &output->CurrentMediaType());
  return hr;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* type) {
  // The base goes first, so the filter hears only of a type that the base has accepted.
  const HRESULT hr = CBaseInputPin::SetMediaType(type);
  if (FAILED(hr)) return hr;
  return filter_->SetMediaType(PINDIR_INPUT, type);
}

HRESULT CTransformInputPin::CheckStreaming() {
  CTransformOutputPin* output = filter_->m_pOutput;
  if (output == nullptr || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
  return CBaseInputPin::CheckStreaming();
}

STDMETHODIMP CTransformInputPin::Receive(IMediaSample* sample) {
  const CAutoLock receiving(&filter_->m_csReceive);
  const HRESULT hr = CBaseInputPin::Receive(sample);
  // A success code such as S_FALSE goes back upstream as well, and the filter never sees that
  // sample.
  if (hr != S_OK) return hr;
  return filter_->Receive(sample);
}

STDMETHODIMP CTransformInputPin::EndOfStream() {
  // Waiting for the lock lets a sample still being processed finish before the end of stream
  // passes it.
  const CAutoLock receiving(&filter_->m_csReceive);
  const HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  return filter_->EndOfStream();
}

STDMETHODIMP CTransformInputPin::BeginFlush() {
  // The receive lock is not taken here: the streaming thread may hold it while blocked in a
  // delivery, and the flush is what frees that thread.
  const CAutoLock hold(&filter_->m_csFilter);
  CTransformOutputPin* output = filter_->m_pOutput;
  if (!IsConnected() || output == nullptr || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
  // The input side begins flushing before downstream is told, so new samples are turned away while
  // downstream empties.
  const HRESULT hr = CBaseInputPin::BeginFlush();
  if (FAILED(hr)) return hr;
  return filter_->BeginFlush();
}

STDMETHODIMP CTransformInputPin::EndFlush() {
  const CAutoLock hold(&filter_->m_csFilter);
  CTransformOutputPin* output = filter_->m_pOutput;
  if (!IsConnected() || output == nullptr || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
  // The reverse of BeginFlush: downstream leaves the flush first, so no sample is let in while it
  // would still be refused there.
  const HRESULT hr = filter_->EndFlush();
  if (FAILED(hr)) return hr;
  return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  CBasePin::NewSegment(start, stop, rate);
  return filter_->NewSegment(start, stop, rate);
}

CTransformOutputPin::CTransformOutputPin(const char* objectName, CTransformFilter* filter, HRESULT* phr,
                                         LPCWSTR name)
    : CBaseOutputPin(objectName, filter, &filter->m_csFilter, phr, name), filter_(filter) {}

CTransformOutputPin::~CTransformOutputPin() {
  // Gives back the one reference taken at creation. The non-delegating call is needed because a
  // plain Release would go to the pin's owner.
  if (position_ != nullptr) position_->NonDelegatingRelease();
}

STDMETHODIMP CTransformOutputPin::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (riid != IID_IMediaPosition && riid != IID_IMediaSeeking)
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, object);
  if (object == nullptr) return E_POINTER;
  if (position_ == nullptr) {
    HRESULT hr = S_OK;
    // The pin's owner becomes the outer unknown, so references to the seeking interfaces count on
    // that owner and keep it alive.
    auto* created = new (std::nothrow) CPosPassThru("transform output position", GetOwner(), &hr, filter_->m_pInput);
    if (created == nullptr) {
      *object = nullptr;
      return E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
      // No reference has been taken yet, so the object is deleted directly. position_ stays null
      // and the next query tries again.
      delete created;
      *object = nullptr;
      return hr;
    }
    // This is the pin's own reference, held until the destructor; later queries reuse the same
    // object.
    created->NonDelegatingAddRef();
    position_ = created;
  }
  return position_->NonDelegatingQueryInterface(riid, object);
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pin) {
  CTransformInputPin* input = filter_->m_pInput;
  // Output types are judged against the input's current type, so the input has to be connected
  // first.
  if (input == nullptr || !input->IsConnected()) return E_UNEXPECTED;
  HRESULT hr = filter_->CheckConnect(PINDIR_OUTPUT, pin);
  if (FAILED(hr)) return hr;
  return CBaseOutputPin::CheckConnect(pin);
}

HRESULT CTransformOutputPin::BreakConnect() {
  filter_->BreakConnect(PINDIR_OUTPUT);
  return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* receivePin) {
  const HRESULT hr = filter_->CompleteConnect(PINDIR_OUTPUT, receivePin);
  if (FAILED(hr)) return hr;
  return CBaseOutputPin::CompleteConnect(receivePin);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) {
  return filter_->DecideBufferSize(allocator, properties);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* type) {
  CTransformInputPin* input = filter_->m_pInput;
  if (input == nullptr || !input->IsConnected()) return E_INVALIDARG;
  return filter_->CheckTransform(&input->CurrentMediaType(), type);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* type) {
  const HRESULT hr = CBaseOutputPin::SetMediaType(type);
  if (FAILED(hr)) return hr;
  return filter_->SetMediaType(PINDIR_OUTPUT, type);
}

HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* type) {
  CTransformInputPin* input = filter_->m_pInput;
  // A success code that ends an enumeration, so a caller listing types sees an empty list and not
  // an error.
  if (input == nullptr || !input->IsConnected()) return VFW_S_NO_MORE_ITEMS;
  return filter_->GetMediaType(position, type);
}
