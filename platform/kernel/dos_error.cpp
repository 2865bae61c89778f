/*
 * Keeps the process-wide last DOS error and maps host errno values to DOS codes. Only dos_fail and
 * set_last_dos_error change the kept error; a success leaves it as it was.
 */
#include "platform/kernel/dos_error.h"

#include <cerrno>

namespace kernel {

namespace {

DosError g_last_error = DosError::None;

} // namespace

DosError last_dos_error() { return g_last_error; }

void set_last_dos_error(DosError error) { g_last_error = error; }

DosError dos_fail(DosError error)
{
    g_last_error = error;
    return error;
}

DosError dos_error_of_errno(int error, DosError not_found)
{
    switch (error) {
    case 0: return DosError::None;
    // Whether ENOENT means a missing file or a missing directory depends on the caller, so the
    // caller picks the code.
    case ENOENT: return not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DosError::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ENOTEMPTY:
    // Among these, ENOTEMPTY is why removing a directory that still has entries reports
    // AccessDenied.
    case EBUSY: return DosError::AccessDenied;
    case EMFILE:
    case ENFILE: return DosError::TooManyOpenFiles;
    case EBADF: return DosError::InvalidHandle;
    // Callers that must report a taken name as AccessDenied test EEXIST themselves before calling
    // this.
    case EEXIST: return DosError::FileExists;
    case EXDEV: return DosError::NotSameDevice;
    // EAGAIN becomes 33, the code that callers retry as a refused lock.
    case EAGAIN: return DosError::LockViolation;
    case ENOSPC:
    case EDQUOT: return DosError::DiskFull;
    case EINVAL: return DosError::InvalidParameter;
    case EIO: return DosError::GeneralFailure;
    // Any errno not listed here is reported as AccessDenied.
    default: return DosError::AccessDenied;
    }
}

} // namespace kernel
