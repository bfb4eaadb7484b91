// An owning reference to a COM object: it releases what it holds when it goes, and takes a
// reference of its own when copied. Works with any interface that has AddRef and Release,
// on the platform's declarations and on ours alike.
#pragma once

#include <utility>

#include "platform/Com.h"

template <typename T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  // Takes a reference of its own on object.
  explicit ComPtr(T* object) noexcept : object_(object) {
    if (object_ != nullptr) object_->AddRef();
  }
  ComPtr(const ComPtr& other) noexcept : ComPtr(other.object_) {}
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  // Takes over a reference the caller owns, such as one a creation function returned.
  static ComPtr Adopt(T* object) noexcept {
    ComPtr p;
    p.object_ = object;
    return p;
  }

  T* Get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  friend bool operator==(const ComPtr& p, std::nullptr_t) noexcept { return p.object_ == nullptr; }

  // Releases what is held and gives the address of the empty pointer, for functions that
  // return a new reference through a T** argument.
  T** Put() noexcept {
    Reset();
    return &object_;
  }
  // The same, for functions that take void**.
  void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

  // Hands the reference to the caller, who then owns it.
  T* Detach() noexcept { return std::exchange(object_, nullptr); }

  void Reset() noexcept {
    if (T* object = std::exchange(object_, nullptr)) object->Release();
  }

  // QueryInterface for another interface of the same object.
  template <typename U>
  HRESULT As(REFIID iid, ComPtr<U>& other) const noexcept {
    if (object_ == nullptr) return E_POINTER;
    return object_->QueryInterface(iid, other.PutVoid());
  }

 private:
  T* object_ = nullptr;
};
