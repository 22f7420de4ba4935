/*
 * Keeps a last error code for each thread, translates errno values into Windows error codes, and
 * supplies an English text for a code. A caller whose system call failed passes errno to
 * SetLastErrorFromErrno, which translates and stores it; GetLastError on the same thread then
 * returns it, and SystemMessageText turns it into a message. The translation and the message
 * lookup neither read nor change the stored code.
 */
#include "platform/core/Error.h"

#include <cerrno>

namespace lwp {

namespace {

// One per thread, so no lock is needed and an error on one thread is not seen on another. A new
// thread starts with ERROR_SUCCESS.
thread_local ErrorCode t_lastError = ERROR_SUCCESS;

// The text is kept without its line break, which SystemMessageText adds. It points to a string
// literal, so nothing has to be freed and the table can be constexpr.
struct MessageEntry {
    ErrorCode code;
    const char* text;
};

// Our own message texts; callers show them as they are, so each ends in
// the line break that system messages carry.
constexpr MessageEntry kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The file could not be found."},
    {ERROR_PATH_NOT_FOUND, "The path could not be found."},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many files are open."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory is available for this command."},
    {ERROR_BAD_FORMAT, "The program has a bad format."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough memory is available to complete this operation."},
    {ERROR_INVALID_DRIVE, "The drive could not be found."},
    {ERROR_CURRENT_DIRECTORY, "The current folder cannot be removed."},
    {ERROR_NOT_SAME_DEVICE, "The file cannot be moved to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_SEEK, "The drive cannot find the requested area."},
    {ERROR_WRITE_FAULT, "The device cannot be written to."},
    {ERROR_READ_FAULT, "The device cannot be read from."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION, "The file is in use by another process."},
    {ERROR_LOCK_VIOLATION, "A part of the file is locked by another process."},
    {ERROR_HANDLE_EOF, "The end of the file has been reached."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_BAD_NETPATH, "The network path was not found."},
    {ERROR_NETWORK_ACCESS_DENIED, "Network access is denied."},
    {ERROR_BAD_NET_NAME, "The network name cannot be found."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_CANNOT_MAKE, "The folder or file cannot be created."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The file name, folder name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY, "The folder is not empty."},
    {ERROR_NOT_LOCKED, "The segment is already unlocked."},
    {ERROR_BAD_PATHNAME, "The path name is invalid."},
    {ERROR_LOCK_FAILED, "Unable to lock a region of a file."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The file name or extension is too long."},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The folder name is invalid."},
    {ERROR_ARITHMETIC_OVERFLOW, "Arithmetic result exceeded 32 bits."},
    {ERROR_OPERATION_ABORTED, "The operation has been aborted."},
    {ERROR_NOACCESS, "Invalid access to memory location."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_NO_UNICODE_TRANSLATION, "No mapping for the Unicode character exists in the target code page."},
    {ERROR_BAD_DEVICE, "The specified device name is invalid."},
    {ERROR_CONNECTION_UNAVAIL, "The device is not currently connected but it is a remembered connection."},
    {ERROR_NO_NET_OR_BAD_PATH, "The network path was not accepted or the network is not available."},
    {ERROR_NOT_CONTAINER, "Cannot enumerate a non-container."},
    {ERROR_EXTENDED_ERROR, "An extended error has occurred."},
    {ERROR_NO_NETWORK, "The network is not present or not started."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "The specified resource could not be found in the image file."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file."},
    {ERROR_RESOURCE_LANG_NOT_FOUND, "The specified resource language cannot be found in the image file."},
    {ERROR_NOT_CONNECTED, "The network connection does not exist."},
};

}  // namespace

// Reading does not clear the code. It stays until the thread stores another, so it says something
// only right after a call that reported failure.
ErrorCode GetLastError() { return t_lastError; }

void SetLastError(ErrorCode code) { t_lastError = code; }

// Several errno values share one code, so the way back is not possible. Each code returned here
// has an entry in kMessages; a new one needs its own, or its message will be empty.
ErrorCode ErrorFromErrno(int err)
{
    // Some errno names are aliases: on Linux EWOULDBLOCK equals EAGAIN and ENOTSUP equals
    // EOPNOTSUPP. Adding such an alias as a further case does not compile there.
    switch (err) {
    case 0: return ERROR_SUCCESS;
    // errno does not tell a missing file from a missing parent folder, so both give this code.
    // ERROR_PATH_NOT_FOUND comes only from the two cases below.
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    // Opening a folder for writing fails with EISDIR and is reported as a denied access, like a
    // lack of rights.
    case EISDIR: return ERROR_ACCESS_DENIED;
    // The table also has ERROR_ALREADY_EXISTS, but this function never returns it; code that
    // compares results must test for this one.
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    // The limit of the process and that of the whole system are not told apart.
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY:
    case ETXTBSY: return ERROR_BUSY;
    // A file lock held elsewhere is reported by fcntl as EAGAIN or EACCES; only the first arrives
    // here as a lock violation. A non-blocking read without data gives EAGAIN as well, and so the
    // same code.
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EOVERFLOW: return ERROR_ARITHMETIC_OVERFLOW;
    case ENOSYS: return ERROR_CALL_NOT_IMPLEMENTED;
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENODEV:
    case ENXIO: return ERROR_BAD_DEVICE;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN: return ERROR_BAD_NETPATH;
    case ECANCELED:
    // An interrupted call looks like a cancelled one after translation. A caller that wants to
    // retry on EINTR has to test errno before coming here.
    case EINTR: return ERROR_OPERATION_ABORTED;
    case EFAULT: return ERROR_NOACCESS;
    case EILSEQ: return ERROR_NO_UNICODE_TRANSLATION;
    // Calls such as getcwd use ERANGE for a buffer that is too small.
    case ERANGE: return ERROR_INSUFFICIENT_BUFFER;
    // Raised by a seek on a pipe or socket, which has no position.
    case ESPIPE: return ERROR_SEEK;
    case EDEADLK: return ERROR_LOCK_VIOLATION;
    case ENOLCK: return ERROR_LOCK_FAILED;
    // Any errno not listed becomes a general failure, so an unknown error is never taken for
    // success.
    default: return ERROR_GEN_FAILURE;
    }
}

// Takes the errno value as an argument, so read errno before another library call can overwrite
// it. With EACCES it stores and returns ERROR_ACCESS_DENIED; with 0 it stores ERROR_SUCCESS and so
// wipes an earlier error.
ErrorCode SetLastErrorFromErrno(int err)
{
    const ErrorCode code = ErrorFromErrno(err);
    t_lastError = code;
    return code;
}

std::string SystemMessageText(ErrorCode code)
{
    // A linear search in which the first match wins, so a second entry for the same code would
    // never be used.
    for (const MessageEntry& entry : kMessages) {
        // ERROR_ACCESS_DENIED gives "Access is denied." followed by carriage return and line feed.
        // A caller that puts the text inside a line has to strip those two characters.
        if (entry.code == code) return std::string(entry.text) + "\r\n";
    }
    // An empty result means the code has no entry. It cannot be mistaken for a known message,
    // since those hold at least the line break.
    return std::string();
}

}  // namespace lwp
