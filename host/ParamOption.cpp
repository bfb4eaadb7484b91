/*
 * Parses one NAME=VALUE assignment into the parameter block and builds the help for the same
 * parameters. flashRatio is handled by itself as a float, while the whole-number parameters share
 * a table that drives lookup, range checks, error texts and help. Each value is parsed into a
 * local and checked before its field is written, which keeps the block unchanged on failure.
 */
#include "host/ParamOption.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

// A flash is brighter than the frames on either side, so its ratio is above 1; shots and
// the face interval are counted in frames, of which there is at least one; the hold
// counts face samples, of which there may be none. (The engine takes the modulus of the
// interval: 0 would leave it undefined, and 1 makes no frame a face sample.)
constexpr float kLeastFlashRatio = 1.0f;

// The member pointer lets one loop read or set the right field of any AnalysisParams. least is
// inclusive; the upper limit is that of int32_t.
struct WholeParam {
  std::string_view name;
  int32_t AnalysisParams::*field;
  int32_t least;
  const char* help;
};

constexpr WholeParam kWholeParams[] = {
    {"minShotLength", &AnalysisParams::minShotLength, 1,
     "shots of fewer frames are merged into a longer shot before them"},
    {"faceInterval", &AnalysisParams::faceInterval, 1,
     "faces are looked for on frames 1, 1+N, 1+2N, ... (1: never)"},
    {"faceHold", &AnalysisParams::faceHold, 0,
     "face samples after a find that reuse it instead of looking again"},
};

// The number must fill the whole text: "12x" fails because parsing stops at the x, and " 12" and
// "+12" fail because from_chars skips no blanks and takes no plus sign. A value too large for T is
// an error as well.
template <class T>
bool ParseNumber(std::string_view text, T& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::string Text(float value) {
  char text[32];
  // Gives the shortest text that reads back as the same float, so 1.0f becomes "1". to_chars
  // writes no terminator, hence the end from result.ptr.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string FlashRatioRange() { return "a number of at least " + Text(kLeastFlashRatio); }

std::string WholeRange(const WholeParam& p) {
  return "a whole number from " + std::to_string(p.least) + " to " +
         std::to_string(std::numeric_limits<int32_t>::max());
}

std::string Refused(std::string_view name, const std::string& range, std::string_view value) {
  return std::string(name) + " must be " + range + ", not '" + std::string(value) + "'";
}

}  // namespace

std::string ApplyParam(AnalysisParams& params, std::string_view assignment) {
  // The first equals sign splits, so "faceHold=1=2" has the value "1=2", which the number parser
  // then refuses.
  const std::size_t equals = assignment.find('=');
  if (equals == std::string_view::npos) return "expected NAME=VALUE";
  const std::string_view name = assignment.substr(0, equals);
  const std::string_view value = assignment.substr(equals + 1);

  if (name == "flashRatio") {
    float ratio = 0.0f;
    // from_chars also reads "inf" and "nan", so parsing alone is not enough. 1 is accepted, 0.9 is
    // not.
    if (!ParseNumber(value, ratio) || !std::isfinite(ratio) || !(ratio >= kLeastFlashRatio)) {
      return Refused(name, FlashRatioRange(), value);
    }
    params.flashRatio = ratio;
    return "";
  }
  for (const WholeParam& p : kWholeParams) {
    if (name != p.name) continue;
    int32_t number = 0;
    // The parse result needs its own test: number is still 0 when nothing was read, and 0 is a
    // valid faceHold.
    if (!ParseNumber(value, number) || number < p.least) return Refused(name, WholeRange(p), value);
    params.*p.field = number;
    return "";
  }
  std::string known = "flashRatio";
  for (const WholeParam& p : kWholeParams) known += ", " + std::string(p.name);
  return "unknown parameter '" + std::string(name) + "' (known: " + known + ")";
}

std::string ParamHelp() {
  // The defaults shown come from a default-constructed block, so the help follows any change to
  // them.
  const AnalysisParams defaults;
  std::string help = "Parameters (--param NAME=VALUE, default shown):\n";
  const auto line = [&](const std::string& assignment, const std::string& what,
                        const std::string& range) {
    char text[256];
    // The assignment is padded to 18 columns, and the empty string pads the second line so that
    // the range stands under the description. Text past 255 characters would be cut.
    std::snprintf(text, sizeof text, "  %-18s %s;\n  %-18s %s\n", assignment.c_str(), what.c_str(),
                  "", range.c_str());
    help += text;
  };
  line("flashRatio=" + Text(defaults.flashRatio),
       "a two-frame burst this many times brighter than the frames around it is a flash",
       FlashRatioRange());
  for (const WholeParam& p : kWholeParams) {
    line(std::string(p.name) + "=" + std::to_string(defaults.*p.field), p.help, WholeRange(p));
  }
  return help;
}
