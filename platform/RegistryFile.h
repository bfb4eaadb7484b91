#pragma once
// Where the registry's text file lives, reading it, and changing it atomically.

#include <functional>
#include <string>

#include "platform/RegistryStore.h"

namespace tarnwick::platform {

// TARNWICK_REGISTRY when set and not empty, else the per-user default.
std::string RegistryFilePath();

// A missing file reads as an empty registry.
DWORD LoadRegistry(RegistryStore& store);

// Loads the registry, lets change work on it, and writes it back when change succeeds and
// says it changed something. Changes from threads and processes are serialised, so that
// none is lost; the file is replaced by a rename, never rewritten in place.
using RegistryChange = std::function<DWORD(RegistryStore& store, bool& changed)>;
DWORD ChangeRegistry(const RegistryChange& change);

}  // namespace tarnwick::platform
