/*
 * Supplies constant status values and the small compile-time functions that build, test and take
 * apart an HRESULT. An HRESULT carries severity in bit 31, the facility from bit 16 and a code in
 * the low 16 bits, so a failure is a negative number. Registry and last-error codes are plain
 * positive DWORDs, where 0 alone means success. The two kinds must not be mixed: a Win32 code has
 * to pass through HRESULT_FROM_WIN32 before SUCCEEDED or FAILED can judge it.
 */
#pragma once
// Status codes: HRESULTs of COM and the filter graph, and the Win32 error codes that the
// registry functions return and GetLastError reports.

#include "platform/Types.h"

// Tests the sign alone, so S_FALSE and the VFW_S_ codes count as success too. Compare with S_OK
// where the difference matters.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
// A raw Win32 error such as 5 is positive and would not count as a failure here.
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr DWORD FACILITY_ITF = 4;
constexpr DWORD FACILITY_WIN32 = 7;
constexpr DWORD SEVERITY_SUCCESS = 0;
constexpr DWORD SEVERITY_ERROR = 1;

// The parts are joined without masking, so code must fit in 16 bits or it spills into the
// facility. For example, (1, 7, 5) gives 0x80000000 | 0x00070000 | 5 = 0x80070005, which is
// E_ACCESSDENIED.
constexpr HRESULT MAKE_HRESULT(DWORD severity, DWORD facility, DWORD code) {
  return static_cast<HRESULT>((severity << 31) | (facility << 16) | code);
}
// Drops severity and facility: 0x80070057 gives 0x57, which is 87, ERROR_INVALID_PARAMETER.
constexpr WORD HRESULT_CODE(HRESULT hr) { return static_cast<WORD>(hr & 0xFFFF); }
// The mask removes the severity bit after the shift: 0x80040209 becomes 0x8004, then 4,
// FACILITY_ITF.
constexpr DWORD HRESULT_FACILITY(HRESULT hr) { return (static_cast<DWORD>(hr) >> 16) & 0x1FFF; }

// A Win32 error code as an HRESULT; 0 stays S_OK.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
  // A value with the top bit set is negative as an HRESULT and passes unchanged, so converting
  // twice does no harm: 2 becomes 0x80070002, and 0x80070002 stays as it is.
  return static_cast<HRESULT>(error) <= 0
             ? static_cast<HRESULT>(error)
             : static_cast<HRESULT>((error & 0xFFFF) | (FACILITY_WIN32 << 16) | 0x80000000u);
}

// Failure literals such as 0x80004005 do not fit a signed 32-bit value, so they start as a DWORD
// and the cast keeps their bits while making them negative.
constexpr HRESULT hresult(DWORD value) { return static_cast<HRESULT>(value); }

// General COM codes.
constexpr HRESULT S_OK = 0;
// A success code that often means "no" or "fewer than asked for"; SUCCEEDED cannot tell it from
// S_OK.
constexpr HRESULT S_FALSE = 1;
// Equal to S_OK, so the two are interchangeable in comparisons.
constexpr HRESULT NOERROR = 0;
constexpr HRESULT E_NOTIMPL = hresult(0x80004001);
constexpr HRESULT E_NOINTERFACE = hresult(0x80004002);
constexpr HRESULT E_POINTER = hresult(0x80004003);
constexpr HRESULT E_ABORT = hresult(0x80004004);
constexpr HRESULT E_FAIL = hresult(0x80004005);
constexpr HRESULT E_UNEXPECTED = hresult(0x8000FFFF);
// This and the next three carry Win32 codes in FACILITY_WIN32, so they equal what
// HRESULT_FROM_WIN32 gives for 5, 6, 14 and 87.
constexpr HRESULT E_ACCESSDENIED = hresult(0x80070005);
constexpr HRESULT E_HANDLE = hresult(0x80070006);
// The code is 0x0E, which is ERROR_OUTOFMEMORY. ERROR_NOT_ENOUGH_MEMORY (8) converts to 0x80070008
// and does not compare equal to this.
constexpr HRESULT E_OUTOFMEMORY = hresult(0x8007000E);
constexpr HRESULT E_INVALIDARG = hresult(0x80070057);
// From here the 0x8004 prefix means failure with FACILITY_ITF, where the meaning of a code depends
// on the interface that returned it.
constexpr HRESULT CLASS_E_NOAGGREGATION = hresult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresult(0x80040111);
constexpr HRESULT REGDB_E_READREGDB = hresult(0x80040150);
constexpr HRESULT REGDB_E_CLASSNOTREG = hresult(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = hresult(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = hresult(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = hresult(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = hresult(0x800401F9);
constexpr HRESULT RPC_E_CHANGED_MODE = hresult(0x80010106);

// Filter-graph codes.
constexpr HRESULT VFW_S_NO_MORE_ITEMS = hresult(0x00040103);
// Shares code 0x22D with VFW_E_DUPLICATE_NAME; only the severity bit differs, so HRESULT_CODE
// alone cannot separate them.
constexpr HRESULT VFW_S_DUPLICATE_NAME = hresult(0x0004022D);
// Reports a state change still in progress. It passes SUCCEEDED, so a caller that needs the change
// finished must test for it by value.
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = hresult(0x00040237);
constexpr HRESULT VFW_S_CANT_CUE = hresult(0x00040268);
constexpr HRESULT VFW_S_NO_STOP_TIME = hresult(0x00040270);
constexpr HRESULT VFW_E_INVALIDMEDIATYPE = hresult(0x80040200);
constexpr HRESULT VFW_E_INVALIDSUBTYPE = hresult(0x80040201);
constexpr HRESULT VFW_E_NEED_OWNER = hresult(0x80040202);
// The collection changed under an enumerator; Reset is needed before going on.
constexpr HRESULT VFW_E_ENUM_OUT_OF_SYNC = hresult(0x80040203);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = hresult(0x80040204);
constexpr HRESULT VFW_E_FILTER_ACTIVE = hresult(0x80040205);
constexpr HRESULT VFW_E_NO_TYPES = hresult(0x80040206);
constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = hresult(0x80040207);
constexpr HRESULT VFW_E_INVALID_DIRECTION = hresult(0x80040208);
constexpr HRESULT VFW_E_NOT_CONNECTED = hresult(0x80040209);
constexpr HRESULT VFW_E_NO_ALLOCATOR = hresult(0x8004020A);
constexpr HRESULT VFW_E_RUNTIME_ERROR = hresult(0x8004020B);
constexpr HRESULT VFW_E_BUFFER_NOTSET = hresult(0x8004020C);
constexpr HRESULT VFW_E_BUFFER_OVERFLOW = hresult(0x8004020D);
constexpr HRESULT VFW_E_BADALIGN = hresult(0x8004020E);
constexpr HRESULT VFW_E_ALREADY_COMMITTED = hresult(0x8004020F);
constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = hresult(0x80040210);
// The allocator hands out buffers only between Commit and Decommit.
constexpr HRESULT VFW_E_NOT_COMMITTED = hresult(0x80040211);
constexpr HRESULT VFW_E_SIZENOTSET = hresult(0x80040212);
constexpr HRESULT VFW_E_NO_CLOCK = hresult(0x80040213);
constexpr HRESULT VFW_E_NO_SINK = hresult(0x80040214);
constexpr HRESULT VFW_E_NO_INTERFACE = hresult(0x80040215);
constexpr HRESULT VFW_E_NOT_FOUND = hresult(0x80040216);
constexpr HRESULT VFW_E_CANNOT_CONNECT = hresult(0x80040217);
constexpr HRESULT VFW_E_CANNOT_RENDER = hresult(0x80040218);
constexpr HRESULT VFW_E_CHANGING_FORMAT = hresult(0x80040219);
constexpr HRESULT VFW_E_STATE_CHANGED = hresult(0x80040223);
constexpr HRESULT VFW_E_NOT_STOPPED = hresult(0x80040224);
constexpr HRESULT VFW_E_NOT_PAUSED = hresult(0x80040225);
constexpr HRESULT VFW_E_NOT_RUNNING = hresult(0x80040226);
constexpr HRESULT VFW_E_WRONG_STATE = hresult(0x80040227);
constexpr HRESULT VFW_E_START_TIME_AFTER_END = hresult(0x80040228);
constexpr HRESULT VFW_E_INVALID_RECT = hresult(0x80040229);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = hresult(0x8004022A);
constexpr HRESULT VFW_E_SAMPLE_REJECTED = hresult(0x8004022B);
constexpr HRESULT VFW_E_SAMPLE_REJECTED_EOS = hresult(0x8004022C);
constexpr HRESULT VFW_E_DUPLICATE_NAME = hresult(0x8004022D);
constexpr HRESULT VFW_E_TIMEOUT = hresult(0x8004022E);
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = hresult(0x8004022F);
constexpr HRESULT VFW_E_ENUM_OUT_OF_RANGE = hresult(0x80040230);
constexpr HRESULT VFW_E_CIRCULAR_GRAPH = hresult(0x80040231);
constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = hresult(0x80040240);
constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = hresult(0x80040249);
constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = hresult(0x80040251);
constexpr HRESULT VFW_E_NO_TIME_FORMAT_SET = hresult(0x80040252);
constexpr HRESULT VFW_E_NOT_IN_GRAPH = hresult(0x8004025F);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = hresult(0x80040265);

// Win32 error codes.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
// CreateFileA separates this from ERROR_PATH_NOT_FOUND by checking whether the parent directory
// exists.
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_ACCESS = 12;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BROKEN_PIPE = 109;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_BUSY = 170;
// CreateFileA also leaves this as the last error after a successful open, so it is a failure only
// when the returned handle is invalid.
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
// The caller's buffer was too small for the data, so the call can be repeated with a larger one.
constexpr DWORD ERROR_MORE_DATA = 234;
// The normal end of a registry enumeration loop rather than a fault.
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_INVALID_ADDRESS = 487;
constexpr DWORD ERROR_IO_DEVICE = 1117;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_BADKEY = 1010;
constexpr DWORD ERROR_CANTOPEN = 1011;
constexpr DWORD ERROR_CANTREAD = 1012;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_REGISTRY_CORRUPT = 1015;
constexpr DWORD ERROR_KEY_DELETED = 1018;
