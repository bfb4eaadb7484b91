/*
 * Draws an analysis as a standalone SVG: four lanes of per-frame values over a shared time axis,
 * with transitions, shot starts and flashes marked. The Timeline constructor finds the time span
 * over all segments, X maps seconds to pixels, and Svg joins the parts. Elements written later are
 * painted over earlier ones, so the order of the calls in Svg matters. The shots must have been
 * summarised from the same outcome, because flash times are looked up by their segment.
 */
#include "host/TimelineSvg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kLeft = 92;        // room for the lane names and their ranges
constexpr int kPlotWidth = 960;  // one bucket of frames per pixel column
constexpr int kRight = 28;       // room for half of a time label centred on the right edge
constexpr int kLaneHeight = 56;
constexpr int kLaneGap = 10;
constexpr int kTop = 14;  // room for the flash marks
constexpr int kAxisHeight = 26;

// Cuts the result at 255 characters, so each call has to stay a short piece; the long point lists
// are joined outside it.
std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// A finished record holds its face area as the share of the picture times this.
constexpr double kFaceAreaScale = 50000.0;

struct Lane {
  const char* name;
  const char* colour;
  double (*value)(const FrameRecord&);
  std::string (*range)(double largest);  // what the lane's height stands for, with its unit
};

// Adding a lane here is enough to have it drawn, as the count and the picture's height follow from
// this table. A face area of 12500 is labelled 25.0 %.
constexpr Lane kLanes[] = {
    {"score", "#c0392b", [](const FrameRecord& f) { return static_cast<double>(f.score); },
     [](double largest) { return Format("0 &#8211; %.2f", largest); }},
    {"motion", "#2471a3", [](const FrameRecord& f) { return static_cast<double>(f.motionSum); },
     [](double largest) { return Format("0 &#8211; %.0f px", largest); }},
    {"luminance", "#7b7d7d", [](const FrameRecord& f) { return static_cast<double>(f.meanLuma); },
     [](double largest) { return Format("0 &#8211; %.0f /255", largest); }},
    {"face area", "#229954",
     [](const FrameRecord& f) { return static_cast<double>(f.faceAreaRatio); },
     [](double largest) { return Format("0 &#8211; %.1f %%", 100.0 * largest / kFaceAreaScale); }},
};
constexpr int kLaneCount = static_cast<int>(std::size(kLanes));

// 3725 seconds reads 1:02:05 with hours and 62:05 without.
std::string AxisLabel(double seconds, bool withHours) {
  const long long s = std::llround(seconds);
  return withHours ? Format("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60)
                   : Format("%lld:%02lld", s / 60, s % 60);
}

class Timeline {
 public:
  // Keeps references to both arguments, which must outlive the object.
  Timeline(const AnalysisOutcome& outcome, const std::vector<ShotSummary>& shots)
      : outcome_(outcome), shots_(shots) {
    const ResultStore& store = *outcome.store;
    bool any = false;
    for (int32_t s = 0; s < store.segments.size(); ++s) {
      const double a = FrameSeconds(outcome, s, 0);
      // The index one past the last frame gives the time at which that frame ends.
      const double b = FrameSeconds(outcome, s, store.segments[s].frames.size());
      begin_ = any ? std::min(begin_, a) : a;
      end_ = any ? std::max(end_, b) : b;
      any = true;
    }
    // Without segments, or with an empty span, X would divide by 0; one second is taken instead.
    // The negated test also catches NaN.
    if (!(end_ > begin_)) end_ = begin_ + 1.0;
  }

  std::string Svg() const {
    // Four lanes of 56 with gaps of 10 give 14 + 264 + 26 = 304.
    const int height = kTop + kLaneCount * (kLaneHeight + kLaneGap) + kAxisHeight;
    std::string svg = Format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"timeline\" width=\"%d\" "
        "height=\"%d\" viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" font-size=\"11\">\n",
        kLeft + kPlotWidth + kRight, height, kLeft + kPlotWidth + kRight, height);
    svg += Transitions();
    for (int lane = 0; lane < kLaneCount; ++lane) svg += LaneOf(lane);
    svg += Boundaries();
    svg += Flashes();
    svg += Axis();
    svg += "</svg>\n";
    return svg;
  }

 private:
  double X(double seconds) const {
    // For a span of 0 to 100 seconds, second 25 lies at 92 + 0.25 * 960 = 332.
    return kLeft + (seconds - begin_) / (end_ - begin_) * kPlotWidth;
  }
  static int LaneTop(int lane) { return kTop + lane * (kLaneHeight + kLaneGap); }
  // The last lane has no gap below it: 278 - 10 = 268.
  static int PlotBottom() { return LaneTop(kLaneCount) - kLaneGap; }

  std::string LaneOf(int lane) const {
    const Lane& l = kLanes[lane];
    const ResultStore& store = *outcome_.store;
    const int top = LaneTop(lane);
    // The largest value is taken over all segments, so heights can be compared between them.
    double largest = 0.0;
    for (const AnalysisResult& segment : store.segments) {
      for (const FrameRecord& f : segment.frames) largest = std::max(largest, l.value(f));
    }

    std::string out = Format(
        "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#f7f9f9\"/>\n"
        "<text x=\"%d\" y=\"%d\" text-anchor=\"end\" fill=\"%s\">%s</text>\n",
        kLeft, top, kPlotWidth, kLaneHeight, kLeft - 8, top + kLaneHeight / 2 - 2, l.colour,
        l.name);
    out += Format(
        "<text class=\"range\" x=\"%d\" y=\"%d\" text-anchor=\"end\" font-size=\"10\" "
        "fill=\"#566573\">%s</text>\n",
        kLeft - 8, top + kLaneHeight / 2 + 11, l.range(largest).c_str());
    // Comes after the label, which still shows the true 0, and keeps the division below from
    // dividing by 0.
    if (!(largest > 0.0)) largest = 1.0;
    // Each pixel column shows the largest value of its frames, so short peaks stay visible.
    for (int32_t s = 0; s < store.segments.size(); ++s) {
      const AnalysisResult& segment = store.segments[s];
      // -1 marks a column that no frame falls in; such columns are left out below, and the line
      // runs straight across them. The columns are separate for each segment, so no line joins two
      // segments.
      std::vector<double> columns(kPlotWidth, -1.0);
      for (int32_t i = 0; i < segment.frames.size(); ++i) {
        // The clamp keeps the index inside the vector, even for a time on the right edge, which
        // would give 960.
        const int c = std::clamp(static_cast<int>(X(FrameSeconds(outcome_, s, i))) - kLeft, 0,
                                 kPlotWidth - 1);
        columns[c] = std::max(columns[c], l.value(segment.frames[i]));
      }
      std::string points;
      for (int c = 0; c < kPlotWidth; ++c) {
        if (columns[c] < 0.0) continue;
        // SVG's y grows downwards, so the value is taken off the lane's bottom. The largest value
        // stops 2 pixels below the top, and half of it lies at top + 29.
        const double y = top + kLaneHeight - std::min(columns[c] / largest, 1.0) * (kLaneHeight - 2);
        // The half pixel puts the point in the middle of its column.
        points += Format("%d.5,%.1f ", kLeft + c, y);
      }
      if (!points.empty()) {
        out += Format("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.2\" points=\"",
                      l.colour) +
               points + "\"/>\n";
      }
    }
    return out;
  }

  std::string Transitions() const {
    std::string out;
    for (const ShotSummary& s : shots_) {
      if (!s.shot->isTransition) continue;
      const double a = X(s.startSeconds);
      // At least one pixel wide, so a very short transition can still be seen.
      const double w = std::max(X(s.endSeconds) - a, 1.0);
      out += Format(
          "<rect class=\"transition\" x=\"%.1f\" y=\"%d\" width=\"%.1f\" height=\"%d\" "
          "fill=\"#f5b041\" fill-opacity=\"0.35\"><title>transition</title></rect>\n",
          a, kTop, w, PlotBottom() - kTop);
    }
    return out;
  }

  std::string Boundaries() const {
    std::string out;
    // One line at the start of every shot, the first included; the end of the last shot gets none.
    for (const ShotSummary& s : shots_) {
      out += Format(
          "<line class=\"boundary\" x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#34495e\" "
          "stroke-width=\"0.8\" stroke-dasharray=\"3,2\"/>\n",
          X(s.startSeconds), kTop, X(s.startSeconds), PlotBottom());
    }
    return out;
  }

  std::string Flashes() const {
    std::string out;
    for (const ShotSummary& s : shots_) {
      for (int32_t p : s.shot->flashes) {
        // Flash positions count from the shot's first frame: with firstFrame 200, flash 5 is frame
        // 205 of the segment.
        const double x = X(FrameSeconds(outcome_, s.segment, s.shot->firstFrame + p));
        // A triangle pointing down, from y 2 to its tip at y 12, just above the first lane.
        out += Format(
            "<polygon class=\"flash\" points=\"%.1f,%d %.1f,%d %.1f,%d\" fill=\"#d4ac0d\">"
            "<title>flash</title></polygon>\n",
            x - 5, kTop - 12, x + 5, kTop - 12, x, kTop - 2);
      }
    }
    return out;
  }

  std::string Axis() const {
    static constexpr double kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200};
    const double span = end_ - begin_;
    // Stays in use when even the largest step would need more than ten intervals.
    double step = kSteps[std::size(kSteps) - 1];
    for (double candidate : kSteps) {
      // Takes the smallest step that gives at most ten intervals: a span of 95 seconds is 19 steps
      // of 5 but 9.5 of 10, so 10 is used.
      if (span / candidate <= 10.0) {
        step = candidate;
        break;
      }
    }
    const int y = PlotBottom();
    std::string out = Format(
        "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#566573\"/>\n", kLeft, y,
        kLeft + kPlotWidth, y);
    // Ticks fall on multiples of the step: from 12 seconds with a step of 5, the first is at 15.
    // The small margin keeps a tick on the right edge that rounding has pushed slightly past it.
    for (double t = std::ceil(begin_ / step) * step; t <= end_ + 1e-9; t += step) {
      const double x = X(t);
      out += Format(
          "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#566573\"/>"
          "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\" fill=\"#566573\">%s</text>\n",
          x, y, x, y + 4, x, y + 16, AxisLabel(t, end_ >= 3600.0).c_str());
    }
    return out;
  }

  const AnalysisOutcome& outcome_;
  const std::vector<ShotSummary>& shots_;
  double begin_ = 0.0;
  double end_ = 0.0;
};

}  // namespace

std::string WriteTimelineSvg(const AnalysisOutcome& outcome,
                             const std::vector<ShotSummary>& shots) {
  return Timeline(outcome, shots).Svg();
}
