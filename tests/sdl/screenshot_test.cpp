#include "devices/posix/screenshot.h"

#include "screen_files/picture_reading.h"
#include "screen_files/png_image.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder a user-dirs.dirs file names, read by the file's own rules: double quotes,
// a leading $HOME, backslash escapes, and nothing else expanded.
TEST(PicturesFolder, UserDirsFileIsReadByItsOwnQuotingRules) {
    struct Case {
        const char* file;
        const char* folder;
    };
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ann/Pictures"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
         "/home/ann/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/photos\"", "/srv/photos"},                 // no line end
        {"  XDG_PICTURES_DIR = \"$HOME/My  Pictures\"  # two spaces\n", "/home/ann/My  Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/a*\"\n", "/home/ann/a*"},                  // no globbing
        {"XDG_PICTURES_DIR=\"$HOME/$USER/`id`\"\n", "/home/ann/$USER/`id`"}, // nor anything else
        {"XDG_PICTURES_DIR=\"$HOME/say \\\"cheese\\\" \\\\ \\$5\"\n", "/home/ann/say \"cheese\" \\ $5"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ann"},
        {"XDG_PICTURES_DIR=\"$HOME/One\"\nXDG_PICTURES_DIR=\"$HOME/Two\"\n", "/home/ann/Two"},
        {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", ""},  // not $HOME
        {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},     // relative: not allowed
        {"XDG_PICTURES_DIR=$HOME/Pictures\n", ""},   // unquoted
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\n", ""}, // unclosed
        {"#XDG_PICTURES_DIR=\"/commented\"\n", ""},
        {"XDG_PICTURES_DIRS=\"/other\"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(picturesDirInUserDirs(c.file, "/home/ann"), c.folder);
    }
    EXPECT_EQ(picturesDirInUserDirs("XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", ""), "") << "no home to put first";
}

// $XDG_PICTURES_DIR as it is, else the file's, else home; only absolute paths count.
TEST(PicturesFolder, TheEnvironmentThenTheFileThenHome) {
    const char* file = "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    struct Case {
        const char* xdgPicturesDir;
        const char* userDirs;
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/tmp/x/two  spaces", file, "/home/ann", "/tmp/x/two  spaces"},
        {"/tmp/g/a*", "", "/home/ann", "/tmp/g/a*"},
        {"", file, "/home/ann", "/home/ann/Bilder"},
        {nullptr, file, "/home/ann", "/home/ann/Bilder"},
        {"relative/Pictures", file, "/home/ann", "/home/ann/Bilder"},
        {nullptr, "", "/home/ann", "/home/ann"},
        {nullptr, file, nullptr, ""},
        {nullptr, "", "", ""},
        {nullptr, "XDG_PICTURES_DIR=\"/srv/photos\"\n", nullptr, "/srv/photos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(choosePicturesFolder(c.xdgPicturesDir, c.userDirs, c.home), c.folder);
    }
}

// The real look-up, from the environment and the file, runs no program: a program named
// xdg-user-dir first on PATH would leave a mark.
TEST(PicturesFolder, IsReadFromTheConfigurationFolderWithoutRunningAnything) {
    char name[] = "/tmp/cheque12-userdirs-test.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path folder = name;
    std::ofstream(folder / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Fotos  a*\"\n";
    const fs::path marker = folder / "xdg-user-dir-ran";
    std::ofstream(folder / "xdg-user-dir") << "#!/bin/sh\ntouch '" << marker.string() << "'\necho /wrong\n";
    fs::permissions(folder / "xdg-user-dir", fs::perms::owner_all);
    struct Saved {
        std::string name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR", "PATH"}) {
        const char* value = std::getenv(variable);
        saved.push_back({variable, value ? std::optional<std::string>(value) : std::nullopt});
    }
    setenv("HOME", "/home/ann", 1);
    setenv("XDG_CONFIG_HOME", name, 1);
    unsetenv("XDG_PICTURES_DIR");
    setenv("PATH", (folder.string() + ":" + saved[3].value.value_or("/usr/bin:/bin")).c_str(), 1);
    std::string fromFile = picturesFolder();
    setenv("XDG_PICTURES_DIR", "/tmp/x/two  spaces", 1);
    std::string fromEnvironment = picturesFolder();
    for (const Saved& s : saved) {
        if (s.value) setenv(s.name.c_str(), s.value->c_str(), 1);
        else unsetenv(s.name.c_str());
    }
    EXPECT_EQ(fromFile, "/home/ann/Fotos  a*");
    EXPECT_EQ(fromEnvironment, "/tmp/x/two  spaces");
    EXPECT_FALSE(fs::exists(marker)) << "xdg-user-dir was run";
    fs::remove_all(folder);
}

// A write that fails (a full disk) says nothing of libpng's own on standard error: the
// program's one line tells it, with errno's reason.
TEST(PngFile, AFailedWriteIsLeftToTheCallerToTell) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full here";
    auto image = std::make_unique<ScreenImage>();
    std::uint32_t noise = 12345; // enough to fill the stream's buffer before the end
    for (auto& pixel : image->pixels) pixel = std::uint8_t((noise = noise * 1103515245u + 12345u) >> 28);
    ::testing::internal::CaptureStderr();
    errno = 0;
    bool written = writeScreenPng(full, image->pixels, image->palette, "");
    int error = errno;
    std::string said = ::testing::internal::GetCapturedStderr();
    std::fclose(full);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(said, "");
}

class SavePicture : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/cheque12-screenshot-test.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
        image_ = std::make_unique<ScreenImage>();
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) image_->pixels[i] = std::uint8_t((i * 7 + i / kScreenWidth) % 16);
        for (int a = 0; a < kAttributeCount; ++a)
            image_->palette[a] = {std::uint8_t(a * 4), std::uint8_t(63 - a), std::uint8_t(a * 3 % 64)};
        now_.tm_year = 2026 - 1900, now_.tm_mon = 11, now_.tm_mday = 24;
        now_.tm_hour = 9, now_.tm_min = 5, now_.tm_sec = 7;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string save(const std::string& folder) {
        return savePicture(folder, image_->pixels, image_->palette, "2026-12-24T12:34:56.78/3", now_);
    }

    fs::path folder_;
    std::unique_ptr<ScreenImage> image_;
    std::tm now_{};
};

TEST_F(SavePicture, WritesTheExactIndexedPictureAndSaysWhere) {
    std::string line = save(folder_);
    fs::path expected = folder_ / "cheque12-2026-12-24-090507.png";
    EXPECT_EQ(line, "cheque12: picture saved as " + expected.string());
    auto read = readScreenPng(expected);
    ASSERT_TRUE(read.has_value()) << "not a 640 x 480 PNG with a 16-colour palette";
    EXPECT_TRUE(read->pixels == image_->pixels);
    for (int a = 0; a < kAttributeCount; ++a) {
        EXPECT_EQ(read->palette[a].red, image_->palette[a].red) << a;
        EXPECT_EQ(read->palette[a].green, image_->palette[a].green) << a;
        EXPECT_EQ(read->palette[a].blue, image_->palette[a].blue) << a;
    }
    // It names the cheque on the screen.
    PictureRead checked = readPictureToCheck(expected);
    ASSERT_TRUE(std::holds_alternative<PictureToCheck>(checked)) << std::get<std::string>(checked);
    EXPECT_EQ(std::get<PictureToCheck>(checked).reference, "2026-12-24T12:34:56.78/3");
}

TEST_F(SavePicture, NeverOverwritesAFile) {
    std::ofstream(folder_ / "cheque12-2026-12-24-090507.png") << "someone's file";
    std::set<std::string> lines;
    for (int i = 0; i < 3; ++i) lines.insert(save(folder_));
    EXPECT_EQ(lines, (std::set<std::string>{
                         "cheque12: picture saved as " + (folder_ / "cheque12-2026-12-24-090507-2.png").string(),
                         "cheque12: picture saved as " + (folder_ / "cheque12-2026-12-24-090507-3.png").string(),
                         "cheque12: picture saved as " + (folder_ / "cheque12-2026-12-24-090507-4.png").string()}));
    std::ifstream kept(folder_ / "cheque12-2026-12-24-090507.png");
    std::string text((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(text, "someone's file");
}

TEST_F(SavePicture, MakesAMissingFolder) {
    fs::path folder = folder_ / "Pictures" / "cheque12";
    EXPECT_EQ(save(folder), "cheque12: picture saved as " + (folder / "cheque12-2026-12-24-090507.png").string());
}

// A folder that cannot be made on a read-only filesystem is told as that, not as the
// missing folder the file then cannot go into. The filesystem is a read-only tmpfs in a
// mount namespace of a child process of its own.
TEST_F(SavePicture, AFolderThatCannotBeMadeGivesTheRealReason) {
    const fs::path readOnly = folder_ / "read-only";
    fs::create_directory(readOnly);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        std::string line = "cannot make a read-only filesystem here";
        bool isolated = unshare(CLONE_NEWNS) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
        if (isolated && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, nullptr) == 0)
            line = save(readOnly / "Pictures");
        [[maybe_unused]] auto written = write(pipeEnds[1], line.data(), line.size());
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string line;
    char buffer[512];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) line.append(buffer, got);
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    if (line == "cannot make a read-only filesystem here") GTEST_SKIP() << line;
    EXPECT_EQ(line, "cheque12: cannot save the picture in " + (readOnly / "Pictures").string() +
                        ": Read-only file system");
}

TEST_F(SavePicture, AFolderThatCannotBeWrittenGivesOneLine) {
    fs::path notAFolder = folder_ / "file";
    std::ofstream(notAFolder) << "x";
    std::string line = save(notAFolder);
    EXPECT_EQ(line.rfind("cheque12: cannot save the picture", 0), 0u) << line;
    EXPECT_NE(line.find(notAFolder.string()), std::string::npos) << line;
    EXPECT_NE(line.find("Not a directory"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(fs::file_size(notAFolder), 1u);
}

// A save that takes its time (a slow disk, a home folder on a stalled network) holds up
// no one: save() returns at once with the picture copied, the saves go one after another
// in the order asked, each line is told as its save ends, and the saver, going away,
// finishes those asked for.
TEST(PictureSaver, SavesOffTheCallersThreadInOrderAndFinishesThemAll) {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::vector<std::string> told;
    std::vector<int> firstPixels;
    {
        PictureSaver saver(
            [&](const Framebuffer& pixels, const Palette&, std::string_view reference, const std::tm& now) {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return released; }); // the disk is slow
                firstPixels.push_back(pixels[0]);
                return std::string(reference) + " saved at second " + std::to_string(now.tm_sec);
            },
            [&](const std::string& line) {
                std::lock_guard lock(mutex);
                told.push_back(line);
            });
        auto pixels = std::make_unique<Framebuffer>();
        Palette palette{};
        for (int second : {1, 2, 3}) {
            (*pixels)[0] = std::uint8_t(second);
            std::tm now{};
            now.tm_sec = second;
            // Returns although the save cannot end yet.
            saver.save(*pixels, palette, "cheque " + std::to_string(second), now);
        }
        (*pixels)[0] = 9; // drawing goes on: the saves have their own copies
        {
            std::lock_guard lock(mutex);
            EXPECT_TRUE(told.empty());
            released = true;
        }
        changed.notify_all();
    }
    EXPECT_EQ(told, (std::vector<std::string>{"cheque 1 saved at second 1", "cheque 2 saved at second 2",
                                              "cheque 3 saved at second 3"}));
    EXPECT_EQ(firstPixels, (std::vector<int>{1, 2, 3}));
}

} // namespace
