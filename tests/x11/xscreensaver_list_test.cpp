// cheque12 added to a user's ~/.xscreensaver: once, at the end of its programs: setting,
// with every other byte of the file kept.
#include "devices/x11/xscreensaver_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The shape xscreensaver-settings 6 writes: the setting's first line ends in a backslash,
// each hack in "\n\", and an empty line ends it.
const std::string kWrittenBySettings =
    "# XScreenSaver Preferences File\n"
    "mode:\t\tone\n"
    "selected:\t1\n"
    "\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "  GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
    "\n"
    "\n"
    "pointerHysteresis:  10\n";
// Ends in a backslash and an n but no real newline, so each expected text adds what follows it.
// There is no backslash at the very end either, which makes this the setting's last line.
const std::string kAdded = "\t\t\t\t\"Cheque12\"  cheque12 --root\t\t\\n";

// Covers the places the new line can go: inside a list that is there, after a one-line setting, or
// in a new setting at the end of the file.
TEST(XScreenSaverList, Cheque12IsAddedAfterTheLastHackAndNothingElseChanges) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const std::string written = kWrittenBySettings;
    // The match starts at the newline that ends the last hack's line, so one further is the start
    // of the empty line. The expected text fills that line with "\n\" to continue the setting,
    // puts the new hack below it, and lets the old newline end the new line.
    const std::size_t end = written.find("\n\n\npointer") + 1; // the setting's empty last line
    const Case cases[] = {
        {"as xscreensaver-settings writes it", written,
         written.substr(0, end) + "\\n\\\n" + kAdded + written.substr(end)},
        {"one line", "programs: maze --root\nmode: one\n",
         "programs: maze --root\\n\\\n" + kAdded + "\nmode: one\n"},
        {"the file's last line, with no newline", "programs: maze --root \\n",
         "programs: maze --root \\n\\n\\\n" + kAdded + "\n"},
        {"no programs: setting", "mode: one\ntimeout: 0:10:00", "mode: one\ntimeout: 0:10:00\nprograms:\t\\\n" + kAdded + "\n"},
        {"no file yet", "", "programs:\t\\\n" + kAdded + "\n"},
        // Names that are not the program cheque12 do not count.
        {"a program cheque12x, a hack named cheque12, a comment, another setting",
         "# cheque12 --root\ntextProgram: cheque12\nprograms: cheque12x --root \\n\\\n \"cheque12\" maze --root\n",
         "# cheque12 --root\ntextProgram: cheque12\nprograms: cheque12x --root \\n\\\n \"cheque12\" maze --root\\n\\\n" +
             kAdded + "\n"},
        {"programs: inside another setting's continued line", "textLiteral: a \\\nprograms: maze\n",
         "textLiteral: a \\\nprograms: maze\nprograms:\t\\\n" + kAdded + "\n"},
    };
    // Each text is checked before and after the change. Adding to the result again must give
    // nullopt, which means there is nothing to write.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(listsCheque12(c.before));
        std::optional<std::string> after = withCheque12Listed(c.before);
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(*after, c.after);
        EXPECT_TRUE(listsCheque12(*after));
        EXPECT_EQ(withCheque12Listed(*after), std::nullopt) << "added twice";
    }
}

// The forms differ in a leading "-", a visual such as GL:, a quoted name, a full path and further
// options; the program that is run decides.
TEST(XScreenSaverList, AHackRunningCheque12IsThereAlreadyInAnyForm) {
    for (const char* hack : {"cheque12 --root", "\"Cheque12\"  cheque12 --root", "- cheque12 --root --auto 10",
                             "/usr/libexec/xscreensaver/cheque12 --root", "GL: cheque12 --root",
                             "- default: \"Cheques\" /usr/bin/cheque12 --root --sound"}) {
        SCOPED_TRACE(hack);
        std::string settings = kWrittenBySettings;
        // Goes in before the last hack, so the search has to look through the list and not only at
        // its end. The "\n\" after it keeps the setting running on to the next line.
        settings.insert(settings.find("-\t\t\t\tnoseguy"), std::string(hack) + " \\n\\\n");
        EXPECT_TRUE(listsCheque12(settings));
        EXPECT_EQ(withCheque12Listed(settings), std::nullopt);
    }
}

// The real file: made where there is none, added to once, its permissions and a link
// to it kept.
TEST(XScreenSaverList, TheUsersFileIsWrittenOnce) {
    // A writable array, because mkdtemp puts the real name in place of the X's.
    char name[] = "/tmp/cheque12-xscreensaver-test.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path home = name;
    // Read as binary, so the comparisons below see the exact bytes.
    auto read = [](const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    // The message is captured to keep it out of the test's output and to check its wording.
    testing::internal::CaptureStdout();
    EXPECT_EQ(installScreensaver(home.string()), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("added"), std::string::npos);
    EXPECT_EQ(read(home / ".xscreensaver"), "programs:\t\\\n" + kAdded + "\n");

    // A link to a file of the user's own, private to the user.
    fs::remove(home / ".xscreensaver");
    { std::ofstream(home / "real") << kWrittenBySettings; }
    fs::permissions(home / "real", fs::perms::owner_read | fs::perms::owner_write);
    // The target is relative and is looked up from the link's own folder, so it means the file
    // made just above.
    fs::create_symlink("real", home / ".xscreensaver");
    testing::internal::CaptureStdout();
    EXPECT_EQ(installScreensaver(home.string()), 0);
    testing::internal::GetCapturedStdout();
    // Renaming a new file over the link would leave a plain file here and the real one unchanged.
    EXPECT_TRUE(fs::is_symlink(home / ".xscreensaver"));
    EXPECT_TRUE(listsCheque12(read(home / "real")));
    // A rewrite through a new file with default permissions could let others read a file that was
    // private.
    EXPECT_EQ(fs::status(home / "real").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const std::string once = read(home / "real");
    testing::internal::CaptureStdout();
    EXPECT_EQ(installScreensaver(home.string()), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("already"), std::string::npos);
    EXPECT_EQ(read(home / "real"), once);
    // The two entries are the link and the real file; a temporary file left behind would make a
    // third.
    EXPECT_EQ(std::distance(fs::directory_iterator(home), fs::directory_iterator()), 2) << "a file left over";

    testing::internal::CaptureStderr();
    // With no home folder there is no path to write to, so the answer is status 1 and a message on
    // stderr.
    EXPECT_EQ(installScreensaver(""), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cheque12: no home folder to keep ~/.xscreensaver in\n");
    fs::remove_all(home);
}

} // namespace
