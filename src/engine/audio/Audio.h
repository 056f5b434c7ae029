#pragma once

#include <string>
#include <string_view>

namespace engine {

// Sound: SDL's audio device and a small mixer of our own, enough for a music loop and a few
// effects. The platform opens it with the window: headless runs and tests never open it, and
// every operation is then a silent no-op. The device itself opens when the first clip is played,
// so that a start that plays nothing neither opens it nor waits for it to drain as it closes.
// With no sound device the game falls back to SDL's null device, says so in one log line and
// runs silently.
class Audio {
public:
    Audio() = default;
    ~Audio() { close(); }
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Sound may be played from now on.
    void open() { open_ = true; }
    void close();
    bool isOpen() const { return open_; }

    // Plays a clip by resource path (a .wav file under an asset folder) on a channel of its own,
    // or -1 (after one error line per missing clip, or when all 32 channels play).
    int play(std::string_view clip, float volume, bool loop);
    void stop(int channel);
    // 0 to 1. Volume 0 keeps the clip playing, silently, so that it goes on where it is.
    void setVolume(int channel, float volume);
    bool isPlaying(int channel) const;

private:
    // The device, real or null, opened on first use; false when neither opens (tried once).
    bool device();

    bool open_ = false;
    bool deviceOpen_ = false;
    bool deviceFailed_ = false;
};

}  // namespace engine
