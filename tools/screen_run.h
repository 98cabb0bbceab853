#pragma once
// The screens the snapshot tool writes and the verifier compares: the program's own run on
// the headless device, at the cheque a reference names.
#include "app/cheque_reference.h"
#include "display/device.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The cheque drawn when none is named: the first of the run seeded at noon on 24-12-2026.
inline constexpr ChequeReference kDefaultCheque{2026, 12, 24, 12 * 360000, 1};

struct ScreenRequest {
    ChequeReference cheque;
    // Keys typed ahead, one taken after each pattern. With keys the run starts at its
    // first cheque and shows every pattern up to the named one, as a person would see
    // them; without, the cheques before it are made unseen, which takes milliseconds.
    std::optional<std::vector<std::string>> keys;
    bool contact = false;       // the contact screen, brought up by Space after the cheque
    int passesPerFrame = 0;     // 0: only the finished screen; else a frame every so many passes
};

struct RunScreens {
    std::vector<Framebuffer> frames; // the last is the finished screen
    Palette palette{};
};

// The screens, or one line saying why the run did not get there.
std::variant<RunScreens, std::string> runToScreen(const ScreenRequest& request);

// What a picture of a cheque may show: its screen at any pass of its pattern, or the
// contact screen that Space brings up after it.
struct ChequeRedrawn {
    Framebuffer finished; // once the pattern is complete
    Framebuffer contact;
    Palette palette{};
    // For each pixel, row by row, the pass of the pattern that painted it (the first is 1),
    // 0 where the pattern paints nothing; and the passes the pattern has.
    std::vector<std::uint16_t> paintedInPass;
    int passes = 0;
};
std::variant<ChequeRedrawn, std::string> redrawToCheck(const ChequeReference& cheque);
