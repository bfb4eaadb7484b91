// Writes a video frame into the face image: 8 bits, 3 channels in the order blue, green,
// red, rows imageStep bytes apart. Both frame and image are width x height pixels.
#pragma once

#include <cstddef>
#include <cstdint>

// frame: RGB32, rows of 4 x width bytes (blue, green, red, unused), first row first unless
// bottomUp, when the frame's last row becomes the image's first. The fourth byte is dropped.
void CopyRgb32ToFaceImage(const uint8_t* frame, bool bottomUp, uint8_t* image,
                          std::size_t imageStep, int32_t width, int32_t height) noexcept;

// frame: YUY2, rows of 2 x width bytes (Y0, U, Y1, V for each pair of pixels), first row
// first. With an odd width the image's last column is left as it is.
void ConvertYuy2ToFaceImage(const uint8_t* frame, uint8_t* image, std::size_t imageStep,
                            int32_t width, int32_t height) noexcept;
