/*
 * Opens an append-only log and builds the JSON lines that go into it. Open must succeed before
 * Append, which writes to the descriptor Open stored. Both line builders start through BeginLine,
 * so analysed and failed inputs share their leading keys and a reader can tell them apart by the
 * status.
 */
#include "host/BatchLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/FileWriting.h"
#include "host/JsonWriter.h"
#include "host/ShotSummary.h"

BatchLog::~BatchLog() {
  // Standard output belongs to the whole process and stays open; the -1 of a log that was never
  // opened is passed over too.
  if (fd_ > STDERR_FILENO) close(fd_);
}

bool BatchLog::Open(const std::string& path, std::string& reason) {
  path_ = path;
  if (path == "-") {
    fd_ = STDOUT_FILENO;
    return true;
  }
  fd_ = OpenToWrite(path, O_APPEND | O_CREAT);
  if (fd_ < 0) reason = std::strerror(errno);
  return fd_ >= 0;
}

bool BatchLog::Append(std::string_view line, std::string& reason) {
  if (WriteAll(fd_, line)) return true;
  reason = std::strerror(errno);
  return false;
}

namespace {

// Every line begins with the input and its exit status.
void BeginLine(JsonWriter& json, const std::string& input, int status) {
  json.BeginObject(true);
  json.Key("path");
  json.String(input);
  json.Key("status");
  json.Int(status);
}

}  // namespace

std::string AnalysedLine(const std::string& input, const AnalysisOutcome& outcome) {
  std::string out;
  JsonWriter json(out);
  BeginLine(json, input, 0);
  int64_t frames = 0;
  for (const AnalysisResult& segment : outcome.store->segments) frames += segment.frameCount;
  json.Key("frames");
  json.Int(frames);
  json.Key("shots");
  json.BeginArray();
  for (const ShotSummary& s : SummariseShots(outcome)) {
    json.BeginObject();
    json.Key("first");
    // firstNumber counts from 0 and endNumber is exclusive, so only the first is shifted: 0 and 24
    // become frames 1 to 24.
    json.Int(s.firstNumber + 1);
    json.Key("last");
    json.Int(s.endNumber);
    json.Key("start");
    json.Double(s.startSeconds);
    json.Key("end");
    json.Double(s.endSeconds);
    json.Key("transition");
    json.Bool(s.shot->isTransition != 0);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  return out;
}

std::string FailedLine(const std::string& input, int status, const std::string& reason) {
  std::string out;
  JsonWriter json(out);
  BeginLine(json, input, status);
  json.Key("reason");
  json.String(reason);
  json.EndObject();
  return out;
}
