// The run time's and the routine libraries' internal failure value.
//
// Inside TAVLIB, BASLIB and EXTLIB a failure travels as a Status: what was being done, the DOS path it
// was done to, and the DOS error that stopped it. Each exported routine turns it into its status byte in
// one place, so two failures that the caller sees as the same status stay told apart inside (a cardfile
// that is missing, locked, too short or damaged all stop an open, for different reasons).
//
//     Result<HFILE> open_table(...)
//     {
//         HFILE f = _lopen(path, mode);
//         if (f == HFILE_ERROR)
//             return Status::dos(Operation::OpenCompanion, path, kernel::last_dos_error());
//         return f;
//     }
//     TRY(auto file, open_table(...));
//
// A Status is small and cheap to copy; the path is cut to the longest DOS path (a full path is at most
// 128 bytes with its zero).
#pragma once

#include "platform/kernel/dos_error.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace tav {

// What was being done when a failure happened. One list for the whole run time, so a status can be
// named in a message or a test without knowing which file made it.
#define DRAVIK_OPERATIONS(X)                                                                                           \
    X(None, "nothing")                                                                                                 \
    X(Memory, "allocating memory")                                                                                     \
    X(OpenFile, "opening a file")                                                                                      \
    X(CreateFile, "creating a file")                                                                                   \
    X(ReadFile, "reading a file")                                                                                      \
    X(WriteFile, "writing a file")                                                                                     \
    X(SeekFile, "moving in a file")                                                                                    \
    X(CloseFile, "closing a file")                                                                                     \
    X(DeleteFile, "deleting a file")                                                                                   \
    X(RenameFile, "renaming a file")                                                                                   \
    X(Lock, "locking")                                                                                                 \
    X(Unlock, "unlocking")                                                                                             \
    X(FindFile, "finding a file")                                                                                      \
    X(Directory, "working on a directory")                                                                             \
    X(CheckHeader, "checking a cardfile header")                                                                       \
    X(CheckDesign, "checking a stored card design")                                                                    \
    X(CheckCompanion, "checking a companion table")                                                                    \
    X(CheckIndex, "checking an index file")                                                                            \
    X(CheckPicture, "checking a picture")                                                                              \
    X(Password, "checking a password")                                                                                 \
    X(Journal, "keeping the change journal")                                                                           \
    X(Argument, "checking an argument")

enum class Operation : uint8_t {
#define DRAVIK_OPERATION_ENUM(name, text) name,
    DRAVIK_OPERATIONS(DRAVIK_OPERATION_ENUM)
#undef DRAVIK_OPERATION_ENUM
};

// The words for an operation, for messages and test failures.
inline const char* describe(Operation operation)
{
    static constexpr const char* kTexts[] = {
#define DRAVIK_OPERATION_TEXT(name, text) text,
        DRAVIK_OPERATIONS(DRAVIK_OPERATION_TEXT)
#undef DRAVIK_OPERATION_TEXT
    };
    auto i = static_cast<size_t>(operation);
    return i < sizeof kTexts / sizeof kTexts[0] ? kTexts[i] : "an unknown operation";
}

class [[nodiscard]] Status {
public:
    static constexpr size_t kPathCapacity = 128;

    // Success.
    Status() = default;

    // A failure of the DOS file services (or of a check that stands for one: DosError::InvalidData for
    // bytes that do not hold what their format says).
    static Status dos(Operation operation, const char* path, kernel::DosError error)
    {
        Status s;
        s.m_operation = operation;
        s.m_error = error == kernel::DosError::None ? kernel::DosError::GeneralFailure : error;
        s.set_path(path);
        return s;
    }
    // The last DOS error of the file services, for a call that only answered HFILE_ERROR.
    static Status last_dos(Operation operation, const char* path)
    {
        return dos(operation, path, kernel::last_dos_error());
    }
    // Bytes that are not what their format says (a damaged cardfile, design, index or picture).
    static Status damaged(Operation operation, const char* path = nullptr)
    {
        return dos(operation, path, kernel::DosError::InvalidData);
    }
    static Status no_memory() { return dos(Operation::Memory, nullptr, kernel::DosError::InsufficientMemory); }

    bool ok() const { return m_error == kernel::DosError::None; }
    explicit operator bool() const { return ok(); }
    Operation operation() const { return m_operation; }
    kernel::DosError error() const { return m_error; }
    uint16_t code() const { return kernel::code_of(m_error); }
    // The DOS path the operation worked on, or "" when it named none.
    const char* path() const { return m_path; }
    bool is(kernel::DosError error) const { return m_error == error; }

private:
    void set_path(const char* path)
    {
        if (path == nullptr) {
            m_path[0] = 0;
            return;
        }
        size_t n = strnlen(path, kPathCapacity - 1);
        memcpy(m_path, path, n);
        m_path[n] = 0;
    }

    Operation m_operation = Operation::None;
    kernel::DosError m_error = kernel::DosError::None;
    char m_path[kPathCapacity] = {};
};

// Either a value or the Status that prevented it.
template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) { }
    Result(Status status) : m_status(std::move(status)) { }

    bool ok() const { return m_status.ok(); }
    explicit operator bool() const { return ok(); }
    const Status& status() const { return m_status; }
    // REQUIRES: ok().
    T& value() & { return m_value; }
    const T& value() const& { return m_value; }
    T&& value() && { return std::move(m_value); }
    T release_value() { return std::move(m_value); }

private:
    T m_value {};
    Status m_status;
};

} // namespace tav

// Returns the failure of an expression that gives a Status or a Result from the enclosing function;
// with a Result, the value is left in the variable declared before the comma.
//     TRY_STATUS(write_header(h));
//     TRY(uint32_t size, file_size(h));
#define TRY_STATUS(expression)                                                                                         \
    do {                                                                                                               \
        ::tav::Status _status = (expression);                                                                          \
        if (!_status.ok())                                                                                             \
            return _status;                                                                                            \
    } while (0)

#define DRAVIK_TRY_CONCAT2(a, b) a##b
#define DRAVIK_TRY_CONCAT(a, b) DRAVIK_TRY_CONCAT2(a, b)
#define TRY(declaration, expression)                                                                                   \
    auto DRAVIK_TRY_CONCAT(_result_, __LINE__) = (expression);                                                         \
    if (!DRAVIK_TRY_CONCAT(_result_, __LINE__).ok())                                                                   \
        return DRAVIK_TRY_CONCAT(_result_, __LINE__).status();                                                         \
    declaration = DRAVIK_TRY_CONCAT(_result_, __LINE__).release_value()
