#pragma once
// The window system failing under the program: its window destroyed from outside (a
// window manager's kill, xkill, xdotool windowclose), the X server gone, or the Wayland
// compositor gone. Without a watch, Xlib's default handlers print a screenful and exit
// mid-call, and SDL reports a lost compositor as a plain quit, as if the window had been
// closed; with it the program says so in one line and ends with status 1.
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

// Before SDL's video starts: SDL gives back at its end the error handler it found, and an
// error still unread then (one of its own requests about a window already gone) must not
// end the program with Xlib's screenful.
void guardDisplayErrors();
// After SDL's video starts: takes over the window system's error reports.
void watchDisplay();
// After the window is made: asks for the window system's own events about it.
void watchWindow(SDL_Window* window);
// Looks at one of those events (SDL_SYSWMEVENT).
void noteWindowSystemEvent(const SDL_Event& event);
// True once the window or the connection is gone from under the program.
bool displayLost();
// displayLost(), said the first time in one line on stderr: the program then ends with
// status 1.
bool displayLostSaid();
