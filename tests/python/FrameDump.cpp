// Writes the pictures of a video file to standard output exactly as lumetra's file source
// hands them to the filter: every frame decoded and converted to YUY2 or RGB32, packed,
// one after the other. The Python tests compare the frames they push with these bytes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/FrameConverter.h"
#include "host/VideoDecoder.h"
#include "tarnwick/PixelFormat.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE yuy2|rgb32\n", argv[0]);
    return 1;
  }
  const uint32_t fourcc = std::strcmp(argv[2], "rgb32") == 0 ? kFourccRgb32 : kFourccYuy2;
  VideoDecoder decoder;
  if (!decoder.Open(argv[1], 0)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], decoder.Error().c_str());
    return 2;
  }
  const VideoStreamInfo& info = decoder.Info();
  FrameConverter converter(fourcc == kFourccYuy2 ? info.width & ~1 : info.width, info.height,
                           fourcc);
  // Room for the scaler's vector stores past the last row, as the source's buffers keep.
  std::vector<uint8_t> picture(converter.ImageSize() + 64);
  DecodedFrame frame;
  while (decoder.Next(frame) == VideoDecoder::Status::kFrame) {
    if (!converter.Convert(frame.picture, picture.data())) return 4;
    std::fwrite(picture.data(), 1, converter.ImageSize(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 3;
}
