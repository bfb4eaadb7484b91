// A short clip made with the ffmpeg command at test time, and its pictures decoded to raw
// frames by the same command.
#pragma once

#include <stdio.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace test_clip {

// A moving test pattern of the given size and length, 25 frames a second.
inline bool Make(const std::filesystem::path& file, int width, int height, int frames) {
  const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
                              std::to_string(height) + ":rate=25 -frames:v " + std::to_string(frames) +
                              " -c:v mpeg4 -q:v 2 '" + file.string() + "'";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(file);
}

// Every frame as packed rows: pixelFormat "yuyv422" (YUY2) or "bgr0" (RGB32).
inline std::vector<std::vector<uint8_t>> Decode(const std::filesystem::path& file, const char* pixelFormat,
                                                std::size_t frameBytes) {
  std::vector<std::vector<uint8_t>> frames;
  const std::string command =
      "ffmpeg -v error -i '" + file.string() + "' -f rawvideo -pix_fmt " + pixelFormat + " -";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return frames;
  std::vector<uint8_t> frame(frameBytes);
  while (fread(frame.data(), 1, frameBytes, pipe) == frameBytes) frames.push_back(frame);
  pclose(pipe);
  return frames;
}

}  // namespace test_clip
