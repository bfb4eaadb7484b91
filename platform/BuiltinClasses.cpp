/*
 * Supplies the class objects of the two built-in classes. BuiltinClassObject matches the class
 * identifier to a static factory, or gives null, and the factory's CreateInstance forwards its
 * arguments and result unchanged to the creation function it was built with.
 */
#include "platform/BuiltinClasses.h"

#include "platform/FilterMapper.h"
#include "platform/FilterRegistry.h"
#include "platform/MediaDet.h"
#include "platform/MediaDetector.h"

namespace tarnwick::platform {

namespace {

using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** object);

// A class object for the life of the process: counting references would change nothing.
class CBuiltinFactory final : public IClassFactory {
 public:
  constexpr explicit CBuiltinFactory(CreateFunction create) : create_(create) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // Only these two interfaces are offered; no reference is counted for the pointer given.
    if (riid != IID_IUnknown && riid != IID_IClassFactory) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    return create_(outer, riid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  CreateFunction create_;
};

// The constexpr constructor lets these be initialised at compile time, so they are ready even for
// calls made during static initialisation elsewhere.
CBuiltinFactory mediaDetectorFactory(CreateMediaDetector);
CBuiltinFactory filterMapperFactory(CreateFilterMapper);

}  // namespace

IClassFactory* BuiltinClassObject(REFCLSID clsid) {
  if (clsid == CLSID_MediaDet) return &mediaDetectorFactory;
  if (clsid == CLSID_FilterMapper2) return &filterMapperFactory;
  return nullptr;
}

}  // namespace tarnwick::platform
