#pragma once
// A source filter whose output pins push samples downstream, each from its own streaming
// thread. The thread starts when the filter leaves the stopped state and ends when it
// returns to it; while it runs it asks the pin to fill one buffer after another and
// delivers them, ending the stream when FillBuffer says there is no more.
//
// A source filter is stopped before its last reference goes. The streaming thread must not
// take the filter's state lock: state changes hold it while they wait for the thread.

#include <vector>

#include "filter/base/AMThread.h"
#include "filter/base/BaseFilter.h"
#include "filter/base/OutputPin.h"

class CSourceStream;

class CSource : public CBaseFilter {
 public:
  CSource(const char* name, IUnknown* outer, REFCLSID clsid, HRESULT* phr = nullptr);
  // Deletes the pins.
  ~CSource() override;

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;

  // Pins join and leave their filter themselves, on construction and destruction.
  HRESULT AddPin(CSourceStream* pin);
  HRESULT RemovePin(CSourceStream* pin);

  // The lock of the filter's state, which the pins share.
  CCritSec* pStateLock() { return &m_cStateLock; }

 protected:
  CCritSec m_cStateLock;
  std::vector<CSourceStream*> m_paStreams;
};

class CSourceStream : public CAMThread, public CBaseOutputPin {
 public:
  enum Command : DWORD { CMD_INIT, CMD_PAUSE, CMD_RUN, CMD_STOP, CMD_EXIT };

  CSourceStream(const char* objectName, HRESULT* phr, CSource* filter, LPCWSTR pinName);
  ~CSourceStream() override;

  // Fills one sample: S_OK delivers it, S_FALSE ends the stream, a failure ends it and is
  // reported to the graph as EC_ERRORABORT.
  virtual HRESULT FillBuffer(IMediaSample* sample) = 0;

  // Called on the streaming thread: once as it starts and ends, and each time pushing
  // (re)starts (the place to deliver a new segment).
  virtual HRESULT OnThreadCreate() { return S_OK; }
  virtual HRESULT OnThreadDestroy() { return S_OK; }
  virtual HRESULT OnThreadStartPlay() { return S_OK; }

  // Pins with one type override GetMediaType(CMediaType*); pins with several override the
  // positional form and CheckMediaType.
  virtual HRESULT GetMediaType(CMediaType* type);
  HRESULT GetMediaType(int position, CMediaType* type) override;
  // Accepts exactly the pin's one type.
  HRESULT CheckMediaType(const CMediaType* type) override;

  // Commit the allocator and start the thread; stop the thread and decommit.
  HRESULT Active() override;
  HRESULT Inactive() override;

 protected:
  DWORD ThreadProc() override;
  // Pushes until a command other than run or pause arrives or the stream ends.
  virtual HRESULT DoBufferProcessingLoop();
  // After a seek while streaming: flushes downstream, stops pushing, ends the flush and
  // pushes again from OnThreadStartPlay. Nothing happens while the filter is stopped.
  HRESULT RestartStreaming();

  CSource* const m_pFilter;
};
