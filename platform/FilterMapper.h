/*
 * Describes a filter to the platform's filter mapper and declares the interfaces that take the
 * description. A caller fills a REGFILTER2 with a merit and an array of pins, each pointing to its
 * own array of media types, and hands it to IFilterMapper2::RegisterFilter. The structs hold bare
 * counts and pointers and own nothing, so what they point to must stay valid for the duration of
 * the call. IAMovieSetup is the filter's side of the exchange, through which it is asked to add or
 * remove its own registration.
 */
#pragma once
// Self-registration of filters: the filter's setup interface, and the filter mapper that
// records filters with their merit, pins and media types.

#include "platform/Com.h"

struct IMoniker;
struct IEnumMoniker;

// Merits compare as plain numbers, a higher one ranking first: 0x800000 comes before 0x600000.
constexpr DWORD MERIT_PREFERRED = 0x800000;
constexpr DWORD MERIT_NORMAL = 0x600000;
constexpr DWORD MERIT_UNLIKELY = 0x400000;
constexpr DWORD MERIT_DO_NOT_USE = 0x200000;
constexpr DWORD MERIT_SW_COMPRESSOR = 0x100000;
constexpr DWORD MERIT_HW_COMPRESSOR = 0x100050;

// Each flag is a single bit, so they combine with OR. Version 1 pins state the same four facts as
// separate BOOL fields.
constexpr DWORD REG_PINFLAG_B_ZERO = 0x1;
constexpr DWORD REG_PINFLAG_B_RENDERER = 0x2;
constexpr DWORD REG_PINFLAG_B_MANY = 0x4;
constexpr DWORD REG_PINFLAG_B_OUTPUT = 0x8;

struct REGPINTYPES {
  // CFilterMapper accepts null for either pointer and records it as GUID_NULL.
  const CLSID* clsMajorType;
  const CLSID* clsMinorType;  // GUID_NULL: any subtype
};

struct REGPINMEDIUM {
  CLSID clsMedium;
  DWORD dw1;
  DWORD dw2;
};

// Version 1 pin description. The name is const here so that setup data can be written as
// constants; the layout is the platform's.
struct REGFILTERPINS {
  const WCHAR* strName;
  BOOL bRendered;
  BOOL bOutput;
  BOOL bZero;
  BOOL bMany;
  const CLSID* clsConnectsToFilter;
  const WCHAR* strConnectsToPin;
  UINT nMediaTypes;
  const REGPINTYPES* lpMediaType;
};

// Version 2 pin description.
struct REGFILTERPINS2 {
  DWORD dwFlags;  // REG_PINFLAG_B_*
  UINT cInstances;
  UINT nMediaTypes;
  const REGPINTYPES* lpMediaType;
  UINT nMediums;
  const REGPINMEDIUM* lpMedium;
  const CLSID* clsPinCategory;
};

// dwVersion 1 uses cPins/rgPins, version 2 cPins2/rgPins2.
struct REGFILTER2 {
  DWORD dwVersion;
  DWORD dwMerit;
  // Both halves share the same storage, so dwVersion must be set to match the array supplied;
  // otherwise one pin layout would be read as the other.
  union {
    struct {
      ULONG cPins;
      const REGFILTERPINS* rgPins;
    };
    struct {
      ULONG cPins2;
      const REGFILTERPINS2* rgPins2;
    };
  };
};

struct IAMovieSetup : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Register() = 0;
  virtual HRESULT STDMETHODCALLTYPE Unregister() = 0;
};

struct IFilterMapper2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateCategory(REFCLSID category, DWORD merit, LPCWSTR description) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterFilter(const CLSID* category, LPCOLESTR instance, REFCLSID filter) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterFilter(REFCLSID filter, LPCWSTR name, IMoniker** moniker,
                                                   const CLSID* category, LPCOLESTR instance,
                                                   const REGFILTER2* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumMoniker** filters, DWORD flags, BOOL exactMatch,
                                                        DWORD merit, BOOL inputNeeded, DWORD inputTypeCount,
                                                        const GUID* inputTypes, const REGPINMEDIUM* inputMedium,
                                                        const CLSID* inputCategory, BOOL render,
                                                        BOOL outputNeeded, DWORD outputTypeCount,
                                                        const GUID* outputTypes,
                                                        const REGPINMEDIUM* outputMedium,
                                                        const CLSID* outputCategory) = 0;
};

inline constexpr IID IID_IAMovieSetup{0xA3D8CEC0, 0x7E5A, 0x11CF, {0xBB, 0xC5, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x20}};
inline constexpr IID IID_IFilterMapper2{0xB79BB0B0, 0x33C1, 0x11D1, {0xAB, 0xE1, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}};
inline constexpr CLSID CLSID_FilterMapper2{0xCDA42200, 0xBD88, 0x11D0, {0xBD, 0x4E, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
// CFilterMapper files a filter here when the caller passes a null category.
inline constexpr CLSID CLSID_LegacyAmFilterCategory{
    0x083863F1, 0x70DE, 0x11D0, {0xBD, 0x40, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
