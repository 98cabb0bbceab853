#pragma once
// SIGINT, SIGTERM and SIGHUP end the program the one clean way: the handler only notes
// the signal, and the device looking at it next throws ProgramEnded, which unwinds to
// main; there the program dies of the signal itself, so whoever started it sees why.
#include "display/device.h"

void installTerminationHandlers();

// The terminating signal that has arrived, 0 while none has.
int pendingTerminationSignal();

// Throws ProgramEnded for a signal that has arrived; returns at once otherwise.
void endIfSignalled();

// What main returns for the way the program ended; for a signal it does not return but
// dies of that signal, its handler put back to the default.
int exitStatusFor(const ProgramEnded& ended);
