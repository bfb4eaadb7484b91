// The source of the Engine's graph: it delivers the pictures its caller hands it, one
// sample each, on the caller's thread, out of its one pin "Output". The filter analyses
// each picture before Push returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "filter/base/BaseFilter.h"
#include "filter/base/OutputPin.h"
#include "host/PictureSamples.h"

inline constexpr CLSID CLSID_TarnwickPushSource{
    0x605C35EB, 0x9AFF, 0x42F3, {0x9D, 0x56, 0xB8, 0xC2, 0x82, 0xD3, 0xDB, 0x23}};

class CPushSource;

class CPushSourcePin final : public CBaseOutputPin {
 public:
  CPushSourcePin(CPushSource* filter, CCritSec* lock, HRESULT* phr, const PictureType& type);

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  // One sample: each is analysed before the next is filled.
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;

  // Delivers one picture shown from start to end (100-ns units): its rows from the top,
  // each of the format's packed row length, rowStride bytes apart from the first
  // (negative for rows stored bottom-up). A bottom-up format gets them last row first. The
  // first picture opens the stream.
  HRESULT Push(const uint8_t* firstRow, std::ptrdiff_t rowStride, REFERENCE_TIME start,
               REFERENCE_TIME end);

 private:
  const PictureType type_;
  bool started_ = false;
};

class CPushSource final : public CBaseFilter {
 public:
  // The new filter, with one reference for the caller; null when out of memory.
  static CPushSource* Create(const PictureType& type);

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  CPushSourcePin* OutputPin() { return pin_.get(); }

 private:
  CPushSource();

  CCritSec lock_;
  std::unique_ptr<CPushSourcePin> pin_;
};
