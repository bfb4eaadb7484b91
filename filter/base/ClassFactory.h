#pragma once
// The module's classes: a table of templates, one per creatable class, that the module
// defines as g_Templates (with its count g_cTemplates), and the class factory and entry-point
// helpers that serve it.

#include "filter/base/Registration.h"
#include "filter/base/Unknown.h"

// Creates an object; on failure returns null, or stores the failure in *phr.
using LPFNNewCOMObject = CUnknown*(CALLBACK*)(LPUNKNOWN outer, HRESULT* phr);
// Called with TRUE when the module loads and FALSE when it unloads.
using LPFNInitRoutine = void(CALLBACK*)(BOOL loading, const CLSID* clsid);

struct CFactoryTemplate {
  const WCHAR* m_Name;
  const CLSID* m_ClsID;
  LPFNNewCOMObject m_lpfnNew;
  LPFNInitRoutine m_lpfnInit;
  const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

  BOOL IsClassID(REFCLSID clsid) const { return *m_ClsID == clsid; }
  CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr) const { return m_lpfnNew(outer, phr); }
};

// Defined by the module.
extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

class CClassFactory final : public IClassFactory, public CBaseObject {
 public:
  explicit CClassFactory(const CFactoryTemplate* factoryTemplate);

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // An aggregated object can only be asked for IUnknown (E_NOINTERFACE otherwise). The
  // template's failure is returned; a null object without one is E_OUTOFMEMORY.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
  STDMETHODIMP LockServer(BOOL lock) override;

  static BOOL IsLocked();

 private:
  std::atomic<LONG> references_{0};
  const CFactoryTemplate* const template_;
};

// DllGetClassObject: E_NOINTERFACE unless iid is IUnknown or IClassFactory;
// CLASS_E_CLASSNOTAVAILABLE when no template has clsid; else a new class factory with one
// reference. *object is null after a failure.
HRESULT AMovieDllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
// DllCanUnloadNow: S_FALSE while an object of the module lives or the server is locked.
HRESULT AMovieDllCanUnloadNow();
// Runs the templates' initialisation routines, at load (TRUE) and unload (FALSE).
void DllInitClasses(BOOL loading);
