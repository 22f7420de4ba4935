// Error codes of the platform layer.
//
// The base library reasons about failures with the numeric error codes of
// the Windows API (a path that is missing, a file that is locked...). Every
// platform call that fails stores one of these codes as the calling
// thread's last error; the codes are our own constants with the same
// values, so that code written against them keeps its meaning.
#pragma once

#include <cstdint>
#include <string>

namespace lwp {

using ErrorCode = std::uint32_t;

inline constexpr ErrorCode ERROR_SUCCESS = 0;
inline constexpr ErrorCode ERROR_INVALID_FUNCTION = 1;
inline constexpr ErrorCode ERROR_FILE_NOT_FOUND = 2;
inline constexpr ErrorCode ERROR_PATH_NOT_FOUND = 3;
inline constexpr ErrorCode ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr ErrorCode ERROR_ACCESS_DENIED = 5;
inline constexpr ErrorCode ERROR_INVALID_HANDLE = 6;
inline constexpr ErrorCode ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr ErrorCode ERROR_BAD_FORMAT = 11;
inline constexpr ErrorCode ERROR_INVALID_DATA = 13;
inline constexpr ErrorCode ERROR_OUTOFMEMORY = 14;
inline constexpr ErrorCode ERROR_INVALID_DRIVE = 15;
inline constexpr ErrorCode ERROR_CURRENT_DIRECTORY = 16;
inline constexpr ErrorCode ERROR_NOT_SAME_DEVICE = 17;
inline constexpr ErrorCode ERROR_NO_MORE_FILES = 18;
inline constexpr ErrorCode ERROR_WRITE_PROTECT = 19;
inline constexpr ErrorCode ERROR_NOT_READY = 21;
inline constexpr ErrorCode ERROR_SEEK = 25;
inline constexpr ErrorCode ERROR_WRITE_FAULT = 29;
inline constexpr ErrorCode ERROR_READ_FAULT = 30;
inline constexpr ErrorCode ERROR_GEN_FAILURE = 31;
inline constexpr ErrorCode ERROR_SHARING_VIOLATION = 32;
inline constexpr ErrorCode ERROR_LOCK_VIOLATION = 33;
inline constexpr ErrorCode ERROR_HANDLE_EOF = 38;
inline constexpr ErrorCode ERROR_HANDLE_DISK_FULL = 39;
inline constexpr ErrorCode ERROR_NOT_SUPPORTED = 50;
inline constexpr ErrorCode ERROR_BAD_NETPATH = 53;
inline constexpr ErrorCode ERROR_NETWORK_ACCESS_DENIED = 65;
inline constexpr ErrorCode ERROR_BAD_NET_NAME = 67;
inline constexpr ErrorCode ERROR_FILE_EXISTS = 80;
inline constexpr ErrorCode ERROR_CANNOT_MAKE = 82;
inline constexpr ErrorCode ERROR_INVALID_PARAMETER = 87;
inline constexpr ErrorCode ERROR_BROKEN_PIPE = 109;
inline constexpr ErrorCode ERROR_BUFFER_OVERFLOW = 111;
inline constexpr ErrorCode ERROR_DISK_FULL = 112;
inline constexpr ErrorCode ERROR_CALL_NOT_IMPLEMENTED = 120;
inline constexpr ErrorCode ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr ErrorCode ERROR_INVALID_NAME = 123;
inline constexpr ErrorCode ERROR_MOD_NOT_FOUND = 126;
inline constexpr ErrorCode ERROR_PROC_NOT_FOUND = 127;
inline constexpr ErrorCode ERROR_NEGATIVE_SEEK = 131;
inline constexpr ErrorCode ERROR_DIR_NOT_EMPTY = 145;
inline constexpr ErrorCode ERROR_NOT_LOCKED = 158;
inline constexpr ErrorCode ERROR_BAD_PATHNAME = 161;
inline constexpr ErrorCode ERROR_LOCK_FAILED = 167;
inline constexpr ErrorCode ERROR_BUSY = 170;
inline constexpr ErrorCode ERROR_ALREADY_EXISTS = 183;
inline constexpr ErrorCode ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr ErrorCode ERROR_FILE_TOO_LARGE = 223;
inline constexpr ErrorCode ERROR_MORE_DATA = 234;
inline constexpr ErrorCode ERROR_NO_MORE_ITEMS = 259;
inline constexpr ErrorCode ERROR_DIRECTORY = 267;
inline constexpr ErrorCode ERROR_ARITHMETIC_OVERFLOW = 534;
inline constexpr ErrorCode ERROR_OPERATION_ABORTED = 995;
inline constexpr ErrorCode ERROR_NOACCESS = 998;
inline constexpr ErrorCode ERROR_INVALID_FLAGS = 1004;
inline constexpr ErrorCode ERROR_NO_UNICODE_TRANSLATION = 1113;
inline constexpr ErrorCode ERROR_BAD_DEVICE = 1200;
inline constexpr ErrorCode ERROR_CONNECTION_UNAVAIL = 1201;
inline constexpr ErrorCode ERROR_NO_NET_OR_BAD_PATH = 1203;
inline constexpr ErrorCode ERROR_NOT_CONTAINER = 1207;
inline constexpr ErrorCode ERROR_EXTENDED_ERROR = 1208;
inline constexpr ErrorCode ERROR_NO_NETWORK = 1222;
inline constexpr ErrorCode ERROR_TIMEOUT = 1460;
inline constexpr ErrorCode ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr ErrorCode ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr ErrorCode ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
inline constexpr ErrorCode ERROR_RESOURCE_LANG_NOT_FOUND = 1815;
inline constexpr ErrorCode ERROR_NOT_CONNECTED = 2250;

// The calling thread's last error (0 at thread start).
ErrorCode GetLastError();
void SetLastError(ErrorCode code);

// The error code that stands for a C library errno value; unknown values
// give ERROR_GEN_FAILURE, 0 gives ERROR_SUCCESS.
ErrorCode ErrorFromErrno(int err);

// Maps errno value err, stores it as the last error and returns it.
ErrorCode SetLastErrorFromErrno(int err);

// The message text of an error code, ending in "\r\n" as system message
// texts do; empty when the code has no text.
std::string SystemMessageText(ErrorCode code);

// Result codes of component interfaces (32-bit, negative on failure).
using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

inline constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
inline constexpr bool Failed(HRESULT hr) { return hr < 0; }
// The result code that carries a system error code (0 stays S_OK).
inline constexpr HRESULT ResultFromError(ErrorCode code) { return code == 0 ? S_OK : static_cast<HRESULT>((code & 0xFFFFu) | 0x80070000u); }

}  // namespace lwp
