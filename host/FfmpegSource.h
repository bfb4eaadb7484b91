// The source filter of lumetra's graph: it reads a video file with FFmpeg's libraries and
// pushes its frames, converted to YUY2 or top-down RGB32, out of its one pin "Output".
//
// While the filter is active its own threads carry the stream in three stages joined by
// two bounded queues: the decoding thread only decodes, and so keeps the decoder's own
// threads fed; a pool of conversion threads each takes the next decoded picture and
// converts it whole into a free sample of the agreed allocator; the streaming thread
// delivers the converted samples downstream in decoding order, where the analysis runs.
// Decoding and conversion of the next frames thus overlap the analysis of the current one,
// as far as the allocator has samples. Where the system gives no thread for a stage, the
// streaming thread does its work; without a streaming thread the run fails. A stream that cannot go on is reported to the graph
// as EC_ERRORABORT rather than ended, with its reason kept for the host.
//
// The pin answers IMediaSeeking in 100-ns units: the start position is the stream time at
// which delivery starts, and samples are stamped relative to it, as a new segment starts
// at 0. Frames that start at or after the stop position are not delivered; a stop at or
// past the stream's stated duration is its end, since the last frames may lie beyond what
// the container states.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "filter/base/BaseFilter.h"
#include "filter/base/OutputPin.h"
#include "filter/base/SourceSeeking.h"
#include "host/BoundedQueue.h"
#include "host/PictureFormat.h"
#include "host/VideoDecoder.h"
#include "host/PictureSamples.h"
#include "platform/ComPtr.h"

struct AVFrame;
class FrameConverter;

inline constexpr CLSID CLSID_LumetraFileSource{
    0x8012C77B, 0x526E, 0x4361, {0x99, 0xB1, 0x06, 0xCB, 0x5F, 0xAD, 0xDE, 0xA3}};

class CFfmpegSource;


// Holds the lock of the positions, which must exist before the seeking base that uses it.
struct SourcePositionLock {
  CCritSec positions;
};

class CFfmpegSourcePin final : private SourcePositionLock,
                               public CBaseOutputPin,
                               public CSourceSeeking {
 public:
  CFfmpegSourcePin(CFfmpegSource* filter, CCritSec* lock, HRESULT* phr);
  ~CFfmpegSourcePin() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
  // Starts and stops the threads.
  HRESULT Active() override;
  HRESULT Inactive() override;


  // A new start while the stream runs flushes downstream and restarts from there; a new
  // stop applies to the next start. Only the normal rate is played.
  HRESULT ChangeStart() override;
  HRESULT ChangeStop() override;
  HRESULT ChangeRate() override;

  // Samples delivered since the stream last started.
  int64_t Delivered() const { return delivered_.load(std::memory_order_relaxed); }
  // Stream times of the frames delivered since the stream last started, and the end of
  // the last of them; read only while the stream is stopped.
  const std::vector<int64_t>& DeliveredTimes() const { return deliveredTimes_; }
  int64_t DeliveredEnd() const { return deliveredEnd_; }
  // The last start could not seek to its position, so nothing was delivered.
  bool SeekFailed() const { return seekFailed_; }
  // Why the last run was cut short; empty when it was not.
  std::string Failure() const;

 private:
  struct FreeFrame {
    void operator()(AVFrame* frame) const;
  };
  // A decoded picture waiting for a conversion thread: a reference of its own.
  struct DecodedPicture {
    std::unique_ptr<AVFrame, FreeFrame> picture;
    int64_t time = 0;
    int64_t duration = 0;
  };

  PictureType Type() const;
  void StartThreads();
  bool StartStreaming();
  // The decoding and conversion threads; false when either has no thread at all.
  bool StartPipeline();
  void StopThreads();
  void StopPipeline();
  // The stages. Each step is false when the stream goes no further, for whatever reason.
  void DecodeLoop();
  void ConvertLoop(FrameConverter* converter);
  void StreamLoop();
  // The streaming thread's work, with the other stages' threads or without; the result
  // of the last delivery.
  HRESULT DeliverConverted();
  HRESULT DecodeConvertAndDeliver();
  bool Position();
  bool NextPicture(DecodedPicture& picture);
  ComPtr<IMediaSample> FreeSample();
  bool FillSample(IMediaSample* sample, const DecodedPicture& picture, bool first,
                  FrameConverter& converter);
  HRESULT DeliverSample(IMediaSample* sample);
  // Ends the run with this code for the graph and reason for the host; the first one wins.
  // The reason is a literal: nothing is allocated on the way out of a failure.
  void Fail(HRESULT code, const char* reason);

  CFfmpegSource* const source_;
  std::vector<std::unique_ptr<FrameConverter>> converters_;  // one per conversion thread

  std::mutex threadsLock_;  // starting and stopping the threads
  std::mutex startGate_;    // held while the threads start
  bool active_ = false;
  // The positions the threads run with, taken when they start: 100-ns units from the
  // start of the stream.
  int64_t start_ = 0;
  int64_t stop_ = 0;
  int64_t decodedFrom_ = 0;  // where a fresh decoder stands; -1 once it has decoded

  // Pictures are numbered from 0 in decoding order.
  BoundedQueue<DecodedPicture> decoded_;          // to the conversion threads
  BoundedQueue<ComPtr<IMediaSample>> converted_;  // to the streaming thread
  std::atomic<bool> stopping_{false};
  bool inline_ = false;  // the streaming thread decodes and converts itself
  std::thread decoding_;
  std::vector<std::thread> converting_;
  std::thread streaming_;

  bool seekFailed_ = false;
  mutable std::mutex failureLock_;
  HRESULT failure_ = S_OK;
  const char* failureReason_ = nullptr;
  std::atomic<int64_t> delivered_{0};
  std::vector<int64_t> deliveredTimes_;  // written by the streaming thread only
  int64_t deliveredEnd_ = 0;
};

class CFfmpegSource final : public CBaseFilter {
 public:
  // The new filter, with one reference for the caller; null and a reason in error when the
  // file cannot be decoded. threads: conversion threads, at least one.
  static CFfmpegSource* Create(const std::string& path, PictureFormat format, int threads,
                               std::string& error);

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;

  const VideoStreamInfo& Info() const { return decoder_.Info(); }
  PictureFormat Format() const { return format_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  VideoDecoder& Decoder() { return decoder_; }
  int ConversionThreads() const { return threads_; }
  CFfmpegSourcePin* OutputPin() { return pin_.get(); }

 private:
  CFfmpegSource(PictureFormat format, int threads);
  ~CFfmpegSource() override;

  CCritSec lock_;
  VideoDecoder decoder_;
  PictureFormat format_;
  int threads_;
  int32_t width_ = 0;   // the pictures handed downstream
  int32_t height_ = 0;
  std::unique_ptr<CFfmpegSourcePin> pin_;
};
