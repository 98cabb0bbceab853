#pragma once
// PrintScreen: the picture, exactly as drawn (640 x 480, its 16-colour palette), saved as
// a PNG in the user's pictures folder under the date and time, never over another file.
#include "display/device.h"

#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// The pictures folder a user-dirs.dirs file names, "" where it names none: the last
// XDG_PICTURES_DIR="..." line whose value is "$HOME/..." or an absolute path. Within the
// quotes a backslash takes the next character as it is; nothing but the leading $HOME is
// expanded, as the file's format has it.
std::string picturesDirInUserDirs(std::string_view fileText, std::string_view home);

// The folder $XDG_PICTURES_DIR names, else the one the user-dirs.dirs file names, else the
// home folder; each taken as it is written, and only an absolute path counts (null or
// empty: not given). "" when none names one.
std::string choosePicturesFolder(const char* xdgPicturesDir, std::string_view userDirsFile,
                                 const char* home);
// The user's pictures folder, from the environment and $XDG_CONFIG_HOME/user-dirs.dirs
// (~/.config/user-dirs.dirs): a file read, no program run. The home is $HOME, or the
// passwd entry's where HOME is unset or relative; with neither, the current folder.
// Always an absolute path.
std::string picturesFolder();

// Saves the picture into folder (made, with its parents, if missing) as
// cheque12-YYYY-MM-DD-HHMMSS.png, or with -2, -3 ... added where that name is taken,
// carrying the reference of the cheque on the screen. Returns the line telling the user
// where it went, or why it could not be saved.
std::string savePicture(const std::string& folder, const Framebuffer& pixels,
                        const Palette& palette, std::string_view reference, const std::tm& now);

// PrintScreen's saves, made one after another on a thread of their own, which starts
// with the first: a slow disk or home folder never holds up the window. Each save's line
// is told as it ends.
class PictureSaver {
  public:
    using Save = std::function<std::string(const Framebuffer&, const Palette&, std::string_view reference,
                                           const std::tm&)>;
    using Tell = std::function<void(const std::string& line)>;
    // By default: into picturesFolder(), each line on standard error.
    PictureSaver();
    PictureSaver(Save save, Tell tell);
    // Waits for the saves asked for: a picture asked for is saved.
    ~PictureSaver();
    PictureSaver(const PictureSaver&) = delete;
    PictureSaver& operator=(const PictureSaver&) = delete;

    // Takes a copy of the picture and returns at once.
    void save(const Framebuffer& pixels, const Palette& palette, std::string_view reference, const std::tm& now);

  private:
    struct Job {
        std::unique_ptr<Framebuffer> pixels;
        Palette palette;
        std::string reference;
        std::tm now;
    };
    void work();

    Save save_;
    Tell tell_;
    std::mutex mutex_;
    std::condition_variable wanted_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};
