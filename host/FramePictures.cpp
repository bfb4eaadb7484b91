#include "host/FramePictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <numeric>

#include "host/VideoDecoder.h"

namespace {

// Within this distance ahead, decoding on is cheaper than seeking.
constexpr int64_t kDecodeAhead = 20'000'000;

class JpegEncoder {
 public:
  JpegEncoder(int width, int height) : width_(width), height_(height) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (codec == nullptr) return;
    context_ = avcodec_alloc_context3(codec);
    picture_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (context_ == nullptr || picture_ == nullptr || packet_ == nullptr) return;
    context_->width = width;
    context_->height = height;
    context_->pix_fmt = AV_PIX_FMT_YUVJ420P;
    context_->time_base = {1, 25};
    context_->flags |= AV_CODEC_FLAG_QSCALE;
    context_->global_quality = FF_QP2LAMBDA * 4;
    picture_->format = AV_PIX_FMT_YUVJ420P;
    picture_->width = width;
    picture_->height = height;
    ready_ = avcodec_open2(context_, codec, nullptr) >= 0 && av_frame_get_buffer(picture_, 0) >= 0;
  }
  ~JpegEncoder() {
    sws_freeContext(scaler_);
    av_packet_free(&packet_);
    av_frame_free(&picture_);
    avcodec_free_context(&context_);
  }

  std::string Encode(const AVFrame* frame) {
    if (!ready_) return {};
    scaler_ = sws_getCachedContext(scaler_, frame->width, frame->height,
                                   static_cast<AVPixelFormat>(frame->format), width_, height_,
                                   AV_PIX_FMT_YUVJ420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (scaler_ == nullptr || av_frame_make_writable(picture_) < 0) return {};
    sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, picture_->data,
              picture_->linesize);
    std::string jpeg;
    if (avcodec_send_frame(context_, picture_) < 0) return {};
    while (avcodec_receive_packet(context_, packet_) >= 0) {
      jpeg.append(reinterpret_cast<const char*>(packet_->data), packet_->size);
      av_packet_unref(packet_);
    }
    return jpeg;
  }

 private:
  int width_;
  int height_;
  AVCodecContext* context_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  bool ready_ = false;
};

}  // namespace

std::vector<std::string> MakeFramePictures(const std::string& path,
                                           const std::vector<int64_t>& times) {
  std::vector<std::string> pictures(times.size());
  VideoDecoder decoder;
  if (times.empty() || !decoder.Open(path, 0)) return pictures;
  const VideoStreamInfo& info = decoder.Info();
  // Even sizes for the 4:2:0 picture, the source's shape kept.
  const int width = kPictureWidth;
  const int height = std::max(2, static_cast<int>(2 * ((int64_t{width} * info.height /
                                                       std::max(info.width, 1) + 1) / 2)));
  JpegEncoder encoder(width, height);

  // In time order, so that near frames are reached by decoding on.
  std::vector<std::size_t> order(times.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  bool positioned = false;
  DecodedFrame frame;
  for (std::size_t i : order) {
    const int64_t target = times[i];
    const bool ahead = positioned && frame.picture != nullptr && target >= frame.time &&
                       target - frame.time < kDecodeAhead;
    if (!ahead) {
      if (!decoder.Seek(target)) continue;
      positioned = true;
      if (decoder.Next(frame) != VideoDecoder::Status::Frame) {
        frame.picture = nullptr;
        continue;
      }
    }
    // Decode on to the frame on screen at the target.
    while (frame.time + std::max<int64_t>(frame.duration, 1) <= target) {
      if (decoder.Next(frame) != VideoDecoder::Status::Frame) {
        frame.picture = nullptr;
        break;
      }
    }
    if (frame.picture != nullptr) pictures[i] = encoder.Encode(frame.picture);
  }
  return pictures;
}
