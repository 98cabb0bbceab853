#pragma once
// The program as its hosts drive it: one object, advanced again and again with the time
// and at most one key. It never sleeps, never reads a clock and never throws to end; each
// step says what happened and what it waits for, and the host shows the Screen's picture.
// Its header names no Screen, so that a host's file can include it beside Xlib's own.
#include "app/cheque_reference.h"
#include "app/pass_pace.h"
#include "display/device.h"

#include <memory>
#include <optional>
#include <string>

// What one step of the program did, and what it waits for now.
struct Step {
    enum class Waits {
        nothing, // more to do at once: call again (a replay making its earlier cheques)
        pass,    // the next pass of the pattern, due at nextPassAt
        key,     // a key: after a pattern, on the contact screen, or after a failure report
        ended,   // nothing: the program has ended with `status`
    };
    Waits waits = Waits::nothing;
    MonotonicTime nextPassAt{};
    int status = 0;
    // A failure was reported: the key awaited ends the program. A host that no key can
    // reach hands one in at once.
    bool failureReported = false;
    long passesDrawn = 0;     // in this step
    bool patternFinished = false; // the beep's moment
    std::optional<ChequeShown> chequeBegun;
    std::optional<std::string> contactScreen; // its text in code page 437, a line a row
};

class Program {
  public:
    // With a reference, the run it names: the Screen's clock reads that date and time of
    // day throughout, the cheques before it are made unseen, and the first pattern drawn
    // is that cheque's. Nothing happens until the first advance.
    explicit Program(Device& device, const std::optional<ChequeReference>& replay = std::nullopt);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Runs what is due by `now`: start-up first, then the passes due, at their pace; `key`,
    // handed in only while the program waits for one, is taken by that wait.
    Step advance(MonotonicTime now, std::optional<std::string> key = std::nullopt);

    // The Screen's picture, once a graphics mode is set; valid while the program lives.
    std::optional<Picture> picture() const;

  private:
    struct Run; // the Screen, the pattern's records, the cycle and where the run stands
    std::unique_ptr<Run> run_;
};
