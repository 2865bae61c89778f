// DOS error codes and the result type of the DOS file services.
//
// The file services report failures with the codes DOS gives, because the run time and the routine
// libraries test for them by number (a lock refused is 33 and is retried; 2 and 3 become the statuses
// "not found" and "path not found"). The last code reported by any file service is kept for callers
// that only see an HFILE_ERROR.
#pragma once

#include <cstdint>
#include <utility>

namespace kernel {

enum class DosError : uint16_t {
    None = 0,
    InvalidFunction = 1,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4, // no handle left
    AccessDenied = 5,
    InvalidHandle = 6,
    InsufficientMemory = 8,
    InvalidAccess = 12, // an open mode that names no access or sharing mode
    InvalidData = 13,
    InvalidDrive = 15,
    CurrentDirectory = 16, // removing a directory that is some drive's current directory
    NotSameDevice = 17,    // renaming across drives
    NoMoreFiles = 18,
    WriteFault = 29,
    ReadFault = 30,
    GeneralFailure = 31,
    SharingViolation = 32,
    LockViolation = 33,
    FileExists = 80,
    CannotMake = 82,
    InvalidParameter = 87,
    DiskFull = 112,
    NegativeSeek = 131,
};

constexpr uint16_t code_of(DosError e) { return static_cast<uint16_t>(e); }

// Either a value or the DOS error that prevented it.
template<typename T>
class [[nodiscard]] DosResult {
public:
    DosResult(T value) : m_value(std::move(value)) { }
    DosResult(DosError error) : m_error(error) { }

    bool ok() const { return m_error == DosError::None; }
    explicit operator bool() const { return ok(); }
    DosError error() const { return m_error; }
    uint16_t code() const { return code_of(m_error); }
    // REQUIRES: ok().
    const T& value() const& { return m_value; }
    T& value() & { return m_value; }
    T&& value() && { return std::move(m_value); }
    const T& operator*() const& { return m_value; }
    const T* operator->() const { return &m_value; }

private:
    T m_value {};
    DosError m_error = DosError::None;
};

template<>
class [[nodiscard]] DosResult<void> {
public:
    DosResult() = default;
    DosResult(DosError error) : m_error(error) { }

    bool ok() const { return m_error == DosError::None; }
    explicit operator bool() const { return ok(); }
    DosError error() const { return m_error; }
    uint16_t code() const { return code_of(m_error); }

private:
    DosError m_error = DosError::None;
};

// The code of the last failure of any DOS file service (None before the first). Successes leave it.
DosError last_dos_error();
void set_last_dos_error(DosError error);

// Records a failure as the last error and returns it, for "return dos_fail(DosError::AccessDenied);".
DosError dos_fail(DosError error);

// The DOS code for a host errno. not_found is what ENOENT means at this place: a missing file (2), or a
// missing directory on the way (3).
DosError dos_error_of_errno(int error, DosError not_found = DosError::FileNotFound);

} // namespace kernel
