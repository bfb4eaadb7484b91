#pragma once
// A media type that owns its format block, and the helpers for the bare AM_MEDIA_TYPE
// structures that cross interfaces (allocated with CoTaskMemAlloc, format block too).

#include "platform/Com.h"
#include "platform/MediaTypes.h"

class CMediaType : public AM_MEDIA_TYPE {
 public:
  // No major type, subtype or format; fixed-size samples of one byte.
  CMediaType();
  explicit CMediaType(const GUID* majorType);
  // A deep copy; a copy that cannot get memory for the format block has none.
  CMediaType(const AM_MEDIA_TYPE& type);
  CMediaType(const CMediaType& type);
  ~CMediaType();

  CMediaType& operator=(const CMediaType& type);
  CMediaType& operator=(const AM_MEDIA_TYPE& type);
  // Equal when the major type, subtype, format type and format bytes are.
  bool operator==(const CMediaType& type) const;
  bool operator!=(const CMediaType& type) const { return !(*this == type); }

  // A deep copy that reports E_OUTOFMEMORY (leaving this type empty) when it cannot get memory.
  HRESULT Set(const AM_MEDIA_TYPE& type);

  bool IsValid() const { return majortype != GUID_NULL; }
  const GUID* Type() const { return &majortype; }
  void SetType(const GUID* type) { majortype = *type; }
  const GUID* Subtype() const { return &subtype; }
  void SetSubtype(const GUID* type) { subtype = *type; }
  const GUID* FormatType() const { return &formattype; }
  void SetFormatType(const GUID* type) { formattype = *type; }

  BOOL IsFixedSize() const { return bFixedSizeSamples; }
  BOOL IsTemporalCompressed() const { return bTemporalCompression; }
  // The size of every sample for fixed-size samples, else 0.
  ULONG GetSampleSize() const { return bFixedSizeSamples ? lSampleSize : 0; }
  // A size of 0 makes the samples variable-size.
  void SetSampleSize(ULONG size);
  void SetVariableSize();
  void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }

  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  // Replaces the format block with a new one of length bytes (contents undefined), or null
  // when it cannot be allocated.
  BYTE* AllocFormatBuffer(ULONG length);
  // Resizes the format block, keeping its first bytes; null (block unchanged) on failure.
  BYTE* ReallocFormatBuffer(ULONG length);
  BOOL SetFormat(const BYTE* format, ULONG length);
  void ResetFormatBuffer();

  // A type with no major type or no format type leaves the rest to be agreed.
  BOOL IsPartiallySpecified() const;
  // True when every part that partial specifies matches this type.
  BOOL MatchesPartial(const CMediaType* partial) const;

 private:
  void InitMediaType();
};

// Frees what a type holds (format block, pUnk) and leaves it without a format.
void FreeMediaType(AM_MEDIA_TYPE& type);
// Frees a type allocated with CoTaskMemAlloc, as IMediaSample::GetMediaType and the media
// type enumerators hand out; null is allowed.
void DeleteMediaType(AM_MEDIA_TYPE* type);
// A CoTaskMemAlloc copy of source, or null when memory runs out.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);
// Deep copy into a target that holds nothing; E_OUTOFMEMORY leaves the target without format.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
