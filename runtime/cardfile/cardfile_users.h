// Who uses a cardfile right now. The user count in the header says how many opened it and did not close
// it; a program that died or a close that failed leaves it too high. So every open handle also holds a
// one-byte lock in the users area of the cardfile, past every byte the format locks, which the system
// gives up with the program however it ends. An opener counts the others there: a non-shared handle
// holds the cardfile against all of them, and a takeover mends the count to the users really there.
#pragma once

#include "platform/types.h"
#include "runtime/status.h"

#include <cstdint>

namespace cardfile {

constexpr uint32_t kUsersArea = 0x80000000;    // after the write lock's 0 .. 0x7FFFFFFE
constexpr uint32_t kSoleUserByte = kUsersArea; // held by a handle opened without sharing
constexpr uint32_t kUserSlots = 127;           // bytes kUsersArea + 1 ... + 127, one per open handle

struct OtherUsers {
    uint32_t count = 0;      // handles of others that hold a slot
    bool held_alone = false; // another handle holds the cardfile without sharing
};

// The others that use the cardfile; asked under the cardfile's lock at open.
OtherUsers other_users(HFILE cardfile);
// Takes a slot for this handle (and the sole-user byte when `alone`); LockViolation when none is free.
tav::Status claim_use(HFILE cardfile, bool alone);
// Gives the slot back (a close does it before closing the file).
void release_use(HFILE cardfile);

} // namespace cardfile
