#include "host/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/version.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "host/StandardInput.h"

namespace {

constexpr AVRational kUnits = {1, 10'000'000};
constexpr int kMostFailuresInARow = 64;

std::string FfmpegError(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// The system's own words for a file that cannot be read at all, before FFmpeg's guesses.
std::string Unreadable(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  const bool directory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  close(fd);
  return directory ? std::strerror(EISDIR) : "";
}

// How long the frame is on screen, in its stream's time base; 0 when unknown. Newer
// libraries carry it in the frame itself; before, in the duration of its packet.
int64_t FrameDuration(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
  return frame->duration;
#else
  return frame->pkt_duration;
#endif
}

// Degrees clockwise that show the stream upright, from its display matrix, which states
// the turn counterclockwise; only quarter turns.
int Rotation(const AVStream* stream) {
  const auto* matrix = reinterpret_cast<const int32_t*>(
      av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  if (matrix == nullptr) return 0;
  const double turn = -av_display_rotation_get(matrix);
  if (std::isnan(turn)) return 0;
  const int quarters = static_cast<int>(std::lround(turn / 90.0));
  return ((quarters % 4 + 4) % 4) * 90;
}

}  // namespace

VideoDecoder::VideoDecoder() = default;

VideoDecoder::~VideoDecoder() {
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
  CloseStandardInput(input_);
}

bool VideoDecoder::Fail(int error) {
  error_ = error == AVERROR(ENOMEM) ? kOutOfMemory : FfmpegError(error);
  return false;
}

int VideoDecoder::OpenCodec(const AVCodec* decoder, const AVStream* stream, int threads) {
  avcodec_free_context(&codec_);
  codec_ = avcodec_alloc_context3(decoder);
  if (codec_ == nullptr) return AVERROR(ENOMEM);
  const int r = avcodec_parameters_to_context(codec_, stream->codecpar);
  if (r < 0) return r;
  codec_->pkt_timebase = stream->time_base;
  codec_->thread_count = threads;
  codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  return avcodec_open2(codec_, decoder, nullptr);
}

bool VideoDecoder::DecodeOnCallersThread() {
  if (codec_ == nullptr || codec_->thread_count == 1) return false;
  const int r = OpenCodec(codec_->codec, format_->streams[stream_], 1);
  return r >= 0 || Fail(r);
}

bool VideoDecoder::Open(const std::string& path, int threads) {
  if (IsStandardInput(path)) {
    input_ = OpenStandardInput();
    format_ = avformat_alloc_context();
    if (input_ == nullptr || format_ == nullptr) return Fail(AVERROR(ENOMEM));
    format_->pb = input_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  } else {
    error_ = Unreadable(path);
    if (!error_.empty()) return false;
  }

  // On failure FFmpeg frees the context, not the input it was given.
  int r = avformat_open_input(&format_, input_ != nullptr ? "" : path.c_str(), nullptr, nullptr);
  if (r < 0) return Fail(r);
  seekable_ = format_->pb != nullptr && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0;
  r = avformat_find_stream_info(format_, nullptr);
  if (r < 0) return Fail(r);

  const AVCodec* decoder = nullptr;
  stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream_ == AVERROR_STREAM_NOT_FOUND ||
      (stream_ >= 0 && format_->streams[stream_]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
    error_ = "not a video file (no video stream)";
    return false;
  }
  if (stream_ < 0 || decoder == nullptr) {
    error_ = "no decoder for its video codec";
    return false;
  }
  AVStream* stream = format_->streams[stream_];
  // The other streams are not even read out of the container.
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    if (static_cast<int>(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
  }

  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (packet_ == nullptr || frame_ == nullptr) return Fail(AVERROR(ENOMEM));
  r = OpenCodec(decoder, stream, threads);
  // A decoder that cannot start its threads decodes on the caller's.
  if (r < 0 && threads != 1) r = OpenCodec(decoder, stream, 1);
  if (r < 0) return Fail(r);
  if (codec_->width <= 0 || codec_->height <= 0) {
    error_ = "the video stream has no picture size";
    return false;
  }

  info_.width = codec_->width;
  info_.height = codec_->height;
  info_.pixelFormat = codec_->pix_fmt;
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  info_.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
  if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE) {
    info_.duration = av_rescale_q(stream->duration, stream->time_base, kUnits);
  } else if (format_->duration > 0) {
    info_.duration = av_rescale_q(format_->duration, AV_TIME_BASE_Q, kUnits);
  }
  info_.frameCount = stream->nb_frames > 0 ? stream->nb_frames : 0;
  const AVRational aspect = av_guess_sample_aspect_ratio(format_, stream, nullptr);
  if (aspect.num > 0 && aspect.den > 0) info_.sampleAspect = av_q2d(aspect);
  info_.rotation = Rotation(stream);
  info_.codec = decoder->name;
  info_.codecLongName = decoder->long_name != nullptr ? decoder->long_name : decoder->name;
  return true;
}

int64_t VideoDecoder::ToUnits(int64_t streamTime) const {
  const AVStream* stream = format_->streams[stream_];
  const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  return av_rescale_q(streamTime - start, stream->time_base, kUnits);
}

int64_t VideoDecoder::FromUnits(int64_t units) const {
  const AVStream* stream = format_->streams[stream_];
  const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  return av_rescale_q(units, kUnits, stream->time_base) + start;
}

void VideoDecoder::NoteError(int64_t time) {
  if (decodeErrors_++ == 0) firstErrorTime_ = time;
}

bool VideoDecoder::Seek(int64_t time) {
  if (!seekable_) {
    // Read once: what was given already cannot come again.
    if (anyFrame_ && time < last_.time + (kept_ ? 0 : std::max<int64_t>(last_.duration, 1))) {
      return false;
    }
    skipBefore_ = time;
    return true;
  }
  if (av_seek_frame(format_, stream_, FromUnits(time), AVSEEK_FLAG_BACKWARD) < 0) return false;
  avcodec_flush_buffers(codec_);
  draining_ = false;
  ended_ = false;
  kept_ = false;
  anyFrame_ = false;
  shift_ = 0;
  skipBefore_ = time;
  nextTime_ = time;
  return true;
}

VideoDecoder::Status VideoDecoder::Next(DecodedFrame& out) {
  if (kept_) {
    kept_ = false;
    if (last_.time + std::max<int64_t>(last_.duration, 1) > skipBefore_) {
      out = last_;
      return Status::kFrame;
    }
  }
  const AVStream* stream = format_->streams[stream_];
  const int64_t nominal = info_.frameRate > 0.0 ? static_cast<int64_t>(1e7 / info_.frameRate) : 0;
  int failures = 0;  // in a row while draining
  while (!ended_) {
    av_frame_unref(frame_);
    int r = avcodec_receive_frame(codec_, frame_);
    if (r == 0) {
      failures = 0;
      const int64_t pts = frame_->best_effort_timestamp;
      int64_t time = pts == AV_NOPTS_VALUE ? nextTime_ : ToUnits(pts) + shift_;
      // Timestamps that go back restart the clock (streams joined end to end): the frame
      // is played after the one before, and so are those that follow it.
      if (anyFrame_ && time < last_.time) {
        shift_ += nextTime_ - time;
        time = nextTime_;
      }
      const int64_t frameDuration = FrameDuration(frame_);
      const int64_t duration =
          frameDuration > 0 ? av_rescale_q(frameDuration, stream->time_base, kUnits) : nominal;
      nextTime_ = time + duration;
      anyFrame_ = true;
      last_ = {frame_, time, duration};
      if ((frame_->flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame_->decode_error_flags != 0) {
        NoteError(time);
      }
      // Frames that left the screen before the start asked for.
      if (time + std::max<int64_t>(duration, 1) <= skipBefore_) continue;
      out = last_;
      return Status::kFrame;
    }
    if (r == AVERROR_EOF) {
      ended_ = true;
      break;
    }
    if (r == AVERROR(ENOMEM)) return RanOutOfMemory();
    if (r != AVERROR(EAGAIN)) NoteError(nextTime_);
    if (draining_) {
      // A decoder that neither gives frames nor ends while draining has nothing more.
      if (r != AVERROR(EAGAIN) && ++failures < kMostFailuresInARow) continue;
      ended_ = true;
      break;
    }

    r = av_read_frame(format_, packet_);
    if (r == AVERROR(ENOMEM)) return RanOutOfMemory();
    if (r < 0) {
      // A read that fails before the end loses the rest of the file, not what was decoded.
      if (r != AVERROR_EOF) readFailed_ = true;
      draining_ = true;
      avcodec_send_packet(codec_, nullptr);
      continue;
    }
    if (packet_->stream_index == stream_) {
      const int64_t packetTime = packet_->pts == AV_NOPTS_VALUE ? nextTime_ : ToUnits(packet_->pts);
      r = avcodec_send_packet(codec_, packet_);
      if (r == AVERROR(ENOMEM)) return RanOutOfMemory();
      if (r < 0 && r != AVERROR(EAGAIN)) NoteError(packetTime);
    }
    av_packet_unref(packet_);
  }
  return outOfMemory_ ? Status::kOutOfMemory : Status::kEnd;
}

VideoDecoder::Status VideoDecoder::RanOutOfMemory() {
  av_packet_unref(packet_);
  outOfMemory_ = true;
  ended_ = true;
  return Status::kOutOfMemory;
}
