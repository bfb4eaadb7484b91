// Decodes the best video stream of a file, or of standard input ("-"), with FFmpeg's
// libraries. Times are the frames' presentation times (the decoder's best-effort
// timestamps) in 100-ns units from the start of the stream, always going forward as the
// stream is played: where the timestamps restart, what follows is placed after what came
// before. Damaged data in the middle of a file is counted and skipped, so that decoding
// goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// The reason given when FFmpeg or lumetra runs out of memory.
inline constexpr const char* kOutOfMemory = "out of memory";

struct VideoStreamInfo {
  int32_t width = 0;
  int32_t height = 0;
  int pixelFormat = -1;     // the decoder's AVPixelFormat
  double frameRate = 0.0;   // frames per second, 0 when the stream does not say
  int64_t duration = 0;     // 100-ns units, 0 when unknown
  int64_t frameCount = 0;   // as the container states it, 0 when unknown
  double sampleAspect = 1.0;  // width of a pixel against its height, as shown
  int rotation = 0;           // degrees clockwise that show it upright: 0, 90, 180 or 270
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

  // Opens the file and its decoder; threads 0 lets the decoder choose, and a decoder that
  // cannot start them decodes on the caller's thread. On failure the reason is in Error():
  // the system's for a file that cannot be read, kOutOfMemory, else FFmpeg's, or
  // "no video stream".
  bool Open(const std::string& path, int threads);
  const VideoStreamInfo& Info() const { return info_; }
  const std::string& Error() const { return error_; }

  // The next frames are those on screen at time and later. False when the container
  // cannot seek there; an input that cannot seek at all goes forward only, by decoding on.
  bool Seek(int64_t time);

  enum class Status { kFrame, kEnd, kOutOfMemory };
  // Decodes the next frame. At the end of the stream (or where reading fails for good)
  // returns End and keeps returning it; where the memory runs out, OutOfMemory.
  Status Next(DecodedFrame& frame);
  // The next Next gives the frame the last one gave again: for a reader that went one
  // frame too far and cannot seek back.
  void Keep() { kept_ = true; }

  // Gives up the decoder's own threads, which it started when it opened, so that another
  // thread may start under a limit: the decoder opens again to decode on the caller's
  // thread, as after a seek. False when it has none to give up or cannot open again.
  bool DecodeOnCallersThread();

  // Packets or frames the decoder refused, and the time of the first of them.
  int64_t DecodeErrors() const { return decodeErrors_; }
  int64_t FirstErrorTime() const { return firstErrorTime_; }
  // The input could not be read to its end.
  bool ReadFailed() const { return readFailed_; }
  // The container can seek; otherwise it is read once, from its start.
  bool Seekable() const { return seekable_; }

 private:
  bool Fail(int error);
  int OpenCodec(const AVCodec* decoder, const AVStream* stream, int threads);
  Status RanOutOfMemory();
  void NoteError(int64_t time);
  int64_t ToUnits(int64_t streamTime) const;
  int64_t FromUnits(int64_t units) const;

  AVIOContext* input_ = nullptr;  // standard input; otherwise FFmpeg opens the file itself
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;
  VideoStreamInfo info_;
  std::string error_;

  bool seekable_ = true;
  bool draining_ = false;   // the file is read; the decoder gives what it holds
  bool ended_ = false;
  bool kept_ = false;
  DecodedFrame last_;       // the frame the last Next gave
  int64_t skipBefore_ = 0;  // after a seek: frames that end before this are dropped
  int64_t nextTime_ = 0;    // the end of the last frame, for frames without a time
  int64_t shift_ = 0;       // added to the timestamps since they last restarted
  bool anyFrame_ = false;   // since the last seek
  int64_t decodeErrors_ = 0;
  int64_t firstErrorTime_ = -1;
  bool readFailed_ = false;
  bool outOfMemory_ = false;
};
