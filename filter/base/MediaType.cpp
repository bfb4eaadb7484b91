/*
 * Manages media types whose format block and pUnk reference belong to the structure that holds
 * them. CMediaType builds on the free functions: its constructors and assignments go through Set,
 * which frees the old contents and calls CopyMediaType, and its destructor calls FreeMediaType.
 * Format blocks come from CoTaskMemAlloc throughout, so a block can be freed by either the class
 * or the free functions.
 */
#include "filter/base/MediaType.h"

#include <cstring>

CMediaType::CMediaType() { InitMediaType(); }

CMediaType::CMediaType(const GUID* majorType) {
  InitMediaType();
  majortype = *majorType;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& type) {
  // Set begins by freeing what the type holds, so the pointers must be null before it runs for the
  // first time.
  InitMediaType();
  Set(type);
}

// The cast picks the AM_MEDIA_TYPE constructor; without it this constructor would delegate to
// itself.
CMediaType::CMediaType(const CMediaType& type) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(type)) {}

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const CMediaType& type) { return *this = static_cast<const AM_MEDIA_TYPE&>(type); }

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& type) {
  Set(type);
  return *this;
}

bool CMediaType::operator==(const CMediaType& type) const {
  // Sample size, the flags and pUnk take no part in the comparison. The length test comes before
  // memcmp, which must not be given the null block of an empty format.
  return majortype == type.majortype && subtype == type.subtype && formattype == type.formattype &&
         cbFormat == type.cbFormat && (cbFormat == 0 || std::memcmp(pbFormat, type.pbFormat, cbFormat) == 0);
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& type) {
  // Setting a type from itself would otherwise free the format block before copying it.
  if (&type == this) return S_OK;
  FreeMediaType(*this);
  const HRESULT hr = CopyMediaType(this, &type);
  if (FAILED(hr)) InitMediaType();
  return hr;
}

void CMediaType::SetSampleSize(ULONG size) {
  if (size == 0) {
    SetVariableSize();
  } else {
    bFixedSizeSamples = TRUE;
    lSampleSize = size;
  }
}

// lSampleSize keeps its old value, but GetSampleSize answers 0 while the flag is off.
void CMediaType::SetVariableSize() { bFixedSizeSamples = FALSE; }

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  // A length of 0 still gets a block of one byte, so that a null result means failure alone;
  // cbFormat records 0 all the same.
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length > 0 ? length : 1));
  if (block == nullptr) return nullptr;
  ResetFormatBuffer();
  pbFormat = block;
  cbFormat = length;
  return block;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length > 0 ? length : 1));
  if (block == nullptr) return nullptr;
  // Growing from 40 to 60 bytes copies 40 and leaves the last 20 undefined; shrinking from 40 to
  // 16 copies 16.
  if (pbFormat != nullptr) std::memcpy(block, pbFormat, cbFormat < length ? cbFormat : length);
  ResetFormatBuffer();
  pbFormat = block;
  cbFormat = length;
  return block;
}

BOOL CMediaType::SetFormat(const BYTE* format, ULONG length) {
  if (AllocFormatBuffer(length) == nullptr) return FALSE;
  if (length > 0) std::memcpy(pbFormat, format, length);
  return TRUE;
}

void CMediaType::ResetFormatBuffer() {
  CoTaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

BOOL CMediaType::IsPartiallySpecified() const { return majortype == GUID_NULL || formattype == GUID_NULL; }

BOOL CMediaType::MatchesPartial(const CMediaType* partial) const {
  if (partial->majortype != GUID_NULL && partial->majortype != majortype) return FALSE;
  if (partial->subtype != GUID_NULL && partial->subtype != subtype) return FALSE;
  // GUID_NULL in partial acts as a wildcard. Without a format type its format block is not
  // compared either, whatever it holds.
  if (partial->formattype == GUID_NULL) return TRUE;
  if (partial->formattype != formattype || partial->cbFormat != cbFormat) return FALSE;
  return cbFormat == 0 || std::memcmp(partial->pbFormat, pbFormat, cbFormat) == 0;
}

void CMediaType::InitMediaType() {
  std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
  bFixedSizeSamples = TRUE;
  lSampleSize = 1;
}

void FreeMediaType(AM_MEDIA_TYPE& type) {
  CoTaskMemFree(type.pbFormat);
  type.pbFormat = nullptr;
  type.cbFormat = 0;
  if (type.pUnk != nullptr) {
    type.pUnk->Release();
    type.pUnk = nullptr;
  }
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
  auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (type == nullptr) return nullptr;
  if (FAILED(CopyMediaType(type, source))) {
    // A failed CopyMediaType leaves nothing owned by the target, so freeing the bare structure is
    // enough.
    CoTaskMemFree(type);
    return nullptr;
  }
  return type;
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  *target = *source;
  if (source->cbFormat > 0 && source->pbFormat != nullptr) {
    // The structure assignment made both types share one block pointer; the target needs a block
    // of its own, or both would free the same memory.
    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
    if (target->pbFormat == nullptr) {
      target->cbFormat = 0;
      // No reference has been taken yet, so a pointer left here would make a later FreeMediaType
      // release the source's reference.
      target->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
  } else {
    target->pbFormat = nullptr;
    target->cbFormat = 0;
  }
  if (target->pUnk != nullptr) target->pUnk->AddRef();
  return S_OK;
}
