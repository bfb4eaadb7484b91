/*
 * Merges overlapping detection windows into averaged objects and trims rectangles to a picture.
 * GroupWindows labels the windows, sums each group by label, turns the sums into means and only
 * then refills the caller's vector. The labels, counts and means share one group numbering.
 * ClipToPicture stands on its own and also works in place.
 */
#include "faces/WindowGrouping.h"

#include <algorithm>
#include <cstdlib>

void GroupWindows(std::vector<cv::Rect>& windows, int32_t minNeighbours, double eps) {
  // With minNeighbours of 0 or less the windows stay as found, ungrouped and unaveraged.
  if (minNeighbours <= 0 || windows.empty()) return;
  const auto similar = [eps](const cv::Rect& a, const cv::Rect& b) {
    // For sides of 24 and 30 with eps 0.2, delta is 0.2 * (24 + 24) * 0.5 = 4.8, so edges may
    // differ by 4 pixels but not 5.
    const double delta = eps * (std::min(a.width, b.width) + std::min(a.height, b.height)) * 0.5;
    return std::abs(a.x - b.x) <= delta && std::abs(a.y - b.y) <= delta &&
           std::abs(a.x + a.width - b.x - b.width) <= delta &&
           std::abs(a.y + a.height - b.y - b.height) <= delta;
  };
  std::vector<int> labels;
  // Similarity chains: if A matches B and B matches C, all three share a label even when A and C
  // differ by more than delta.
  const int groups = cv::partition(windows, labels, similar);

  std::vector<cv::Rect> sums(groups);
  std::vector<int> counts(groups, 0);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    cv::Rect& sum = sums[labels[i]];
    sum.x += windows[i].x;
    sum.y += windows[i].y;
    sum.width += windows[i].width;
    sum.height += windows[i].height;
    ++counts[labels[i]];
  }
  // The average of a group, each coordinate rounded to the nearest integer (halves to even)
  // from its single-precision quotient.
  std::vector<cv::Rect> means(groups);
  for (int i = 0; i < groups; ++i) {
    const float share = 1.f / counts[i];
    means[i] = cv::Rect(cvRound(sums[i].x * share), cvRound(sums[i].y * share),
                        cvRound(sums[i].width * share), cvRound(sums[i].height * share));
  }

  windows.clear();
  for (int i = 0; i < groups; ++i) {
    const cv::Rect& r1 = means[i];
    const int n1 = counts[i];
    // The bound is strict: with minNeighbours 3 a group needs 4 windows.
    if (n1 <= minNeighbours) continue;
    bool inside = false;
    for (int j = 0; j < groups && !inside; ++j) {
      const int n2 = counts[j];
      if (j == i || n2 <= minNeighbours) continue;
      const cv::Rect& r2 = means[j];
      const int dx = cvRound(r2.width * eps);
      const int dy = cvRound(r2.height * eps);
      // With 3 or more windows, r1 yields only to a larger group: 6 beats 5, but 5 does not beat
      // 5. A group of 2 yields to any surviving group around it.
      inside = r1.x >= r2.x - dx && r1.y >= r2.y - dy && r1.x + r1.width <= r2.x + r2.width + dx &&
               r1.y + r1.height <= r2.y + r2.height + dy && (n2 > std::max(3, n1) || n1 < 3);
    }
    if (!inside) windows.push_back(r1);
  }
}

void ClipToPicture(std::vector<cv::Rect>& rects, cv::Size picture) {
  const cv::Rect whole(0, 0, picture.width, picture.height);
  std::size_t kept = 0;
  for (const cv::Rect& r : rects) {
    const cv::Rect clipped = whole & r;
    // kept never runs ahead of the element being read, so no unread rectangle is overwritten.
    if (!clipped.empty()) rects[kept++] = clipped;
  }
  rects.resize(kept);
}
