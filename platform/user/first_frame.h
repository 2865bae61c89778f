// The moment a program first shows a finished screen, for measuring start-up: with DRAVIK_FIRST_FRAME
// set, the first time the message loop has painted (and presented) everything and is about to wait for
// the user while a window is active, "dravik: first frame" is written on stderr. With the value "exit"
// the process then ends at once with status 0, so that a run from start to the first frame can be timed
// as a whole process.
#pragma once

namespace user {

void note_waiting_for_input();

} // namespace user
