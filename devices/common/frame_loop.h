#pragma once
// The desktop hosts' one loop around the program: wait for the window system or the next
// deadline, hand in a key when the program waits for one, advance it, and show the
// picture at most once a display refresh. A host (SDL, Wayland, the X screensaver, Win32)
// supplies only what is its own: its event wait, its keys, its present, its beep and the
// ends asked from outside; the clock is handed in, so a test runs the loop on a pretend
// one.
#include "app/program.h"
#include "devices/common/given_picture.h"
#include "devices/common/pacing.h"
#include "display/device.h"

#include <optional>
#include <string>

class FrameHost {
  public:
    virtual ~FrameHost() = default;

    // Takes in what the window system has sent; with nothing there yet, waits for it
    // until `until` (nullopt: for as long as it takes) or until a terminating signal.
    virtual void waitForEvents(std::optional<MonotonicTime> until) = 0;
    // The oldest key typed and not yet taken, "" for none.
    virtual std::string takeKey() = 0;
    // Whether a picture can go out now (a window's buffers may all be on the screen).
    virtual bool readyToShow() { return true; }
    // Shows `picture`: what changed since it last showed one, all of it if a redraw is
    // wanted. Marks what it showed.
    virtual void show(GivenPicture& picture) = 0;
    // How often the display refreshes.
    virtual MonotonicDuration refreshPeriod() = 0;
    virtual void beep() = 0;
    // Told of every step of the program once its picture is taken in: what it did (the
    // cheque begun, the passes drawn) and what it waits for.
    virtual void stepped(const Step&) {}
    // A moment the host wants to be woken at for its own sake (a sound output to give
    // back); nullopt for none.
    virtual std::optional<MonotonicTime> ownDeadline() { return std::nullopt; }
    // An end asked for from outside the program: the window closed, a terminating signal,
    // the display lost. nullopt while there is none.
    virtual std::optional<ProgramEnded> endAsked() = 0;
    // Whether the program's window is open.
    virtual bool hasWindow() = 0;
    // A failure report waits for a key and there is no window: waits for one elsewhere (a
    // terminal) if one can come there, else returns at once.
    virtual void waitForKeyWithoutWindow() {}

    GivenPicture picture; // the loop gives it the program's picture; events ask for a redraw
};

// While drawing, the window system is looked at no more often than this: each look costs
// system calls, and nothing waits on it then but the close button and Alt+Enter.
inline constexpr MonotonicDuration kLookAgainAfter = std::chrono::milliseconds(8);

// A wait no longer than this (between a pattern's frames) need not watch the window
// system: what it sends meanwhile (a new size, a reply) is taken in as the wait ends. So
// the program wakes once a frame, not again for each message it has no need of at once.
inline constexpr MonotonicDuration kUnwatchedWait = std::chrono::milliseconds(50);

// Runs the program until it ends or is ended. With `autoSeconds`, a wait for a key that
// has lasted that long is answered with Return (the exhibition mode).
ProgramEnded runFrameLoop(Program& program, FrameHost& host, PaceClock& clock,
                          std::optional<int> autoSeconds = std::nullopt);
