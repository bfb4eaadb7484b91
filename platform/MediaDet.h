/*
 * Declares the interface for asking about a media file's streams. A caller names the file with
 * put_Filename, reads the number of streams, selects one with put_CurrentStream and then queries
 * it; the stream getters take no index and depend on that selection.
 */
#pragma once
// The media detector: facts about a media file's audio and video streams.

#include "platform/Com.h"
#include "platform/MediaTypes.h"

struct ISampleGrabber;

struct IMediaDet : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Filter(IUnknown** filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Filter(IUnknown* filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_OutputStreams(LONG* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentStream(LONG* stream) = 0;
  // In CMediaDetector the index counts from zero and must be below the number from
  // get_OutputStreams.
  virtual HRESULT STDMETHODCALLTYPE put_CurrentStream(LONG stream) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_StreamType(GUID* majorType) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_StreamTypeB(BSTR* majorType) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_StreamLength(double* seconds) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Filename(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Filename(BSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBitmapBits(double streamTime, LONG* bufferSize, char* buffer, LONG width,
                                                  LONG height) = 0;
  virtual HRESULT STDMETHODCALLTYPE WriteBitmapBits(double streamTime, LONG width, LONG height, BSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_StreamMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSampleGrabber(ISampleGrabber** grabber) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FrameRate(double* rate) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnterBitmapGrabMode(double seekTime) = 0;
};

// The interface and class identifiers differ only in the last digit of the first field, 0710
// against 0711, so they are easily confused.
inline constexpr IID IID_IMediaDet{0x65BD0710, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};
inline constexpr CLSID CLSID_MediaDet{0x65BD0711, 0x24D2, 0x4FF7, {0x93, 0x24, 0xED, 0x2E, 0x5D, 0x3A, 0xBA, 0xFA}};
