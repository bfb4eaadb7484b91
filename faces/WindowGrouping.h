// Turns the windows the cascade accepted into objects: windows that overlap closely form a
// group, a group of more than minNeighbours windows becomes one object (their average), and
// an object that lies inside a stronger one is dropped.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

// windows: in the order the search found them; on return the objects, in the order of each
// group's first window. Two windows belong together when every edge of one lies within eps
// times their mean smaller side of the other's.
void GroupWindows(std::vector<cv::Rect>& windows, int32_t minNeighbours, double eps);

// Cuts the rectangles to the picture and drops those left empty.
void ClipToPicture(std::vector<cv::Rect>& rects, cv::Size picture);
