#pragma once
// PrintScreen: the picture, exactly as drawn (640 x 480, its 16-colour palette), saved as
// a PNG in the user's pictures folder under the date and time, never over another file.
#include "display/device.h"

#include <ctime>
#include <string>
#include <string_view>

// The folder `xdg-user-dir PICTURES` printed, else $XDG_PICTURES_DIR, else the home folder
// (null or empty: not given).
std::string choosePicturesFolder(std::string_view xdgUserDirOutput, const char* xdgPicturesDir,
                                 const char* home);
// The user's pictures folder, asked of xdg-user-dir and the environment.
std::string picturesFolder();

// Saves the picture into folder (made if missing) as cheque12-YYYY-MM-DD-HHMMSS.png, or
// with -2, -3 ... added where that name is taken, carrying the reference of the cheque on
// the screen. Returns the line telling the user where it went, or why it could not be
// saved.
std::string savePicture(const std::string& folder, const Framebuffer& pixels,
                        const Palette& palette, std::string_view reference, const std::tm& now);
