// Decoding real files: stream facts, frame times, seeking, damaged and unusable inputs,
// the conversions handed to the filter, and report pictures.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "host/FrameConverter.h"
#include "host/FramePictures.h"
#include "host/VideoDecoder.h"
#include "tarnwick/PixelFormat.h"
#include "tests/host/TestMedia.h"

namespace {

// Two seconds at 25 frames/s, a key frame every 10 frames.
class DecodingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TestFolder("decoding");
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v mpeg4 -g 10 " +
                       Clip()));
  }
  static void TearDownTestSuite() { delete folder_; }
  static std::string Clip() { return *folder_ / "clip.mp4"; }

  static TestFolder* folder_;
};
TestFolder* DecodingTest::folder_ = nullptr;

std::vector<int64_t> AllTimes(VideoDecoder& decoder) {
  std::vector<int64_t> times;
  DecodedFrame frame;
  while (decoder.Next(frame) == VideoDecoder::Status::kFrame) times.push_back(frame.time);
  return times;
}

TEST_F(DecodingTest, GivesTheStreamFactsAndEveryFrameWithItsTime) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(Clip(), 0)) << decoder.Error();
  const VideoStreamInfo& info = decoder.Info();
  EXPECT_EQ(info.width, 160);
  EXPECT_EQ(info.height, 120);
  EXPECT_DOUBLE_EQ(info.frameRate, 25.0);
  EXPECT_EQ(info.duration, 20'000'000);
  EXPECT_EQ(info.codec, "mpeg4");
  const std::vector<int64_t> times = AllTimes(decoder);
  ASSERT_EQ(times.size(), 50u);
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], 400'000 * int64_t(i));
  EXPECT_EQ(decoder.DecodeErrors(), 0);
  DecodedFrame frame;
  EXPECT_EQ(decoder.Next(frame), VideoDecoder::Status::kEnd);
}

TEST_F(DecodingTest, SeeksToTheFrameOnScreenAtTheTime) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(Clip(), 0));
  // Between key frames, just after a frame starts, and at the very start.
  const std::pair<int64_t, int64_t> cases[] = {
      {14'000'000, 14'000'000}, {10'200'000, 10'000'000}, {0, 0}, {19'900'000, 19'600'000}};
  for (const auto& [target, first] : cases) {
    ASSERT_TRUE(decoder.Seek(target));
    const std::vector<int64_t> times = AllTimes(decoder);
    ASSERT_FALSE(times.empty()) << target;
    EXPECT_EQ(times.front(), first) << target;
    EXPECT_EQ(times.size(), static_cast<std::size_t>((20'000'000 - first) / 400'000)) << target;
  }
}

TEST_F(DecodingTest, ExplainsInputsItCannotUse) {
  WriteFile(*folder_ / "notes.txt", "not a video at all, just some words\n");
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=duration=1 " + *folder_ / "tone.wav"));
  const std::pair<std::string, std::string> cases[] = {
      {*folder_ / "missing.mp4", "No such file or directory"},
      {folder_->Path().string(), "Is a directory"},
      {*folder_ / "notes.txt", "Invalid data found when processing input"},
      {*folder_ / "tone.wav", "not a video file (no video stream)"},
  };
  for (const auto& [path, reason] : cases) {
    VideoDecoder decoder;
    EXPECT_FALSE(decoder.Open(path, 0)) << path;
    EXPECT_EQ(decoder.Error(), reason) << path;
  }
}

TEST_F(DecodingTest, GoesOnPastDamageInTheMiddle) {
  const std::string ts = *folder_ / "damaged.ts";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=4 -c:v mpeg2video -g 12 " +
                     ts));
  std::string bytes = ReadFile(ts);
  // Garbage over a stretch in the middle, transport packet headers included.
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 6000; ++i) bytes[i] = char(i * 37);
  WriteFile(ts, bytes);

  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(ts, 0)) << decoder.Error();
  const std::vector<int64_t> times = AllTimes(decoder);
  EXPECT_GT(decoder.DecodeErrors(), 0);
  EXPECT_GT(decoder.FirstErrorTime(), 10'000'000);
  EXPECT_LT(decoder.FirstErrorTime(), 30'000'000);
  // Frames after the damage are still delivered.
  ASSERT_FALSE(times.empty());
  EXPECT_GT(times.back(), 35'000'000);
}

AVFrame* FlatPicture(int width, int height, uint8_t y, uint8_t u, uint8_t v) {
  AVFrame* f = av_frame_alloc();
  f->width = width;
  f->height = height;
  f->format = AV_PIX_FMT_YUV420P;
  av_frame_get_buffer(f, 0);
  for (int row = 0; row < height; ++row) std::memset(f->data[0] + row * f->linesize[0], y, width);
  for (int row = 0; row < (height + 1) / 2; ++row) {
    std::memset(f->data[1] + row * f->linesize[1], u, (width + 1) / 2);
    std::memset(f->data[2] + row * f->linesize[2], v, (width + 1) / 2);
  }
  return f;
}

TEST(FrameConverter, PacksYuy2AndTopDownRgb32) {
  AVFrame* picture = FlatPicture(64, 36, 81, 90, 240);
  picture->data[0][0] = 235;  // the top left pixel is white: row order shows in RGB32
  FrameConverter yuy2(64, 36, kFourccYuy2);
  std::vector<uint8_t> out(yuy2.ImageSize());
  ASSERT_TRUE(yuy2.Convert(picture, out.data()));
  EXPECT_EQ(yuy2.Stride(), 128);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{235, 90, 81, 240}));
  EXPECT_EQ(std::vector<uint8_t>(out.end() - 4, out.end()), (std::vector<uint8_t>{81, 90, 81, 240}));

  FrameConverter rgb(64, 36, kFourccRgb32);
  std::vector<uint8_t> pixels(rgb.ImageSize());
  ASSERT_TRUE(rgb.Convert(picture, pixels.data()));
  EXPECT_EQ(rgb.Stride(), 256);
  // Y 81, Cb 90, Cr 240 is pure red in the studio range (BT.601): blue, green, red, alpha.
  const std::size_t last = pixels.size() - 4;
  EXPECT_LE(pixels[last], 3);
  EXPECT_LE(pixels[last + 1], 3);
  EXPECT_GE(pixels[last + 2], 252);
  EXPECT_GE(pixels[0] + pixels[1], 200);  // the white corner is on the first row
  av_frame_free(&picture);
}

TEST(FrameConverter, LeavesOutAnOddLastColumnForYuy2) {
  AVFrame* picture = FlatPicture(65, 8, 50, 128, 128);
  for (int row = 0; row < 8; ++row) picture->data[0][row * picture->linesize[0] + 64] = 200;
  FrameConverter yuy2(64, 8, kFourccYuy2);
  std::vector<uint8_t> out(yuy2.ImageSize());
  ASSERT_TRUE(yuy2.Convert(picture, out.data()));
  for (std::size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], 50) << i;
  av_frame_free(&picture);
}

// A 4:2:0 picture of random bytes, its rows' padding included.
AVFrame* RandomPicture(int width, int height, std::mt19937& random) {
  AVFrame* f = av_frame_alloc();
  f->width = width;
  f->height = height;
  f->format = AV_PIX_FMT_YUV420P;
  av_frame_get_buffer(f, 0);
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? height : (height + 1) / 2;
    for (int i = 0; i < f->linesize[plane] * rows; ++i) f->data[plane][i] = uint8_t(random());
  }
  return f;
}

// The scaler's own YUY2 of a picture at its size, with the nearest sample, width even. Its
// vector code writes past the last row, so its buffer has room beyond the picture.
std::vector<uint8_t> ScalerYuy2(const AVFrame* picture, int width) {
  SwsContext* scaler = sws_getContext(width, picture->height, AV_PIX_FMT_YUV420P, width,
                                      picture->height, AV_PIX_FMT_YUYV422, SWS_POINT, nullptr,
                                      nullptr, nullptr);
  std::vector<uint8_t> out(2 * width * picture->height + 64);
  uint8_t* target[4] = {out.data()};
  const int stride[4] = {2 * width};
  sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, target, stride);
  sws_freeContext(scaler);
  out.resize(2 * width * picture->height);
  return out;
}

TEST(FrameConverter, PacksYuy2ByteForByteAsTheScaler) {
  // Widths around the 32-pixel steps of the vector code and odd ones, whose last column is
  // left out; one and odd numbers of rows, whose last row has a chroma row of its own.
  struct Size {
    int width, height;
  };
  std::vector<Size> sizes = {{1920, 1080}, {1921, 1081}, {1918, 1080}, {704, 576}};
  for (const int width : {1, 2, 3, 4, 6, 14, 16, 18, 30, 31, 32, 33, 34, 62, 64, 66, 94, 97}) {
    for (const int height : {1, 2, 3, 8, 17}) sizes.push_back({width, height});
  }
  std::mt19937 random(16);
  for (const Size& size : sizes) {
    const int width = size.width & ~1;
    if (width == 0) continue;
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    AVFrame* picture = RandomPicture(size.width, size.height, random);
    const std::vector<uint8_t> expected = ScalerYuy2(picture, width);
    // The target at a vector boundary and two bytes past one; the colour space and range
    // tags of limited-range pictures.
    for (const int offset : {0, 2}) {
      for (const AVColorSpace space : {AVCOL_SPC_UNSPECIFIED, AVCOL_SPC_BT709}) {
        picture->colorspace = space;
        picture->color_range = space == AVCOL_SPC_BT709 ? AVCOL_RANGE_MPEG : AVCOL_RANGE_UNSPECIFIED;
        FrameConverter yuy2(width, size.height, kFourccYuy2);
        // Guard bytes around the picture show any write outside it.
        std::vector<uint8_t> out(offset + yuy2.ImageSize() + 64, 0xEE);
        ASSERT_TRUE(yuy2.Convert(picture, out.data() + offset));
        EXPECT_EQ(std::count(out.begin(), out.begin() + offset, 0xEE), offset);
        EXPECT_EQ(std::count(out.end() - 64, out.end(), 0xEE), 64);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + offset)) << "offset " << offset;
      }
    }
    av_frame_free(&picture);
  }
}

TEST_F(DecodingTest, MakesJpegPicturesOfChosenFrames) {
  const std::vector<int64_t> times = {12'000'000, 0, 12'400'000, 19'600'000, 90'000'000};
  const std::vector<std::string> pictures = MakeFramePictures(Clip(), times);
  ASSERT_EQ(pictures.size(), times.size());
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_GT(pictures[i].size(), 100u) << i;
    EXPECT_EQ(pictures[i].substr(0, 2), "\xFF\xD8") << i;
    EXPECT_EQ(pictures[i].substr(pictures[i].size() - 2), "\xFF\xD9") << i;
  }
  // testsrc draws a running frame counter, so different frames give different pictures.
  EXPECT_NE(pictures[0], pictures[2]);
  EXPECT_TRUE(pictures[4].empty());  // past the end
}

// Pictures are shown as a player shows the stream: pixels of their own width, turned
// upright. The clips are white with a black band along the top of the stored picture.
TEST_F(DecodingTest, PicturesApplyThePixelAspectAndTheRotation) {
  enum Edge { kTop, kBottom, kLeft, kRight };
  struct Case {
    std::string name;
    std::string size;
    std::string aspect;  // of a pixel
    int turn;            // the display matrix's turn, counterclockwise; 0 for none
    int width, height;   // of the picture
    Edge dark;           // where the band is shown
  };
  const Case cases[] = {
      {"square", "320x180", "1", 0, 240, 136, kTop},
      // 176 x 144 stored, 256 x 144 shown, rather than squeezed to 240 x 196.
      {"anamorphic", "176x144", "16/11", 0, 240, 136, kTop},
      // A quarter turn counterclockwise shows the top on the left.
      {"quarter", "320x180", "1", 90, 240, 428, kLeft},
      {"half", "320x180", "1", 180, 240, 136, kBottom},
      {"three-quarters", "320x180", "1", 270, 240, 428, kRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stored = *folder_ / (c.name + "-stored.mp4"), clip = *folder_ / (c.name + ".mp4");
    ASSERT_TRUE(Ffmpeg("-f lavfi -i 'color=white:size=" + c.size + ":rate=25:duration=0.2,"
                       "drawbox=x=0:y=0:w=iw:h=ih/5:color=black:t=fill,setsar=" + c.aspect +
                       "' -c:v libx264 -preset ultrafast '" + stored + "'"));
    // The muxer turns a "rotate" tag into the display matrix.
    ASSERT_TRUE(Ffmpeg("-i '" + stored + "' -c copy -metadata:s:v:0 rotate=" +
                       std::to_string(c.turn) + " '" + clip + "'"));
    const std::vector<std::string> pictures = MakeFramePictures(clip, {0});
    ASSERT_EQ(pictures.size(), 1u);
    const std::string jpeg = *folder_ / (c.name + ".jpg"), grey = *folder_ / (c.name + ".grey");
    WriteFile(jpeg, pictures[0]);
    ASSERT_TRUE(Ffmpeg("-i '" + jpeg + "' -pix_fmt gray -f rawvideo '" + grey + "'"));
    const std::string pixels = ReadFile(grey);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(c.width * c.height));
    // Mean levels of a strip along each edge.
    const auto mean = [&](Edge edge) {
      long sum = 0, count = 0;
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          const bool in = edge == kTop ? y < 8 : edge == kBottom ? y >= c.height - 8
                          : edge == kLeft ? x < 8 : x >= c.width - 8;
          if (in) sum += static_cast<uint8_t>(pixels[y * c.width + x]), ++count;
        }
      }
      return sum / count;
    };
    for (Edge edge : {kTop, kBottom, kLeft, kRight}) {
      if (edge == c.dark) {
        EXPECT_LT(mean(edge), 40) << edge;
      } else if ((edge < kLeft) == (c.dark < kLeft)) {
        EXPECT_GT(mean(edge), 215) << edge;  // the opposite edge is white
      }
    }
  }
}

}  // namespace
