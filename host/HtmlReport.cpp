/*
 * Summarises the shots once and hands that one list to the section writers, so the figures,
 * highlights, timeline, legend and table describe the same shots. Sections are strings joined in
 * page order. Pictures are looked up in the outcome by segment and frame and embedded as base64
 * text. The path, pixel format and codec pass through EscapeHtml on their way into the page.
 * outcome.store must be set, as the summary reads through it.
 */
#include "host/HtmlReport.h"

#include <cstdio>

#include "host/Base64.h"
#include "host/ShotSummary.h"
#include "host/Timecode.h"
#include "host/TimelineSvg.h"
#include "host/Utf8.h"

namespace {

constexpr std::size_t kHighlightCount = 5;

// The class names here must match those the functions below write into the markup. The grey
// nopicture box is 160 by 90, so a table row without a picture is as wide as one with a 160-pixel
// picture.
constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 24px; color: #1b2631; background: #fff; }
h1 { font-size: 20px; margin-bottom: 4px; word-break: break-all; }
h2 { font-size: 16px; margin-top: 28px; }
dl.summary { display: grid; grid-template-columns: max-content auto; gap: 2px 16px; }
dl.summary dt { color: #566573; }
dl.summary dd { margin: 0; }
.highlights { display: flex; flex-wrap: wrap; gap: 14px; }
.highlights figure { margin: 0; }
.highlights figcaption { font-size: 12px; color: #566573; }
table.shots { border-collapse: collapse; font-size: 13px; }
table.shots th, table.shots td { padding: 4px 10px; border-bottom: 1px solid #d5d8dc; text-align: right; }
table.shots th { background: #eaeded; }
table.shots td.picture { padding: 2px; }
table.shots tr.transition td { background: #fdf2e3; }
.nopicture { display: inline-block; width: 160px; height: 90px; background: #eaeded; }
.legend span { margin-right: 16px; font-size: 12px; }
p.note { font-size: 12px; color: #566573; }
svg.timeline { max-width: 100%; height: auto; }
)";

// Results are cut at 255 characters, so text of unbounded length is appended outside. The values
// go through C varargs: strings must be passed as c_str(), and 64-bit numbers cast to long long to
// match %lld.
std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// A picture missing from the map and one stored as an empty string, which is how a failed picture
// is reported, both give the grey box. Only the width is set, so the browser keeps the picture's
// proportions.
std::string Picture(const AnalysisOutcome& outcome, const ShotSummary& s, int width) {
  const auto found = outcome.pictures.find({s.segment, s.bestFrame});
  if (found == outcome.pictures.end() || found->second.empty()) {
    return "<span class=\"nopicture\"></span>";
  }
  // The base64 text is joined on after Format, whose buffer is far too small for a JPEG.
  // bestNumber counts from 0, so number 0 is shown as frame 1.
  return Format("<img width=\"%d\" alt=\"frame %lld\" src=\"data:image/jpeg;base64,", width,
                static_cast<long long>(s.bestNumber + 1)) +
         EncodeBase64(found->second) + "\">";
}

std::string Summary(const AnalysisOutcome& outcome, const std::vector<ShotSummary>& shots) {
  const ResultStore& store = *outcome.store;
  int64_t frames = 0;
  for (const AnalysisResult& segment : store.segments) frames += segment.frameCount;
  std::string out = "<dl class=\"summary\">\n";
  // Values go in as they are, so a caller with text from the input must escape it first.
  const auto item = [&](const char* name, const std::string& value) {
    out += std::string("<dt>") + name + "</dt><dd>" + value + "</dd>\n";
  };
  item("duration", FormatTimecode(store.duration));
  item("picture", Format("%d &times; %d, %s", outcome.source.width, outcome.source.height,
                         EscapeHtml(outcome.source.pixelFormat).c_str()));
  // Bytes that are not UTF-8 are dealt with before escaping, as the page declares itself utf-8. An
  // unknown codec leaves the row out.
  if (!outcome.source.codec.empty()) item("codec", EscapeHtml(ToValidUtf8(outcome.source.codec)));
  item("analysed at", Format("%d &times; %d", store.width, store.height));
  item("frame rate", Format("%.3f frames/s", FrameRateOf(outcome)));
  item("frames analysed", std::to_string(frames));
  item("segments", std::to_string(store.segmentCount));
  item("shots", std::to_string(shots.size()));
  // Transitions are entries of the same list, so the shots figure above includes them: 10 entries
  // of which 2 are transitions give "shots 10" and "transitions 2". A shot can hold several
  // flashes, so those are summed.
  int transitions = 0, flashes = 0;
  for (const ShotSummary& s : shots) {
    transitions += s.shot->isTransition ? 1 : 0;
    flashes += s.shot->flashCount;
  }
  item("transitions", std::to_string(transitions));
  item("flashes", std::to_string(flashes));
  // A negative count means that no preview was run; a preview that received nothing still shows 0.
  if (outcome.previewFrames >= 0) item("preview pictures", std::to_string(outcome.previewFrames));
  out += "</dl>\n";
  return out;
}

std::string Highlights(const AnalysisOutcome& outcome, const std::vector<ShotSummary>& shots) {
  std::string out = "<div class=\"highlights\">\n";
  for (const ShotSummary& s : TopHighlights(shots, kHighlightCount)) {
    // The timecode is a temporary string; it lives until the end of the full statement, so its
    // c_str() stays valid while Format reads it.
    out += "<figure>" + Picture(outcome, s, 240) +
           Format("<figcaption>%s &middot; frame %lld &middot; score %.3f</figcaption></figure>\n",
                  FormatTimecode(FrameSeconds(outcome, s.segment, s.bestFrame)).c_str(),
                  static_cast<long long>(s.bestNumber + 1), s.bestScore);
  }
  out += "</div>\n";
  return out;
}

// Only what the timeline shows is explained.
std::string Legend(const std::vector<ShotSummary>& shots) {
  // One shot with the property is enough for its legend entry, and the shot boundary and lane
  // entries are written regardless.
  bool transitions = false, flashes = false;
  for (const ShotSummary& s : shots) {
    transitions = transitions || s.shot->isTransition;
    flashes = flashes || s.shot->flashCount > 0;
  }
  std::string out = "<div class=\"legend\"><span>dashed line: shot boundary</span>";
  if (transitions) out += "<span>shaded: transition</span>";
  if (flashes) out += "<span>triangle: flash</span>";
  out +=
      "<span>each lane scaled to its largest value, the range under its name: score within "
      "its shot; motion in pixels the picture's blocks moved; luminance in grey levels, 255 "
      "white; face area in percent of the picture</span></div>\n";
  return out;
}

std::string ShotTable(const AnalysisOutcome& outcome, const std::vector<ShotSummary>& shots) {
  std::string out =
      "<table class=\"shots\">\n<tr><th>shot</th><th>best frame</th><th>start</th><th>end</th>"
      "<th>length</th><th>frames</th><th>kind</th><th>flashes</th><th>score</th></tr>\n";
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const ShotSummary& s = shots[i];
    // The row number is the place in the list, from 1, with transitions counted too.
    out += Format("<tr%s><td>%zu</td><td class=\"picture\">",
                  s.shot->isTransition ? " class=\"transition\"" : "", i + 1);
    // A negative bestFrame means the shot has no best frame: the cell stays empty and the score
    // shows "-". A best frame whose picture could not be made gets the grey box instead.
    out += s.bestFrame >= 0 ? Picture(outcome, s, 160) : std::string();
    // endNumber is one past the last frame, so the count is a plain difference: a shot from number
    // 48 up to 120 has 72 frames.
    out += Format("</td><td>%s</td><td>%s</td><td>%s</td><td>%lld</td><td>%s</td><td>%d</td>"
                  "<td>%s</td></tr>\n",
                  FormatTimecode(s.startSeconds).c_str(), FormatTimecode(s.endSeconds).c_str(),
                  FormatTimecode(s.endSeconds - s.startSeconds).c_str(),
                  static_cast<long long>(s.endNumber - s.firstNumber),
                  s.shot->isTransition ? "transition" : "shot", s.shot->flashCount,
                  s.bestFrame >= 0 ? Format("%.3f", s.bestScore).c_str() : "-");
  }
  out += "</table>\n";
  return out;
}

}  // namespace

// Each input byte is looked at once, so the ampersands written here are not escaped again: R&D
// becomes R&amp;D. Other bytes pass unchanged, which keeps UTF-8 intact, as its multi-byte
// sequences hold no ASCII bytes.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string WriteHtmlReport(const AnalysisOutcome& outcome) {
  const std::vector<ShotSummary> shots = SummariseShots(outcome);
  // Made valid UTF-8 and escaped once, for use in both the page title and the heading.
  const std::string title = EscapeHtml(ToValidUtf8(outcome.source.path));
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<title>" + title + " &mdash; lumetra</title>\n<style>" + kStyle + "</style>\n";
  page += "</head>\n<body>\n<h1>" + title + "</h1>\n";
  page += Summary(outcome, shots);
  page += "<h2>Highlights</h2>\n" + Highlights(outcome, shots);
  page += "<p class=\"note\">Frames are numbered from 1, the first frame of the file, as in "
          "the shots CSV.</p>\n";
  page += "<h2>Timeline</h2>\n" + WriteTimelineSvg(outcome, shots) + Legend(shots);
  page += "<h2>Shots</h2>\n" + ShotTable(outcome, shots);
  page += "</body>\n</html>\n";
  return page;
}
