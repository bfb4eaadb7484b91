// The seed of a check program's random inputs: TARNWICK_CHECK_SEED when it is set, so that
// a failing run can be repeated with the same inputs, else a fresh one each run. It is
// printed once, so that every log names it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

inline uint32_t CheckSeed() {
  static const uint32_t seed = [] {
    const char* given = std::getenv("TARNWICK_CHECK_SEED");
    const uint32_t chosen = given != nullptr && *given != '\0'
                                ? static_cast<uint32_t>(std::strtoul(given, nullptr, 0))
                                : std::random_device{}();
    std::printf("random seed %u; TARNWICK_CHECK_SEED=%u repeats the inputs\n", chosen, chosen);
    return chosen;
  }();
  return seed;
}

// For failure messages (SCOPED_TRACE).
inline std::string CheckSeedNote() { return "TARNWICK_CHECK_SEED=" + std::to_string(CheckSeed()); }

// A generator of its own for each use, all drawn from the one seed.
inline std::mt19937 CheckRandom(uint32_t stream) { return std::mt19937(CheckSeed() ^ (stream * 0x9E3779B9u)); }
