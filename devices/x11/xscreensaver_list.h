#pragma once
// cheque12 in XScreenSaver's list of hacks. XScreenSaver lists only the hacks its
// `programs:` setting names: its own app-defaults list, merged into the user's
// ~/.xscreensaver. A package cannot add to the first (another package's file), so the
// user's file is where cheque12 goes.
#include <optional>
#include <string>
#include <string_view>

// The line that names cheque12 in the list, as xscreensaver-settings runs it.
inline constexpr std::string_view kXScreenSaverEntry = "\"Cheque12\"  cheque12 --root";

// Whether the `programs:` setting of this ~/.xscreensaver text names cheque12 (a hack
// whose command's program is cheque12, by name or path, enabled or not).
bool listsCheque12(std::string_view settings);

// The ~/.xscreensaver text with cheque12 added at the end of its `programs:` setting,
// every other byte as it was (so no hack's place in the list, which `selected:` counts
// by, moves); a `programs:` setting of its own where the text has none (XScreenSaver adds
// its own hacks after it). nullopt when it lists cheque12 already.
std::optional<std::string> withCheque12Listed(std::string_view settings);

// Adds cheque12 to home/.xscreensaver (made if missing; a link is followed), once: the
// file is written anew beside itself and renamed over the old one. Says what it did in
// one line, on standard output, or why it could not on standard error; returns the
// status, 0 or 1.
int installScreensaver(const std::string& home);
