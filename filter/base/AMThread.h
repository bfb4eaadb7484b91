#pragma once
// A worker thread driven by commands: the caller sends one request at a time and waits for
// the worker's reply; the worker takes requests when it is ready or peeks at them between
// pieces of work.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Types.h"

class CAMThread {
 public:
  CAMThread() = default;
  CAMThread(const CAMThread&) = delete;
  CAMThread& operator=(const CAMThread&) = delete;
  // The thread must have ended (Close) before a derived object goes.
  virtual ~CAMThread();

  // Starts ThreadProc on a new thread; FALSE when one already exists or none can start.
  BOOL Create();
  // Waits for the thread to end.
  void Close();
  BOOL ThreadExists() const { return thread_.joinable(); }

  // From the caller: sends request and waits for the reply.
  DWORD CallWorker(DWORD request);

  // From the worker: waits for the next request, or peeks at one without taking it.
  DWORD GetRequest();
  BOOL CheckRequest(DWORD* request);
  void Reply(DWORD result);

 protected:
  virtual DWORD ThreadProc() = 0;

 private:
  std::thread thread_;
  std::mutex callers_;  // one request at a time
  std::mutex lock_;
  std::condition_variable changed_;
  bool requested_ = false;
  bool replied_ = false;
  DWORD request_ = 0;
  DWORD reply_ = 0;
};
