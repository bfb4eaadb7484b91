// What a module's registration leaves in the registry, read back as text so that a test
// compares it whole with what it expects: the keys of each class and the filters the mapper
// lists.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/Com.h"

namespace testsupport {

// HKEY_CLASSES_ROOT "CLSID\{clsid}": its name, its "InprocServer32" module and that key's
// "ThreadingModel"; "<no key>" or "<no value>" where one is missing.
struct ClassEntry {
  std::string name;
  std::string server;
  std::string threadingModel;
  bool operator==(const ClassEntry&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ClassEntry& entry);

ClassEntry RegisteredClass(REFCLSID clsid);

// What registration writes for a class the module serves: free threading ("Both").
ClassEntry ServedClass(std::string name, std::string server);

// The filters the mapper lists among the ordinary filters, a line each with the class,
// name, merit, and every pin with its flags and media types; empty for none.
std::string ListedFilters();

// The line of a filter registered as a transform the graph builder never inserts by itself:
// merit MERIT_DO_NOT_USE, a rendered "Input" pin and an "Output" pin, each of video of any
// subtype.
std::string ListedTransform(REFCLSID clsid, std::u16string_view name);

}  // namespace testsupport
