#pragma once
// Full screen from the start under X without SDL's wait. SDL makes a full-screen window by
// asking the window manager and then waiting up to 0.1 s, in sleeps of 10 ms, to see the
// answer, which without a window manager never comes. Marked full screen before it is
// first shown, as window managers read it (_NET_WM_STATE), a window at the display's
// bounds needs no answer: with a window manager it is shown full screen, without one it
// already covers the display.
#include <SDL2/SDL_video.h>

// Marks the hidden X window full screen for the window manager; false where the window
// is not an X window.
bool markX11Fullscreen(SDL_Window* window);
// Takes the mark off again (asking the window manager, for a window already shown).
void unmarkX11Fullscreen(SDL_Window* window);
