// The control interface as the filter carries it: the fields it works on (the engine, the
// output file, the source path, the host's frame rate, the last sample's times, the sink
// and the options block) and its methods over them. The filter that derives from it
// supplies IUnknown and writes the last sample times and the flip flag.
//
// No method takes a lock: hosts change or read the records only while no sample is being
// analysed (graph stopped or paused).
#pragma once

#include <memory>

#include "tarnwick/AnalysisControl.h"
#include "engine/AnalysisEngine.h"

class CControlInterface : public IAnalysisControl {
 public:
  CControlInterface(const CControlInterface&) = delete;
  CControlInterface& operator=(const CControlInterface&) = delete;

  STDMETHODIMP SetSourceFile(LPCWSTR path, double durationSeconds) override;
  STDMETHODIMP SetFrameRate(float framesPerSecond) override;
  STDMETHODIMP GetSourceFile(WCHAR* buffer) override;
  STDMETHODIMP SetOutputFile(LPCWSTR path) override;
  STDMETHODIMP ExportResults() override;
  STDMETHODIMP BeginSegment(REFERENCE_TIME startTime, REFERENCE_TIME stopTime) override;
  STDMETHODIMP GetResult(AnalysisResult** result) override;
  STDMETHODIMP Finish() override;
  STDMETHODIMP SetParameters(const AnalysisParams* params) override;
  STDMETHODIMP GetPosition(REFERENCE_TIME* position) override;
  STDMETHODIMP SetSink(AnalysisSink* sink, DWORD cookie) override;
  STDMETHODIMP GetResultStore(ResultStore** store) override;
  STDMETHODIMP GetOptions(BYTE* buffer, ULONG size) override;
  STDMETHODIMP SetOptions(const BYTE* buffer, ULONG size) override;

 protected:
  // The engine is null when it could not be allocated; the object must then not be
  // handed out.
  CControlInterface() noexcept;
  ~CControlInterface();

  bool PreviewOn() const noexcept { return options_[0] != 0; }
  bool FlipOn() const noexcept { return options_[1] != 0; }
  void SetFlip(bool flip) noexcept { options_[1] = flip ? 1 : 0; }

  std::unique_ptr<CAnalysisEngine> engine_;
  REFERENCE_TIME lastSampleStart_ = 0;
  REFERENCE_TIME lastSampleStop_ = 0;

 private:
  void ReadStreamLength();

  HANDLE outputFile_ = INVALID_HANDLE_VALUE;
  std::unique_ptr<WCHAR[]> sourcePath_;
  float hostFrameRate_ = 0.0f;
  AnalysisSink* sink_ = nullptr;
  DWORD sinkCookie_ = 0xFFFFFFFF;
  BYTE options_[2] = {0, 0};  // the Preview flag, the flip flag
};
