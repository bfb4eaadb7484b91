#include "faces/FrontalFaceCascade.h"

#include <cstddef>
#include <new>

// The frontal-face cascade, built into the library so that nothing is read from disk.
extern const unsigned char kFrontalFaceCascade[];
extern const std::size_t kFrontalFaceCascadeSize;

namespace {

// A reading that fails throws, which leaves the static unmade for the next caller.
struct Reading {
  Reading() {
    if (!ReadHaarCascade(FrontalFaceCascadeText(), cascade)) throw std::bad_alloc();
  }
  HaarCascade cascade;
};

}  // namespace

std::string_view FrontalFaceCascadeText() noexcept {
  return {reinterpret_cast<const char*>(kFrontalFaceCascade), kFrontalFaceCascadeSize};
}

const HaarCascade* FrontalFaceCascade() noexcept {
  try {
    static const Reading reading;
    return &reading.cascade;
  } catch (...) {
    return nullptr;
  }
}
