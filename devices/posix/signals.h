#pragma once
// SIGINT, SIGTERM and SIGHUP end the program the one clean way: they are taken by a small
// thread of their own (they are blocked everywhere else), which notes the signal and
// wakes whatever the host is waiting in; the frame loop, which looks at the note after
// every step of the program, then ends it, and main dies of the signal itself, so
// whoever started it sees why.
//
// If the program is stuck where it cannot look (inside a display library whose server
// has stopped answering), it ends anyway a moment later, or at once on a second signal,
// with the status 128 + signal.
#include "display/device.h"

// Called before any other thread is started, so that all of them inherit the blocking.
// SIGPIPE is ignored from then on: a message that cannot be written never ends the program.
void installTerminationHandlers();

// The terminating signal that has arrived, 0 while none has.
int pendingTerminationSignal();

// A descriptor that becomes readable when a terminating signal arrives, for poll().
int terminationWakeFd();

// Called on the signal thread when a signal arrives, to wake a wait the descriptor above
// cannot reach (a window system's event wait). nullptr: none. Setting it waits until a
// wake-up in progress has finished, so the wait can be taken down safely afterwards.
void setTerminationWakeUp(void (*wakeUp)());

// What main returns for the way the program ended; for a signal it does not return but
// dies of that signal, its handler put back to the default.
int exitStatusFor(const ProgramEnded& ended);
