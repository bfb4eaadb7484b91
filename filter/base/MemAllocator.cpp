/*
 * Lends out a fixed pool of samples cut from one aligned block of memory. SetProperties fixes the
 * layout, Commit builds the pool, GetBuffer takes a sample from free_, and the sample's last
 * Release brings it back through ReleaseBuffer. lock_ guards the pool and its counters, and
 * returned_ wakes threads waiting for a sample. Decommit stops lending at once, but while samples
 * are out the memory stays until the last one returns.
 */
#include "filter/base/MemAllocator.h"

#include <cstdint>
#include <limits>
#include <new>

namespace {

// A power of two has a single bit set: 16 & 15 is 0, while 12 & 11 is 8.
bool IsPowerOfTwo(LONG value) { return value > 0 && (value & (value - 1)) == 0; }

// Bytes from one buffer's prefix to the next.
std::int64_t BufferStride(const ALLOCATOR_PROPERTIES& properties) {
  // Rounds up to a multiple of the alignment: prefix 8, buffer 100 and alignment 16 give 123 / 16
  // * 16 = 112. The sum is done in 64 bits so that large LONG values cannot overflow it.
  const std::int64_t align = properties.cbAlign;
  return (std::int64_t{properties.cbPrefix} + properties.cbBuffer + align - 1) / align * align;
}

}  // namespace

CMemAllocator::CMemAllocator(const char* name, IUnknown* outer, HRESULT* phr) : CUnknown(name, outer, phr) {}

CMemAllocator::~CMemAllocator() { FreeMemory(); }

STDMETHODIMP CMemAllocator::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (riid == IID_IMemAllocator) return GetInterface(static_cast<IMemAllocator*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(riid, object);
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (request == nullptr || actual == nullptr) return E_POINTER;
  // This check must precede BufferStride, which divides by the alignment.
  if (!IsPowerOfTwo(request->cbAlign)) return VFW_E_BADALIGN;
  if (request->cBuffers < 0 || request->cbBuffer < 0 || request->cbPrefix < 0) return E_INVALIDARG;
  const std::int64_t stride = BufferStride(*request);
  if (stride > std::numeric_limits<LONG>::max()) return E_INVALIDARG;
  const std::lock_guard hold(lock_);
  if (committed_) return VFW_E_ALREADY_COMMITTED;
  if (outstanding_ > 0) return VFW_E_BUFFERS_OUTSTANDING;
  FreeMemory();
  properties_ = *request;
  // The rounding slack goes to the buffer: a stride of 112 with prefix 8 turns a request for 100
  // bytes into 104.
  properties_.cbBuffer = static_cast<LONG>(stride) - request->cbPrefix;
  *actual = properties_;
  return S_OK;
}

STDMETHODIMP CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
  if (properties == nullptr) return E_POINTER;
  const std::lock_guard hold(lock_);
  *properties = properties_;
  return S_OK;
}

STDMETHODIMP CMemAllocator::Commit() {
  const std::lock_guard hold(lock_);
  if (committed_) return S_OK;
  // Memory still lent out from before a decommit is taken back into service.
  if (!samples_.empty()) {
    // SetProperties refuses changes while samples are out, so the kept pool still matches
    // properties_.
    committed_ = true;
    return S_OK;
  }
  if (properties_.cBuffers == 0 || properties_.cbBuffer == 0) return VFW_E_SIZENOTSET;
  const std::int64_t stride = BufferStride(properties_);
  // The extra cbAlign bytes leave room to move the first prefix up to an aligned address.
  const std::int64_t total = stride * properties_.cBuffers + properties_.cbAlign;
  if (total > static_cast<std::int64_t>(std::numeric_limits<std::ptrdiff_t>::max())) return E_OUTOFMEMORY;
  memory_.reset(new (std::nothrow) BYTE[static_cast<size_t>(total)]);
  if (memory_ == nullptr) return E_OUTOFMEMORY;
  const auto address = reinterpret_cast<std::uintptr_t>(memory_.get());
  const auto align = static_cast<std::uintptr_t>(properties_.cbAlign);
  // At address 1000 with alignment 16 the shift is 8, giving 1008; the outer remainder turns a
  // shift of 16 into 0 for an address already aligned.
  BYTE* first = memory_.get() + ((align - address % align) % align);
  try {
    samples_.reserve(static_cast<size_t>(properties_.cBuffers));
    // Reserving room for the whole pool means that the push_back in ReleaseBuffer has no need to
    // allocate.
    free_.reserve(static_cast<size_t>(properties_.cBuffers));
    for (LONG i = 0; i < properties_.cBuffers; ++i) {
      BYTE* buffer = first + i * stride + properties_.cbPrefix;
      samples_.push_back(std::make_unique<CMediaSample>("allocator sample", this, buffer, properties_.cbBuffer));
      free_.push_back(samples_.back().get());
    }
  } catch (const std::bad_alloc&) {
    FreeMemory();
    return E_OUTOFMEMORY;
  }
  committed_ = true;
  return S_OK;
}

STDMETHODIMP CMemAllocator::Decommit() {
  const std::lock_guard hold(lock_);
  committed_ = false;
  if (outstanding_ == 0) FreeMemory();
  // All waiters must wake, since each has to see that committed_ is false and give up with
  // VFW_E_NOT_COMMITTED.
  returned_.notify_all();
  return S_OK;
}

STDMETHODIMP CMemAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD flags) {
  if (sample == nullptr) return E_POINTER;
  *sample = nullptr;
  CMediaSample* lent = nullptr;
  {
    std::unique_lock hold(lock_);
    // Both conditions are tested again after a wake-up, because another thread may have taken the
    // sample or the wake-up may be spurious.
    while (committed_ && free_.empty()) {
      if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
      returned_.wait(hold);
    }
    if (!committed_) return VFW_E_NOT_COMMITTED;
    lent = free_.back();
    free_.pop_back();
    ++outstanding_;
  }
  GetOwner()->AddRef();
  // The sample is off the free list by now, so it can be reset without the lock.
  lent->ResetProperties();
  lent->AddRef();
  *sample = lent;
  return S_OK;
}

STDMETHODIMP CMemAllocator::ReleaseBuffer(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  {
    const std::lock_guard hold(lock_);
    // The cast relies on the sample being one that this allocator lent out.
    free_.push_back(static_cast<CMediaSample*>(sample));
    --outstanding_;
    if (!committed_ && outstanding_ == 0) FreeMemory();
    returned_.notify_one();
  }
  // This may drop the allocator's last reference and destroy it along with lock_, so it has to
  // wait until the lock is released.
  GetOwner()->Release();
  return S_OK;
}

void CMemAllocator::FreeMemory() {
  // Callers other than the destructor hold lock_ and have no samples out, as this destroys the
  // samples and then the memory they point into.
  free_.clear();
  samples_.clear();
  memory_.reset();
}
