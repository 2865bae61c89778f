#include "runtime/cardfile/cardfile_users.h"

#include "runtime/cardfile/cardfile_io.h"

#include <map>

namespace cardfile {

namespace {

struct Claim {
    uint32_t slot = 0;
    bool alone = false;
};

std::map<HFILE, Claim>& claims()
{
    static std::map<HFILE, Claim> held;
    return held;
}

// One byte locked for this handle; a host without byte-range locks ("invalid function") has nobody to
// keep out, and counts as success.
bool lock_byte(HFILE cardfile, uint32_t offset)
{
    auto r = io::lock(cardfile, offset, 1);
    return r.ok() || r.error() == kernel::DosError::InvalidFunction;
}

// Whether another handle holds the byte: it can be locked only when nobody does.
bool held_by_other(HFILE cardfile, uint32_t offset)
{
    auto r = io::lock(cardfile, offset, 1);
    if (r.ok()) {
        (void)io::unlock(cardfile, offset, 1);
        return false;
    }
    return r.error() == kernel::DosError::LockViolation || r.error() == kernel::DosError::AccessDenied;
}

} // namespace

OtherUsers other_users(HFILE cardfile)
{
    OtherUsers users;
    // Mostly nobody is there: the whole area answers that at once.
    if (auto r = io::lock(cardfile, kUsersArea, kUserSlots + 1); r.ok()) {
        (void)io::unlock(cardfile, kUsersArea, kUserSlots + 1);
        return users;
    }
    users.held_alone = held_by_other(cardfile, kSoleUserByte);
    for (uint32_t slot = 1; slot <= kUserSlots; ++slot)
        if (held_by_other(cardfile, kUsersArea + slot))
            ++users.count;
    return users;
}

tav::Status claim_use(HFILE cardfile, bool alone)
{
    if (alone && !lock_byte(cardfile, kSoleUserByte))
        return tav::Status::dos(tav::Operation::Lock, nullptr, kernel::DosError::LockViolation);
    for (uint32_t slot = 1; slot <= kUserSlots; ++slot) {
        if (lock_byte(cardfile, kUsersArea + slot)) {
            claims()[cardfile] = { kUsersArea + slot, alone };
            return {};
        }
    }
    if (alone)
        (void)io::unlock(cardfile, kSoleUserByte, 1);
    return tav::Status::dos(tav::Operation::Lock, nullptr, kernel::DosError::LockViolation);
}

void release_use(HFILE cardfile)
{
    auto it = claims().find(cardfile);
    if (it == claims().end())
        return;
    (void)io::unlock(cardfile, it->second.slot, 1);
    if (it->second.alone)
        (void)io::unlock(cardfile, kSoleUserByte, 1);
    claims().erase(it);
}

} // namespace cardfile
