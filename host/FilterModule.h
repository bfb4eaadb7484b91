// The module that serves the "Quillmark Lumetra Filter": where it lies, how the filter is
// created from it, and its registration.
#pragma once

#include <string>

#include "platform/ComPtr.h"
#include "platform/FilterInterfaces.h"
#include "tarnwick/ClassIds.h"

// A host other than the lumetra command names the folder that holds the module beside it,
// once, before any filter is created; the module is then looked for there only.
void UseModuleFolder(const std::string& folder);

// The module in the folder a host named, else beside the executable, else in the build
// tree or the installed library folder beside it; empty when none of them exists.
std::string DefaultModulePath();

// The filter, created through the registry when the module is registered, else straight
// from the module's class object. Null with the reason in error on failure.
ComPtr<IBaseFilter> CreateAnalysisFilter(std::string& error);

// Calls the module's DllRegisterServer or DllUnregisterServer. An empty path means the
// default module. Empty on success, else the reason.
std::string RegisterModule(const std::string& path, bool reg);

// "0x80040154" and the like.
std::string HresultText(HRESULT hr);
