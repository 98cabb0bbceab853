#pragma once
// The headless device, keeping a copy of the screen every few passes while the chosen
// pattern is drawn: the frames of an animation of it growing. It can also note, for each
// pixel the pattern paints, the pass that painted it, so that a picture of the pattern
// half drawn can be told from one altered.
#include "cheque/screen_layout.h"
#include "devices/headless/headless_device.h"

#include <cstdint>
#include <vector>

class FrameRecorder : public HeadlessDevice {
  public:
    int pattern = 1;        // which pattern (1 = the first) to record
    int passesPerFrame = 1; // a frame every this many passes of the drawing; 0: none
    bool notePaintedPasses = false;
    std::vector<Framebuffer> frames;
    Palette palette{};
    // With notePaintedPasses: for each screen pixel, row by row, the pass of the chosen
    // pattern (the first is 1) that painted it, 0 where the pattern painted nothing; and
    // the passes the pattern had.
    std::vector<std::uint16_t> paintedInPass;
    int patternPasses = 0;

    void present(const Picture& picture) override {
        HeadlessDevice::present(picture);
        latest_ = &picture.pixels;
        latestPalette_ = &picture.palette;
        if (notePaintedPasses && drawingThePattern()) notePainted(picture);
    }
    void endOfPass() override {
        HeadlessDevice::endOfPass(); // passes come only while a pattern is drawn
        if (!drawingThePattern()) return;
        if (passesPerFrame > 0 && passesInPattern_ % passesPerFrame == 0) keepFrame();
        patternPasses = int(++passesInPattern_);
    }
    // The screen as last presented, as the next frame.
    void keepFrame() {
        if (!latest_) return;
        frames.push_back(*latest_);
        palette = *latestPalette_;
    }

  private:
    bool drawingThePattern() const { return beeps + 1 == pattern && chequesBegun >= pattern; }

    // Every pass is presented as it ends, and the pattern paints only the ground its cheque
    // face left, never a pixel twice: a red in the cheque area that was not there at the
    // last present was painted by this pass. Only the rows changed since are looked at.
    void notePainted(const Picture& picture) {
        if (paintedInPass.empty()) paintedInPass.assign(picture.pixels.size(), 0);
        for (int y = kChequeArea.top; y <= kChequeArea.bottom; ++y) {
            if (picture.rowVersions[y] <= versionNoted_) continue;
            for (int x = kChequeArea.left; x <= kChequeArea.right; ++x) {
                std::size_t i = std::size_t(y) * kScreenWidth + x;
                std::uint8_t a = picture.pixels[i];
                if (a >= colour::kFirstRed && a <= colour::kLastRed && paintedInPass[i] == 0)
                    paintedInPass[i] = std::uint16_t(passesInPattern_ + 1);
            }
        }
        versionNoted_ = picture.version;
    }

    const Framebuffer* latest_ = nullptr; // the Screen's own, valid while it lives
    const Palette* latestPalette_ = nullptr;
    long passesInPattern_ = 0;
    std::uint64_t versionNoted_ = 0;
};
