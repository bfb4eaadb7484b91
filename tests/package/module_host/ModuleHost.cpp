// Loads the module, asks its class object for the filter, drives one empty segment through
// the control interface and reads the result store in place, and prints what it found.
#include <dlfcn.h>

#include <cstdio>

#include "platform/Com.h"
#include "platform/ComPtr.h"
#include "platform/FilterInterfaces.h"
#include "tarnwick/AnalysisControl.h"
#include "tarnwick/ClassIds.h"
#include "tarnwick/ResultModel.h"

namespace {

// Reports on stderr, so stdout carries only the result line, and returns 1 so that main can end
// with the same call.
int Fail(const char* step, HRESULT hr) {
  std::fprintf(stderr, "module_host: %s failed (0x%08X)\n", step, static_cast<unsigned>(hr));
  return 1;
}

}  // namespace

int main() {
  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. The handle is never
  // closed, because the ComPtr objects below still refer to code in the module until main returns.
  void* module = dlopen(TARNWICK_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "module_host: %s\n", dlerror());
    return 1;
  }
  const auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(module, "DllGetClassObject"));
  // dlsym yields no HRESULT, so E_FAIL fills the code that Fail prints.
  if (getClassObject == nullptr) return Fail("DllGetClassObject", E_FAIL);

  ComPtr<IClassFactory> factory;
  HRESULT hr = getClassObject(CLSID_AnalysisFilter, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return Fail("getting the class object", hr);
  ComPtr<IBaseFilter> filter;
  hr = factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid());
  if (FAILED(hr)) return Fail("creating the filter", hr);

  CLSID clsid{};
  filter->GetClassID(&clsid);
  ComPtr<IAnalysisControl> control;
  hr = filter->QueryInterface(IID_IAnalysisControl, control.PutVoid());
  if (FAILED(hr)) return Fail("asking for the control interface", hr);

  ResultStore* store = nullptr;
  // The || chain stops at the first failure, so hr holds that step's code. No frame is delivered
  // between BeginSegment and Finish, which keeps the segment empty.
  if (FAILED(hr = control->BeginSegment(0, 10'000'000)) || FAILED(hr = control->Finish()) ||
      FAILED(hr = control->GetResultStore(&store))) {
    return Fail("driving a segment", hr);
  }
  std::printf("class %s segments %d", clsid == CLSID_AnalysisFilter ? "filter" : "other",
              store->segmentCount);
  for (const AnalysisResult& segment : store->segments) std::printf(" frames %d", segment.frameCount);
  std::printf("\n");
  return 0;
}
