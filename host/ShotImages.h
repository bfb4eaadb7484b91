// The pictures --images writes: for each shot its first, best and last frame as JPEG,
// named after the shot and the frame's number from 1, as in the shots CSV
// (shot-003-best-000123.jpg).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/ShotSummary.h"

struct ShotImage {
  std::string name;
  int32_t segment;
  int32_t frame;  // index within the segment
};

// Three images a shot; none for a shot without frames.
std::vector<ShotImage> ShotImages(const std::vector<ShotSummary>& shots);

// The folder the images go to, made ready before the work: made when missing (and
// removed again, unless kept, when nothing came to be written in it).
class ImageFolder {
 public:
  ImageFolder() = default;
  ImageFolder(const ImageFolder&) = delete;
  ImageFolder& operator=(const ImageFolder&) = delete;
  ~ImageFolder();

  // False with the reason when it is not a folder that can be written.
  bool Prepare(const std::string& path, std::string& reason);
  // The images were written: the folder stays.
  void Keep() { made_ = false; }
  // Where an image goes.
  std::string PathOf(const std::string& name) const;

 private:
  std::string path_;
  bool made_ = false;
};
