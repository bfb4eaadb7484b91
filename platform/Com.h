#pragma once
// The component object model: the root interfaces, task memory, apartments, and creation of
// objects by class identifier.
//
// CoCreateInstance looks for a class in three places, in this order: class objects that the
// process registered with CoRegisterClassObject; the classes built into this layer (the
// media detector, CLSID_MediaDet); and in-process servers registered under
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, whose default value is the path of a shared
// library. Such a library is loaded once with dlopen and asked for the class object through
// its exported DllGetClassObject; it stays loaded for the life of the process. Apartments
// are counted per thread but not enforced: every object may be called from any thread.

#include "platform/ErrorCodes.h"
#include "platform/Types.h"

// Method declarations in the platform's style, for objects that implement interfaces.
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define PURE = 0
#define STDAPI extern "C" HRESULT STDAPICALLTYPE
#define STDAPI_(type) extern "C" type STDAPICALLTYPE

struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};
using LPCLASSFACTORY = IClassFactory*;

inline constexpr GUID GUID_NULL{0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr CLSID CLSID_NULL = GUID_NULL;
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The exports of an in-process server.
using LPFNGETCLASSOBJECT = HRESULT(STDAPICALLTYPE*)(REFCLSID clsid, REFIID riid, LPVOID* object);
using LPFNCANUNLOADNOW = HRESULT(STDAPICALLTYPE*)();

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                             CLSCTX_REMOTE_SERVER;

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;
constexpr DWORD REGCLS_MULTI_SEPARATE = 2;

// S_OK on a thread's first call, S_FALSE on later ones; RPC_E_CHANGED_MODE when a later
// call asks for the other concurrency model.
HRESULT STDAPICALLTYPE CoInitialize(LPVOID reserved);
HRESULT STDAPICALLTYPE CoInitializeEx(LPVOID reserved, DWORD coInit);
void STDAPICALLTYPE CoUninitialize();

// Memory that crosses interfaces: a block allocated by one side and freed by the other.
LPVOID STDAPICALLTYPE CoTaskMemAlloc(SIZE_T size);
LPVOID STDAPICALLTYPE CoTaskMemRealloc(LPVOID block, SIZE_T size);
void STDAPICALLTYPE CoTaskMemFree(LPVOID block);

// REGDB_E_CLASSNOTREG when no place has the class (or the context excludes in-process
// servers), CO_E_DLLNOTFOUND when its library does not load, CO_E_ERRORINDLL when the library
// has no DllGetClassObject, REGDB_E_READREGDB when the registry cannot be read; otherwise the
// result of the class object and of its CreateInstance (for example CLASS_E_CLASSNOTAVAILABLE
// or E_NOINTERFACE). *object is null after a failure.
HRESULT STDAPICALLTYPE CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid,
                                        LPVOID* object);
HRESULT STDAPICALLTYPE CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID serverInfo, REFIID riid,
                                        LPVOID* object);

// Makes a class object of the process known to CoGetClassObject until it is revoked.
HRESULT STDAPICALLTYPE CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN classObject, DWORD context,
                                             DWORD flags, LPDWORD cookie);
HRESULT STDAPICALLTYPE CoRevokeClassObject(DWORD cookie);

// GUIDs as text in the registry's form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
// StringFromGUID2 returns the characters written with the terminator, 0 when fewer than 39
// fit.
int STDAPICALLTYPE StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity);
HRESULT STDAPICALLTYPE StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT STDAPICALLTYPE StringFromIID(REFIID iid, LPOLESTR* text);
HRESULT STDAPICALLTYPE CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT STDAPICALLTYPE IIDFromString(LPCOLESTR text, LPGUID iid);
