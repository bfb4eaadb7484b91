#pragma once
// The classes built into this layer, which CoCreateInstance serves without the registry.

#include "platform/Com.h"

namespace tarnwick::platform {

// The class object of a built-in class, with a reference taken; null for other classes.
IClassFactory* BuiltinClassObject(REFCLSID clsid);

}  // namespace tarnwick::platform
