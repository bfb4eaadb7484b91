/*
 * Puts a gate in front of the heap: the replaced operator new forms and the wrapped C calls ask
 * Refused before they allocate. Refused answers from two independent triggers, a pending size
 * shared by all threads and a countdown kept for each thread. Arming the countdown also hooks the
 * fatal signals and AddressSanitizer's reports, outside Windows, so that the failures end once the
 * process is dying. The delete forms are replaced along with new because the blocks no longer come
 * from the library's own operator new.
 */
#include "tests/support/FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#ifdef _WIN32
#include <malloc.h>
#else
#include <signal.h>

// AddressSanitizer calls this with every report it makes, before the process ends.
extern "C" void __asan_set_error_report_callback(void (*callback)(const char*)) __attribute__((weak));
#endif

namespace testsupport {

namespace {

std::atomic<std::size_t> refusedBytes{0};

// One thread's countdown. The failed flag outlives AllowAllocations, so that a test can disarm
// first and ask afterwards; paused is a depth, not a flag.
struct Countdown {
  bool armed = false;
  std::size_t left = 0;
  bool failed = false;
  int paused = 0;
};
thread_local Countdown countdown;

// Once the process is ending on a fault, nothing fails any more: whatever reports the fault
// (the fuzzer writing the input that caused it, above all) gets its memory.
std::atomic<bool> ending{false};

#ifndef _WIN32
// Indexed by signal number and filled as WatchForTheEnd installs Ending, which passes each signal
// on to the handler kept here.
struct sigaction previousHandlers[NSIG];
constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// Lifts the failures before anything else, so that the earlier handler can allocate, then calls
// that handler in the form it was registered with: three arguments under SA_SIGINFO, one
// otherwise.
void Ending(int signal, siginfo_t* info, void* context) {
  ending = true;
  const struct sigaction& previous = previousHandlers[signal];
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_IGN && previous.sa_handler != SIG_DFL) {
    previous.sa_handler(signal);
  } else {
    // There is no function to call for a default or ignored signal, so its disposition is put back
    // and the signal raised again. SA_NODEFER leaves it unblocked inside this handler, so the
    // raise takes effect at once.
    sigaction(signal, &previous, nullptr);
    raise(signal);
  }
}

// A report can end the process without any of the signals above, so it needs a hook of its own.
void ReportStarting(const char*) { ending = true; }

// Ahead of whatever handles the fatal signals and reports now (the fuzzer's own handlers
// are in place before its first input). Only the Linux fuzz targets need it.
void WatchForTheEnd() {
  // Installing twice would save Ending as its own predecessor, and the first fatal signal would
  // then call it without end.
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int signal : kFatalSignals) {
      struct sigaction watch {};
      watch.sa_sigaction = Ending;
      watch.sa_flags = SA_SIGINFO | SA_NODEFER;
      sigemptyset(&watch.sa_mask);
      sigaction(signal, &watch, &previousHandlers[signal]);
    }
    // The symbol is weak and therefore null in a program built without AddressSanitizer.
    if (__asan_set_error_report_callback != nullptr) __asan_set_error_report_callback(ReportStarting);
  });
}
#else
void WatchForTheEnd() {}
#endif

// Decides whether one allocation fails. The pending size is tried first, so it fires even on a
// thread that is paused or not armed, and a refusal made that way neither uses up the countdown
// nor sets failed.
bool Refused(std::size_t size, bool nothrowArray) noexcept {
  std::size_t refused = size;
  // The exchange compares and clears in one step, so two threads asking for the same size cannot
  // both be refused. Size 0 is left out because 0 means that nothing is pending.
  if (nothrowArray && size != 0 && refusedBytes.compare_exchange_strong(refused, 0)) return true;
  Countdown& c = countdown;
  if (!c.armed || c.paused > 0 || ending) return false;
  // With a count of 2, left goes from 2 to 1 to 0 over two allocations; the third fails, and so do
  // later ones, as left stays 0.
  if (c.left == 0) {
    c.failed = true;
    return true;
  }
  --c.left;
  return false;
}

void* Allocate(std::size_t size, std::size_t alignment, bool nothrowArray = false) noexcept {
  if (Refused(size, nothrowArray)) return nullptr;
  // malloc(0) may return null, which the callers would take for a failure.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
#ifdef _WIN32
  return _aligned_malloc(size, alignment);
#else
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  // For 100 bytes aligned to 64, (100 + 63) / 64 * 64 gives 128. Near the top of the range the sum
  // wraps and the result comes out below size, which is treated as out of memory.
  return rounded < size ? nullptr : std::aligned_alloc(alignment, rounded);
#endif
}

// What an over-aligned allocation is given back with.
void FreeAligned(void* block) noexcept {
#ifdef _WIN32
  _aligned_free(block);
#else
  std::free(block);
#endif
}

// Throws for a refusal and for a real shortage alike, without consulting the new handler.
void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* block = Allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void RefuseNextAllocation(std::size_t bytes) noexcept { refusedBytes = bytes; }

// Hooks the signals before arming, so that this setup is not counted. It also resets the pause
// depth, so it must not be called between a pause and its resume: that resume would take the depth
// to -1, and the next pause would only bring it back to 0 and have no effect.
void FailAllocationsAfter(std::size_t count) noexcept {
  WatchForTheEnd();
  countdown = {true, count, false, 0};
}

void AllowAllocations() noexcept { countdown.armed = false; }

bool AllocationFailed() noexcept { return countdown.failed; }

void PauseAllocationFailures() noexcept { ++countdown.paused; }

void ResumeAllocationFailures() noexcept { --countdown.paused; }

}  // namespace testsupport

using testsupport::Allocate;
using testsupport::AllocateOrThrow;
using testsupport::FreeAligned;

constexpr std::size_t kPlain = alignof(std::max_align_t);

void* operator new(std::size_t size) { return AllocateOrThrow(size, kPlain); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, kPlain); }
// Only the two nothrow array forms pass true, which is what makes them the target of
// RefuseNextAllocation.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, kPlain, true); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(alignment), true);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(block); }

#ifndef _WIN32
// The C allocations of the program's own code and its task memory (CoTaskMemAlloc and
// CoTaskMemRealloc, by their C++ names) come through these, by the linker's --wrap, and
// fail the same way.
extern "C" {
// Weak, so that a program linked without the --wrap options still links; its calls then never
// reach the wrappers.
void* __real_calloc(std::size_t count, std::size_t size) __attribute__((weak));
void* __real__Z14CoTaskMemAllocm(std::size_t size) __attribute__((weak));
void* __real__Z16CoTaskMemReallocPvm(void* block, std::size_t size) __attribute__((weak));

// With false the size plays no part in the decision: one call counts as one allocation, and only
// the countdown can refuse it.
void* __wrap_calloc(std::size_t count, std::size_t size) {
  return testsupport::Refused(size, false) ? nullptr : __real_calloc(count, size);
}
void* __wrap__Z14CoTaskMemAllocm(std::size_t size) {
  return testsupport::Refused(size, false) ? nullptr : __real__Z14CoTaskMemAllocm(size);
}
// A refusal leaves the old block untouched and still owned by the caller, as a failed reallocation
// does.
void* __wrap__Z16CoTaskMemReallocPvm(void* block, std::size_t size) {
  return testsupport::Refused(size, false) ? nullptr : __real__Z16CoTaskMemReallocPvm(block, size);
}
}
#endif
