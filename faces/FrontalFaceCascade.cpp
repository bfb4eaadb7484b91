#include "faces/FrontalFaceCascade.h"

#include <cstddef>

// The frontal-face cascade, built into the library so that nothing is read from disk.
extern const unsigned char kFrontalFaceCascade[];
extern const std::size_t kFrontalFaceCascadeSize;

namespace {

struct Reading {
  HaarCascade cascade;
  bool readable = ReadHaarCascade(FrontalFaceCascadeText(), cascade);
};

}  // namespace

std::string_view FrontalFaceCascadeText() noexcept {
  return {reinterpret_cast<const char*>(kFrontalFaceCascade), kFrontalFaceCascadeSize};
}

const HaarCascade* FrontalFaceCascade() noexcept {
  static const Reading reading;
  return reading.readable ? &reading.cascade : nullptr;
}
