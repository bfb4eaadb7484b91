// Times every variant of every pixel kernel slot that the processor runs, as the tables of
// the feature masks it reaches install them, on 4 KiB, 64 KiB and 4 MiB of source, as
// <Slot>/<Variant>/<bytes>, with a plain memory copy beside them as the bandwidth yardstick
// for SumAbsDiff.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "cpu/CpuFeatures.h"
#include "pixel/InstalledKernels.h"

namespace {

constexpr int32_t kSizes[] = {4 << 10, 64 << 10, 4 << 20};
// The decimators halve pictures with rows of this many bytes.
constexpr int32_t kRowBytes = 2048;

// Page-aligned, as frame buffers of this size are, so that where the allocator happens to
// put a buffer does not change the timings from one benchmark to the next.
class Buffer {
 public:
  explicit Buffer(int32_t n, uint32_t seed = 0)
      : bytes_(static_cast<uint8_t*>(std::aligned_alloc(kPage, (static_cast<size_t>(n) + kPage - 1) / kPage * kPage))) {
    std::mt19937 rng(seed + static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) bytes_.get()[i] = static_cast<uint8_t>(rng());
  }
  uint8_t* data() const { return bytes_.get(); }

 private:
  static constexpr size_t kPage = 4096;
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, Free> bytes_;
};

template <typename Fn, typename Body>
void Register(const std::string& name, Fn fn, Body body) {
  for (int32_t n : kSizes)
    benchmark::RegisterBenchmark((name + "/" + std::to_string(n)).c_str(),
                                 [fn, n, body](benchmark::State& state) { body(state, fn, n); });
}

template <typename Fn, typename Body>
void RegisterSlot(Fn PixelKernelTable::*slot, Body body) {
  for (const InstalledKernel<Fn>& installed : InstalledKernels(slot, CpuFeatures())) {
    const PixelKernelName name = NameOfPixelKernel(installed.fn);
    Register(std::string(name.slot) + "/" + name.variant, installed.fn, body);
  }
}

void TimeCopy(benchmark::State& state, CopyBytesFn copy, int32_t n) {
  const Buffer source(n), destination(n);
  for (auto _ : state) {
    copy(destination.data(), source.data(), n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n);
}

void TimeSumAbsDiff(benchmark::State& state, SumAbsDiffFn sum, int32_t n) {
  const Buffer a(n), b(n, 1);
  for (auto _ : state) benchmark::DoNotOptimize(sum(a.data(), b.data(), n));
  state.SetBytesProcessed(state.iterations() * 2 * int64_t{n});
}

template <int32_t kSourceBytesPerPixel>
void TimeToGrey(benchmark::State& state, ToGreyFn convert, int32_t n) {
  const Buffer source(n), destination(n / kSourceBytesPerPixel);
  for (auto _ : state) {
    convert(destination.data(), source.data(), n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n);
}

template <int32_t kSourceBytesPerPixel>
void TimeDecimate(benchmark::State& state, DecimateFn decimate, int32_t n) {
  const Buffer source(n), destination(n / 2);
  const int32_t width = kRowBytes / kSourceBytesPerPixel;
  const int32_t height = n / kRowBytes;
  for (auto _ : state) {
    decimate(destination.data(), source.data(), width, height);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n);
}

void CopyWithMemcpy(void* destination, const void* source, int32_t n) {
  std::memcpy(destination, source, static_cast<size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
  Register("MemoryCopy/memcpy", CopyWithMemcpy, TimeCopy);
  RegisterSlot(&PixelKernelTable::CopyBytes, TimeCopy);
  RegisterSlot(&PixelKernelTable::SumAbsDiff, TimeSumAbsDiff);
  RegisterSlot(&PixelKernelTable::Rgb32ToGrey, TimeToGrey<4>);
  RegisterSlot(&PixelKernelTable::Yuy2ToGrey, TimeToGrey<2>);
  RegisterSlot(&PixelKernelTable::DecimateRgb32, TimeDecimate<4>);
  RegisterSlot(&PixelKernelTable::DecimateYuy2, TimeDecimate<2>);
  RegisterSlot(&PixelKernelTable::DecimateGrey, TimeDecimate<1>);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
