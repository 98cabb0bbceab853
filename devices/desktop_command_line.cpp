/*
 * Turns the arguments and the window named by the environment into one DesktopCommandLine.
 * parseCommandLine is handed a table of host options whose lambdas write into shared local state,
 * own and targetOption, and into the command itself. Checks that need every option wait until that
 * parse is over. The environment's window is applied after them, so it replaces an id given by
 * --window-id, and the screensaver's defaults come last, once the target is settled.
 */
#include "devices/desktop_command_line.h"

#include "app/shown_text.h"

#include <string>

// The help text spells out --auto 5 itself, so it has to change together with
// kScreensaverAutoSeconds.
const HostUsage kDesktopUsage{
    .synopsis =
        "usage: cheque12 [--fullscreen | --window] [--wayland | --renderer] [--verbose] [--replay REF]\n"
        "                [--auto SECONDS] [--mute | --sound]\n"
        "       cheque12 --root | --window-id ID  [--auto SECONDS] [--mute | --sound] [--replay REF]\n"
        "       cheque12 --install-screensaver\n"
        "       cheque12 --help | --version\n",
    .optionLines =
        "  --wayland       a window of the program's own on the Wayland compositor, without SDL's\n"
        "                  video (as SDL_VIDEODRIVER=wayland); where it cannot be used, X instead\n"
        "  --renderer      show the picture through SDL's renderer (GPU) instead of the window surface\n"
        "  --root          be a screensaver: draw on the root window, with no window of its own\n"
        "  --window-id ID  be a screensaver: draw into the X window ID (decimal, or hex after 0x);\n"
        "                  it wins over --root; XSCREENSAVER_WINDOW, when set, names it instead.\n"
        "                  A screensaver takes no keys, goes on as --auto 5 and is mute unless\n"
        "                  told otherwise\n"
        "  --install-screensaver\n"
        "                  given alone: add cheque12 to XScreenSaver's list in ~/.xscreensaver,\n"
        "                  once, and end\n",
};

DesktopCommandLine parseDesktopCommandLine(std::span<const std::string_view> arguments,
                                           std::optional<std::string_view> screensaverWindow) {
    LinuxDesktopOptions own;
    std::string targetOption; // the option that names a window someone else made
    // Draws into the window `text` names (decimal, or hex after 0x); false if it names none.
    auto drawInto = [&](std::string_view text) {
        auto id = parseWholeNumber(text, true);
        if (!id) return false;
        // Reached only once the id has parsed, so a bad text leaves the target and the id as they
        // were.
        own.target = DrawingTarget::givenWindow;
        own.windowId = *id;
        return true;
    };
    const std::string notAnId = ": a window's id is a decimal number, or hex after 0x";
    const HostOption hostOptions[] = {
        {"--renderer", "",
         [&](CommandLine& command, std::string_view) -> std::optional<std::string> {
             own.useRenderer = true;
             // Kept by name so that the check after the parse can refuse it beside --root or
             // --window-id and quote it; it also keeps XSCREENSAVER_WINDOW from being applied.
             command.windowOption = "--renderer";
             return std::nullopt;
         }},
        {"--wayland", "",
         [&](CommandLine& command, std::string_view) -> std::optional<std::string> {
             own.useWayland = true;
             command.windowOption = "--wayland";
             return std::nullopt;
         }},
        // A window id is more precise than --root and wins over it, in either order:
        // XScreenSaver's settings add --window-id to a hack's "--root" for the preview.
        {"--root", "",
         [&](CommandLine&, std::string_view) -> std::optional<std::string> {
             // Leaves an earlier --window-id in place, so a message about a clash names the option
             // that won.
             if (targetOption.empty()) targetOption = "--root";
             // Only the default target gives way: after --window-id 0x1a, a later --root leaves
             // givenWindow and the id 26 alone.
             if (own.target == DrawingTarget::ownWindow) own.target = DrawingTarget::rootWindow;
             return std::nullopt;
         }},
        {"--window-id", "--window-id needs a window's id",
         [&](CommandLine&, std::string_view text) -> std::optional<std::string> {
             // Set whatever came before, so it replaces an earlier --root, as drawInto replaces
             // the target.
             targetOption = "--window-id";
             if (!drawInto(text)) return "--window-id " + shownText(text) + notAnId;
             return std::nullopt;
         }},
        {"--install-screensaver", "",
         [](CommandLine& command, std::string_view) -> std::optional<std::string> {
             command.action = CommandLine::Action::hostAction;
             return std::nullopt;
         }},
    };
    // The lambdas hold references to own and targetOption, so both must outlive this call and are
    // read only after it. linuxOptions starts out at its defaults and gets own at the very end.
    DesktopCommandLine result{parseCommandLine(arguments, hostOptions), {}};
    CommandLine& command = result.command;
    if (command.action == CommandLine::Action::mistake) return result;
    // command refers into result, so the copy returned carries the mistake, with linuxOptions
    // still at its defaults.
    auto mistake = [&](std::string line) {
        command.action = CommandLine::Action::mistake;
        command.mistake = std::move(line);
        return result;
    };
    // It edits a file and ends: any option beside it would go unheeded.
    if (command.action == CommandLine::Action::hostAction && arguments.size() > 1)
        return mistake("--install-screensaver is given alone: it only adds cheque12 to ~/.xscreensaver");
    if (!targetOption.empty() && !command.windowOption.empty())
        return mistake(targetOption + " cannot be used with " + command.windowOption +
                       ": a screensaver makes no window of its own");
    // XScreenSaver names its window in the environment, whatever the hack's command line
    // says, unless that line asks for a window of the program's own.
    if (screensaverWindow && !screensaverWindow->empty() && command.windowOption.empty() &&
        !drawInto(*screensaverWindow))
        return mistake("XSCREENSAVER_WINDOW=" + shownText(*screensaverWindow) + notAnId);
    DesktopOptions& options = command.options;
    // Tested after the environment is applied, since XSCREENSAVER_WINDOW alone can make this a
    // screensaver.
    if (own.isScreensaver()) {
        // Fills only an unset value: --root --auto 20 keeps 20, --root alone gets 5.
        if (!options.autoSeconds) options.autoSeconds = kScreensaverAutoSeconds;
        if (!command.soundChosen) options.mute = true;
    }
    result.linuxOptions = own;
    return result;
}
