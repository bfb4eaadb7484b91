// The filter's control interface: how a host names the source, opens the output file
// (which resets the analysis), begins and finishes segments, reads the results in place
// and has them sent to its own sink. The property page reads and writes the Preview
// option through it.
//
// Declared slot by slot after IUnknown's three; hosts call it by slot number, so the
// order of the methods is fixed. The analysis core does not include this header: it is
// the only engine header that needs COM declarations.
#pragma once

#include "platform/Com.h"

struct AnalysisParams;
class AnalysisResult;
class AnalysisSink;
class ResultStore;

// Both identifiers name the same interface; the property page asks for the second.
inline constexpr IID IID_IAnalysisControl{0x1BA8E602, 0x8A36, 0x4725, {0xAB, 0x21, 0x04, 0x4A, 0x0C, 0x4B, 0xBB, 0x97}};
inline constexpr IID IID_IAnalysisControl2{0x39008876, 0x2C75, 0x4F47, {0xAF, 0xE3, 0x51, 0xB6, 0x63, 0xF1, 0xE2, 0x68}};

// Returned as they are (not as failure codes) by SetSourceFile and SetOutputFile for a
// name that is too long or cannot be converted.
constexpr HRESULT kFileNameTooLong = 206;
constexpr HRESULT kInvalidFileName = 123;

// Room that GetSourceFile's buffer must offer, in wide characters with the terminator.
constexpr int kSourcePathCapacity = 261;

struct IAnalysisControl : IUnknown {
  // Slot 3. Keeps the path and its ANSI form as the store's source name; a duration of
  // exactly 0 is read from the file by the media detector.
  virtual HRESULT STDMETHODCALLTYPE SetSourceFile(LPCWSTR path, double durationSeconds) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFrameRate(float framesPerSecond) = 0;
  // Copies the kept path with its terminator into room for kSourcePathCapacity characters.
  virtual HRESULT STDMETHODCALLTYPE GetSourceFile(WCHAR* buffer) = 0;
  // Creates or truncates the file, holds it open without writing it, and resets the analysis.
  virtual HRESULT STDMETHODCALLTYPE SetOutputFile(LPCWSTR path) = 0;
  // Sends every segment to the sink given to SetSink.
  virtual HRESULT STDMETHODCALLTYPE ExportResults() = 0;
  virtual HRESULT STDMETHODCALLTYPE BeginSegment(REFERENCE_TIME startTime, REFERENCE_TIME stopTime) = 0;
  // The current segment, or null; it stays valid until another segment is begun or the
  // output file is set.
  virtual HRESULT STDMETHODCALLTYPE GetResult(AnalysisResult** result) = 0;
  // Closes the last shot of the current segment and completes its records.
  virtual HRESULT STDMETHODCALLTYPE Finish() = 0;
  // Replaces the 48-byte parameter block.
  virtual HRESULT STDMETHODCALLTYPE SetParameters(const AnalysisParams* params) = 0;
  // The stop time of the most recently analysed sample.
  virtual HRESULT STDMETHODCALLTYPE GetPosition(REFERENCE_TIME* position) = 0;
  // No reference is taken on the sink.
  virtual HRESULT STDMETHODCALLTYPE SetSink(AnalysisSink* sink, DWORD cookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResultStore(ResultStore** store) = 0;
  // The options block: byte 0 the Preview flag, byte 1 the flip flag. At most two bytes
  // are read or written, whatever the size.
  virtual HRESULT STDMETHODCALLTYPE GetOptions(BYTE* buffer, ULONG size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOptions(const BYTE* buffer, ULONG size) = 0;  // slot 16
};
