#include "host/ParamOption.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

template <class T>
bool ParseNumber(std::string_view text, T& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::string Invalid(std::string_view name, std::string_view value, std::string_view kind) {
  return std::string(name) + ": '" + std::string(value) + "' is not " + std::string(kind);
}

}  // namespace

std::string ApplyParam(AnalysisParams& params, std::string_view assignment) {
  const std::size_t equals = assignment.find('=');
  if (equals == std::string_view::npos) return "expected NAME=VALUE";
  const std::string_view name = assignment.substr(0, equals);
  const std::string_view value = assignment.substr(equals + 1);

  if (name == "flashRatio") {
    float ratio = 0.0f;
    if (!ParseNumber(value, ratio) || !std::isfinite(ratio)) {
      return Invalid(name, value, "a number");
    }
    params.flashRatio = ratio;
    return "";
  }
  int32_t* field = name == "minShotLength"  ? &params.minShotLength
                   : name == "faceInterval" ? &params.faceInterval
                   : name == "faceHold"     ? &params.faceHold
                                            : nullptr;
  if (field == nullptr) {
    std::string known;
    for (std::string_view n : kParamNames) known += (known.empty() ? "" : ", ") + std::string(n);
    return "unknown parameter '" + std::string(name) + "' (known: " + known + ")";
  }
  int32_t number = 0;
  if (!ParseNumber(value, number)) return Invalid(name, value, "a whole number");
  *field = number;
  return "";
}
