/*
 * Makes one JPEG still for each requested time, in the caller's order, with an empty string where
 * none could be made. A single decoder visits the times in ascending order, decoding on to near
 * ones and seeking to the others. A single encoder, sized once from the stream's shape and
 * rotation, scales each frame found, turns it upright if needed and compresses it.
 */
#include "host/FramePictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <numeric>
#include <utility>

#include "host/VideoDecoder.h"

namespace {

// Within this distance ahead, decoding on is cheaper than seeking.
constexpr int64_t kDecodeAhead = 20'000'000;

// The shown size of a picture: kPictureWidth wide, as tall as its shape upright, even
// for the 4:2:0 picture.
std::pair<int, int> ShownSize(const VideoStreamInfo& info) {
  // The sample aspect stretches the stored width to the shown one before a quarter turn swaps the
  // sides; after the swap it would stretch the wrong side.
  double width = info.width * info.sampleAspect, height = info.height;
  if (info.rotation % 180 != 0) std::swap(width, height);
  const int shownHeight = static_cast<int>(kPictureWidth * height / std::max(width, 1.0) + 0.5);
  // Rounds an odd height up to the next even one, so that chroma rows at half height cover it: 135
  // becomes 136, 180 stays. The floor of 2 keeps a very wide picture from having no rows.
  return {kPictureWidth, std::max(2, 2 * ((shownHeight + 1) / 2))};
}

// Turns one plane clockwise by a quarter turn, two or three; to is sized for the result.
void TurnPlane(const uint8_t* from, int fromStride, int width, int height, int rotation,
               uint8_t* to, int toStride) {
  // In a plane 4 wide and 2 high, the top left sample goes to row 0, column 1 for 90 (the top
  // right of a plane 2 wide), to row 1, column 3 for 180, and to row 3, column 0 for 270.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t v = from[y * fromStride + x];
      switch (rotation) {
        case 90: to[x * toStride + (height - 1 - y)] = v; break;
        case 180: to[(height - 1 - y) * toStride + (width - 1 - x)] = v; break;
        default: to[(width - 1 - x) * toStride + y] = v; break;  // 270
      }
    }
  }
}

// Keeps its scaler, pictures and codec context from one frame to the next. If any part of the
// setup fails, ready_ stays false and Encode returns an empty string; the destructor copes with a
// half-built encoder because the free functions accept null members.
class JpegEncoder {
 public:
  // Pictures of width x height as shown, from frames that are turned by rotation.
  JpegEncoder(int width, int height, int rotation) : width_(width), height_(height), rotation_(rotation) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (codec == nullptr) return;
    context_ = avcodec_alloc_context3(codec);
    picture_ = NewPicture(width, height);
    // Scaled as stored, then turned.
    stored_ = rotation == 0 ? nullptr
              : rotation == 180 ? NewPicture(width, height)
                                : NewPicture(height, width);
    packet_ = av_packet_alloc();
    if (context_ == nullptr || picture_ == nullptr || packet_ == nullptr ||
        (rotation != 0 && stored_ == nullptr)) {
      return;
    }
    context_->width = width;
    context_->height = height;
    context_->pix_fmt = AV_PIX_FMT_YUVJ420P;
    context_->time_base = {1, 25};
    // With this flag the encoder uses a fixed quantiser instead of aiming at a bit rate.
    // global_quality is in lambda units, hence the factor on the quantiser of 4.
    context_->flags |= AV_CODEC_FLAG_QSCALE;
    context_->global_quality = FF_QP2LAMBDA * 4;
    ready_ = avcodec_open2(context_, codec, nullptr) >= 0;
  }
  ~JpegEncoder() {
    sws_freeContext(scaler_);
    av_packet_free(&packet_);
    av_frame_free(&stored_);
    av_frame_free(&picture_);
    avcodec_free_context(&context_);
  }

  std::string Encode(const AVFrame* frame) {
    if (!ready_) return {};
    AVFrame* scaled = stored_ != nullptr ? stored_ : picture_;
    // Reuses the context while the frame's size and format stay the same, and replaces it when
    // they change in mid-stream.
    scaler_ = sws_getCachedContext(scaler_, frame->width, frame->height,
                                   static_cast<AVPixelFormat>(frame->format), scaled->width,
                                   scaled->height, AV_PIX_FMT_YUVJ420P, SWS_BICUBIC, nullptr,
                                   nullptr, nullptr);
    // The encoder may still hold a reference to the picture sent last, so a shared buffer is
    // replaced before it is written again. The stored picture is never sent and needs no such
    // step.
    if (scaler_ == nullptr || av_frame_make_writable(picture_) < 0) return {};
    sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, scaled->data,
              scaled->linesize);
    if (stored_ != nullptr) {
      for (int p = 0; p < 3; ++p) {
        // In 4:2:0 both chroma planes have half the width and height of the luma plane.
        const int shift = p == 0 ? 0 : 1;
        TurnPlane(stored_->data[p], stored_->linesize[p], stored_->width >> shift,
                  stored_->height >> shift, rotation_, picture_->data[p], picture_->linesize[p]);
      }
    }
    std::string jpeg;
    if (avcodec_send_frame(context_, picture_) < 0) return {};
    // Takes packets until the encoder asks for another picture, so nothing of this still is left
    // for the next one.
    while (avcodec_receive_packet(context_, packet_) >= 0) {
      jpeg.append(reinterpret_cast<const char*>(packet_->data), packet_->size);
      av_packet_unref(packet_);
    }
    return jpeg;
  }

 private:
  static AVFrame* NewPicture(int width, int height) {
    AVFrame* picture = av_frame_alloc();
    if (picture == nullptr) return nullptr;
    picture->format = AV_PIX_FMT_YUVJ420P;
    picture->width = width;
    picture->height = height;
    // av_frame_free also sets the pointer to null, so a failed allocation returns null.
    if (av_frame_get_buffer(picture, 0) < 0) av_frame_free(&picture);
    return picture;
  }

  int width_;
  int height_;
  int rotation_;
  AVCodecContext* context_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVFrame* stored_ = nullptr;  // the frame scaled before it is turned; none when upright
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
  const auto [width, height] = ShownSize(decoder.Info());
  JpegEncoder encoder(width, height, decoder.Info().rotation);

  // In time order, so that near frames are reached by decoding on.
  std::vector<std::size_t> order(times.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts indexes rather than times, so each picture can be put back at its caller's place.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  bool positioned = false;
  DecodedFrame frame;
  for (std::size_t i : order) {
    const int64_t target = times[i];
    // With the current frame at 0, a target of 15,000,000 is reached by decoding on and one of
    // 20,000,000 by seeking. A target before the frame needs a seek, as decoding only goes
    // forward. A repeated time normally finds its frame still current and encodes it again.
    const bool ahead = positioned && frame.picture != nullptr && target >= frame.time &&
                       target - frame.time < kDecodeAhead;
    if (!ahead) {
      if (!decoder.Seek(target)) continue;
      positioned = true;
      if (decoder.Next(frame) != VideoDecoder::Status::kFrame) {
        frame.picture = nullptr;
        continue;
      }
    }
    // Decode on to the frame on screen at the target.
    while (frame.time + std::max<int64_t>(frame.duration, 1) <= target) {
      if (decoder.Next(frame) != VideoDecoder::Status::kFrame) {
        // No picture means no current frame: this time's entry stays empty, and the next time
        // starts with a seek.
        frame.picture = nullptr;
        break;
      }
    }
    if (frame.picture != nullptr) pictures[i] = encoder.Encode(frame.picture);
  }
  return pictures;
}
