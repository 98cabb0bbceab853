#pragma once
// Under Wayland SDL2 has no window surface of its own: it would draw through OpenGL, on
// the CPU where there is no graphics card, with a thread per core. These are the window
// surface there instead: two shared-memory buffers (wl_shm) of the window's size,
// attached to SDL's own wl_surface, only the changed rectangles drawn and damaged. SDL
// keeps the window, its keys and its events; these use a queue of their own.
#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

class WaylandBuffers {
  public:
    WaylandBuffers() = default;
    ~WaylandBuffers();
    WaylandBuffers(const WaylandBuffers&) = delete;
    WaylandBuffers& operator=(const WaylandBuffers&) = delete;

    // After the window is made: false where it is not a Wayland window, the program was
    // built without Wayland, or the compositor offers no shared memory.
    bool open(SDL_Window* window);
    // Before the window goes.
    void close();
    bool isOpen() const { return open_; }
    // True when a buffer is free to draw into: the compositor gives each back once it has
    // what it needs of it.
    bool bufferFree();
    // A free buffer of this size holding what was last shown, as a surface to draw into;
    // null if none is free or none could be made. A new size is black all over.
    SDL_Surface* acquire(int width, int height);
    // Shows the acquired buffer, telling the compositor which parts changed.
    void show(const std::vector<SDL_Rect>& changed, bool whole);

  private:
    struct Buffer;
    void takeEvents();
    void dropBuffers();
    bool makeBuffers(int width, int height);

    bool open_ = false;
    struct State;
    State* state_ = nullptr;
};
