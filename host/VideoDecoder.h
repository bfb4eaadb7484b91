// Decodes the best video stream of a file with FFmpeg's libraries. Times are 100-ns units
// from the start of the stream. Damaged data in the middle of a file is counted and
// skipped, so that decoding goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

struct VideoStreamInfo {
  int32_t width = 0;
  int32_t height = 0;
  int pixelFormat = -1;     // the decoder's AVPixelFormat
  double frameRate = 0.0;   // frames per second, 0 when the stream does not say
  int64_t duration = 0;     // 100-ns units, 0 when unknown
  int64_t frameCount = 0;   // as the container states it, 0 when unknown
  std::string codec;        // the codec's short name
  std::string codecLongName;
};

struct DecodedFrame {
  AVFrame* picture = nullptr;  // owned by the decoder, valid until the next call
  int64_t time = 0;            // presentation time
  int64_t duration = 0;        // how long it is on screen
};

class VideoDecoder {
 public:
  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Opens the file and its decoder; threads 0 lets the decoder choose. On failure the
  // reason is in Error(): the system's for a file that cannot be read, else FFmpeg's, or
  // "no video stream".
  bool Open(const std::string& path, int threads);
  const VideoStreamInfo& Info() const { return info_; }
  const std::string& Error() const { return error_; }

  // The next frames are those on screen at time and later. False when the container
  // cannot seek there.
  bool Seek(int64_t time);

  enum class Status { Frame, End };
  // Decodes the next frame. At the end of the stream (or where reading fails for good)
  // returns End and keeps returning it.
  Status Next(DecodedFrame& frame);

  // Packets or frames the decoder refused, and the time of the first of them.
  int64_t DecodeErrors() const { return decodeErrors_; }
  int64_t FirstErrorTime() const { return firstErrorTime_; }

 private:
  bool Fail(int error);
  void NoteError(int64_t time);
  int64_t ToUnits(int64_t streamTime) const;
  int64_t FromUnits(int64_t units) const;

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;
  VideoStreamInfo info_;
  std::string error_;

  bool draining_ = false;   // the file is read; the decoder gives what it holds
  bool ended_ = false;
  int64_t skipBefore_ = 0;  // after a seek: frames that end before this are dropped
  int64_t nextTime_ = 0;    // for frames without a time of their own
  int64_t decodeErrors_ = 0;
  int64_t firstErrorTime_ = -1;
};
