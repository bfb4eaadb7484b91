#include "faces/HaarCascade.h"

#include <charconv>
#include <cmath>

#include "faces/XmlTree.h"

namespace {

// The stored stage thresholds are lowered by this much, so that a window whose sum equals
// the threshold up to rounding passes.
constexpr float kStageThresholdSlack = 1e-5f;

// A window's sum of squared grey levels must fit 31 bits.
constexpr int32_t kLargestWindow = 128;

bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trimmed(std::string_view text) noexcept {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The numbers of an element's text, one after the other. Whole numbers are decimal, without
// leading zeros; real numbers are rounded to the nearest double, then to the nearest float,
// as a reader that parses them in double precision and keeps floats has them.
class Numbers {
 public:
  explicit Numbers(std::string_view text) noexcept : rest_(text) {}

  bool Next(int32_t& value) noexcept {
    const std::string_view token = Token();
    const std::string_view digits = !token.empty() && token[0] == '-' ? token.substr(1) : token;
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return false;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size();
  }

  bool Next(float& value) noexcept {
    const std::string_view token = Token();
    if (token.empty() || !(token[0] == '-' || token[0] == '.' || (token[0] >= '0' && token[0] <= '9'))) return false;
    double parsed = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), parsed);
    if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(parsed)) return false;
    value = static_cast<float>(parsed);
    return true;
  }

  bool AtEnd() noexcept { return Token().empty(); }

 private:
  std::string_view Token() noexcept {
    while (!rest_.empty() && IsSpace(rest_.front())) rest_.remove_prefix(1);
    std::size_t length = 0;
    while (length < rest_.size() && !IsSpace(rest_[length])) ++length;
    const std::string_view token = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return token;
  }

  std::string_view rest_;
};

std::string_view TextOf(const XmlTree& tree, int32_t element) noexcept {
  return element < 0 ? std::string_view() : tree.At(element).text;
}

// The element's one number; false when the element is absent or holds anything else.
template <typename T>
bool One(const XmlTree& tree, int32_t element, T& value) noexcept {
  Numbers numbers(TextOf(tree, element));
  return element >= 0 && numbers.Next(value) && numbers.AtEnd();
}

// The same, 0 when the element is absent.
template <typename T>
bool OneOrZero(const XmlTree& tree, int32_t element, T& value) noexcept {
  value = 0;
  return element < 0 || One(tree, element, value);
}

// Each item (child named "_") of a sequence that has at least one.
template <typename Each>
bool EachItem(const XmlTree& tree, int32_t sequence, Each each) {
  if (sequence < 0 || tree.At(sequence).firstChild < 0) return false;
  for (int32_t item = tree.At(sequence).firstChild; item >= 0; item = tree.At(item).nextSibling) {
    if (tree.At(item).name != "_" || !each(item)) return false;
  }
  return true;
}

// One split (left, right, feature, threshold) and its two leaves.
bool ReadStump(const XmlTree& tree, int32_t weak, HaarStump& stump) {
  const int32_t nodesAt = tree.Child(weak, "internalNodes");
  const int32_t leavesAt = tree.Child(weak, "leafValues");
  Numbers nodes(TextOf(tree, nodesAt));
  Numbers leaves(TextOf(tree, leavesAt));
  int32_t left = 0, right = 0;
  return nodesAt >= 0 && leavesAt >= 0 && nodes.Next(left) && nodes.Next(right) && nodes.Next(stump.feature) &&
         nodes.Next(stump.threshold) && nodes.AtEnd() && leaves.Next(stump.left) && leaves.Next(stump.right) &&
         leaves.AtEnd();
}

bool ReadStages(const XmlTree& tree, int32_t stages, HaarCascade& out) {
  return EachItem(tree, stages, [&](int32_t stage) {
    float threshold = 0;
    if (!One(tree, tree.Child(stage, "stageThreshold"), threshold)) return false;
    const int32_t first = static_cast<int32_t>(out.stumps.size());
    if (!EachItem(tree, tree.Child(stage, "weakClassifiers"), [&](int32_t weak) {
          return ReadStump(tree, weak, out.stumps.emplace_back());
        })) {
      return false;
    }
    out.stages.push_back({first, static_cast<int32_t>(out.stumps.size()) - first, threshold - kStageThresholdSlack});
    return true;
  });
}

bool ReadRect(const XmlTree& tree, int32_t item, const HaarCascade& out, HaarRect& rect) {
  Numbers numbers(TextOf(tree, item));
  return numbers.Next(rect.x) && numbers.Next(rect.y) && numbers.Next(rect.width) && numbers.Next(rect.height) &&
         numbers.Next(rect.weight) && numbers.AtEnd() && rect.x >= 0 && rect.y >= 0 && rect.width >= 0 &&
         rect.height >= 0 && rect.x + rect.width <= out.windowWidth && rect.y + rect.height <= out.windowHeight;
}

bool ReadFeatures(const XmlTree& tree, int32_t features, HaarCascade& out) {
  return EachItem(tree, features, [&](int32_t feature) {
    int32_t tilted = 0;
    if (!OneOrZero(tree, tree.Child(feature, "tilted"), tilted) || tilted != 0) return false;
    HaarFeature& f = out.features.emplace_back();
    int rects = 0;
    return EachItem(tree, tree.Child(feature, "rects"),
                    [&](int32_t item) { return rects < 3 && ReadRect(tree, item, out, f.rects[rects++]); });
  });
}

bool Read(const XmlTree& tree, HaarCascade& out) {
  // The cascade is the first element inside the document's.
  const int32_t root = tree.At(tree.Root()).firstChild;
  if (root < 0) return false;
  int32_t maxCatCount = 0;
  if (Trimmed(TextOf(tree, tree.Child(root, "stageType"))) != "BOOST" ||
      Trimmed(TextOf(tree, tree.Child(root, "featureType"))) != "HAAR" ||
      !One(tree, tree.Child(root, "width"), out.windowWidth) ||
      !One(tree, tree.Child(root, "height"), out.windowHeight) || out.windowWidth <= 2 ||
      out.windowHeight <= 2 || out.windowWidth > kLargestWindow || out.windowHeight > kLargestWindow ||
      tree.Child(root, "featureParams") < 0 ||
      !OneOrZero(tree, tree.Child(tree.Child(root, "featureParams"), "maxCatCount"), maxCatCount) ||
      maxCatCount != 0 || !ReadStages(tree, tree.Child(root, "stages"), out) ||
      !ReadFeatures(tree, tree.Child(root, "features"), out)) {
    return false;
  }
  for (const HaarStump& stump : out.stumps) {
    if (stump.feature < 0 || static_cast<std::size_t>(stump.feature) >= out.features.size()) return false;
  }
  return true;
}

}  // namespace

bool ReadHaarCascade(std::string_view text, HaarCascade& cascade) noexcept {
  try {
    XmlTree tree;
    HaarCascade read;
    if (!tree.Parse(text) || !Read(tree, read)) return false;
    cascade = std::move(read);
    return true;
  } catch (...) {
    // No memory for the tree or the cascade.
    return false;
  }
}
