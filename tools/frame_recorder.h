#pragma once
// The headless device, keeping a copy of the screen every few passes while the chosen
// pattern is drawn: the frames of an animation of it growing.
#include "devices/headless/headless_device.h"

#include <vector>

class FrameRecorder : public HeadlessDevice {
  public:
    int pattern = 1;        // which pattern (1 = the first) to record
    int passesPerFrame = 1; // a frame every this many passes of the drawing
    std::vector<Framebuffer> frames;
    Palette palette{};

    void present(const Picture& picture) override {
        HeadlessDevice::present(picture);
        latest_ = &picture.pixels;
        latestPalette_ = &picture.palette;
    }
    void endOfPass() override {
        HeadlessDevice::endOfPass(); // passes come only while a pattern is drawn
        if (beeps + 1 == pattern && passesInPattern_++ % passesPerFrame == 0) keepFrame();
    }
    // The screen as last presented, as the next frame.
    void keepFrame() {
        if (!latest_) return;
        frames.push_back(*latest_);
        palette = *latestPalette_;
    }

  private:
    const Framebuffer* latest_ = nullptr; // the Screen's own, valid while it lives
    const Palette* latestPalette_ = nullptr;
    long passesInPattern_ = 0;
};
