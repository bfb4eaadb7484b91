// JPEG pictures of chosen frames of a file, for the report and the exports: each frame is
// sought, decoded and scaled to a small width, shown as a player shows it: its pixels'
// aspect applied and turned upright. (The filter analyses the frames as they are stored.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kPictureWidth = 240;

// One JPEG per time (100-ns units from the stream start), in the order asked; an empty
// string where no picture could be made.
std::vector<std::string> MakeFramePictures(const std::string& path,
                                           const std::vector<int64_t>& times);
