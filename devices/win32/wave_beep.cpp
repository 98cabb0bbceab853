/*
 * Plays one tone at a time through waveOut without blocking. beep() opens the output, queues the
 * tone and notes when it should be over; the caller comes back at releaseDue() and calls
 * releaseIfPlayed(), which closes it. A non-null output_ marks a beep in progress, and until
 * close() header_ and tone_ must stay as they are.
 */
#include "devices/win32/wave_beep.h"

#include "devices/beep/beep_tone.h"

#include <cstdio>

namespace {

constexpr int kSampleRate = 48000;
// Looked at again this often once the tone should have played.
constexpr auto kLookAgainAfter = std::chrono::milliseconds(50);

} // namespace

WaveBeeper::~WaveBeeper() {
    close();
}

bool WaveBeeper::beep() {
    if (unavailable_) return false;
    if (output_) return true; // a beep still sounding is enough; beeps never pile up
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kSampleRate * 2;
    MMRESULT opened = waveOutOpen(&output_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    if (opened != MMSYSERR_NOERROR) {
        output_ = nullptr;
        unavailable_ = true;
        if (verbose_) std::fprintf(stderr, "cheque12: no sound: waveOut error %u\n", unsigned(opened));
        return false;
    }
    // Made once and kept in the object, since the samples are still being read after beep() has
    // returned.
    if (tone_.empty()) tone_ = beepTone(kSampleRate);
    header_ = {};
    header_.lpData = reinterpret_cast<LPSTR>(tone_.data());
    header_.dwBufferLength = DWORD(tone_.size() * sizeof tone_[0]);
    if (waveOutPrepareHeader(output_, &header_, sizeof header_) != MMSYSERR_NOERROR ||
        waveOutWrite(output_, &header_, sizeof header_) != MMSYSERR_NOERROR) {
        close();
        return false;
    }
    releaseAt_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(kBeepSeconds));
    return true;
}

std::optional<WaveBeeper::Clock::time_point> WaveBeeper::releaseDue() const {
    if (!output_) return std::nullopt;
    return releaseAt_;
}

void WaveBeeper::releaseIfPlayed() {
    if (!output_ || Clock::now() < releaseAt_) return;
    // The clock only estimates the end: closing before the buffer is marked done would cut the
    // tone short, so the next look moves 50 ms on.
    if (!(header_.dwFlags & WHDR_DONE)) {
        releaseAt_ = Clock::now() + kLookAgainAfter;
        return;
    }
    close();
}

void WaveBeeper::close() {
    if (!output_) return;
    waveOutReset(output_); // stops a tone still playing and hands its buffer back
    // Works only after the reset: a header still queued cannot be unprepared, nor its output
    // closed.
    waveOutUnprepareHeader(output_, &header_, sizeof header_);
    waveOutClose(output_);
    output_ = nullptr;
}
