/*
 * Passes requests to the worker thread and replies back, using one flag for each direction under a
 * single lock. Both directions share one condition variable, so each waiter tests its own flag.
 */
#include "filter/base/AMThread.h"

#include <exception>

#include "platform/ErrorCodes.h"

CAMThread::~CAMThread() { Close(); }

BOOL CAMThread::Create() {
  // A finished thread still counts as existing until Close has joined it.
  if (thread_.joinable()) return FALSE;
  try {
    thread_ = std::thread([this] { ThreadProc(); });
  } catch (const std::exception&) {
    return FALSE;
  }
  return TRUE;
}

void CAMThread::Close() {
  if (thread_.joinable()) thread_.join();
}

DWORD CAMThread::CallWorker(DWORD request) {
  if (!thread_.joinable()) return static_cast<DWORD>(E_FAIL);
  // Held until the reply arrives, so a second caller cannot overwrite the request.
  const std::lock_guard one(callers_);
  std::unique_lock hold(lock_);
  request_ = request;
  requested_ = true;
  replied_ = false;
  changed_.notify_all();
  changed_.wait(hold, [this] { return replied_; });
  return reply_;
}

DWORD CAMThread::GetRequest() {
  std::unique_lock hold(lock_);
  changed_.wait(hold, [this] { return requested_; });
  requested_ = false;
  return request_;
}

BOOL CAMThread::CheckRequest(DWORD* request) {
  const std::lock_guard hold(lock_);
  if (!requested_) return FALSE;
  if (request != nullptr) *request = request_;
  return TRUE;
}

void CAMThread::Reply(DWORD result) {
  const std::lock_guard hold(lock_);
  reply_ = result;
  replied_ = true;
  changed_.notify_all();
}
