// Each thread that drives a graph enters COM for as long as it does, free-threaded: the
// graph's own threads call back into the filter whichever thread made it.
#pragma once

#include "platform/Com.h"

class ComApartment {
 public:
  ComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComApartment() {
    if (entered_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool entered_;
};
