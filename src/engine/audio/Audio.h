#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Mixer;
struct SoundClip;

// Sound: SDL's audio device and a small mixer of our own (each engine has its own), enough for a
// music loop and the effects. The platform opens it with the window: headless runs and tests
// never open it, and every operation is then a silent no-op. The device itself opens when the
// first clip is played, so that a start that plays nothing neither opens it nor waits for it to
// drain as it closes. With no sound device the game falls back to SDL's null device, says so in
// one log line and runs silently.
//
// A recording (openRecording) plays into no device at all: it writes down every clip started,
// and the mix is made only when pull() asks for it, so that a test can hear a run frame by frame.
class Audio {
public:
    struct Started {
        std::string clip;
        float volume;
        bool effect;
        double time;  // seconds of sound mixed before it started
    };

    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Sound may be played from now on.
    void open() { open_ = true; }
    void openRecording();
    void close();
    bool isOpen() const { return open_; }

    // Plays a clip by resource path (a .wav file under an asset folder) on a channel of its own,
    // or -1 (after one error line per missing clip, or when all 32 channels play).
    int play(std::string_view clip, float volume, bool loop);
    // Plays a short effect once; see Mixer::playEffect for how many play at once. Nothing starts
    // while the effects are off.
    int playEffect(std::string_view clip, float volume);
    void stop(int channel);
    // 0 to 1. Volume 0 keeps the clip playing, silently, so that it goes on where it is.
    void setVolume(int channel, float volume);
    bool isPlaying(int channel) const;
    // Every effect's volume, 0 to 1: 0 turns them off, those playing included. Kept when the
    // sound closes and opens again.
    void setEffectsVolume(float volume);
    float effectsVolume() const { return effectsVolume_; }

    // A recording's clips so far, in the order they started.
    const std::vector<Started>& started() const { return started_; }
    // A recording's next `frames` frames of the mix, stereo.
    std::vector<std::int16_t> pull(int frames);
    int rate() const;

private:
    class DeviceLock;

    // The device, real or null, opened on first use; false when neither opens (tried once).
    bool device();
    bool openDevice();
    void record(std::string_view clip, float volume, bool effect);
    // The clip by resource path, loaded on first use; null (after one error line) when missing.
    std::shared_ptr<const SoundClip> clipFor(std::string_view path);

    std::unique_ptr<Mixer> mixer_;
    std::uint32_t device_ = 0;
    std::map<std::string, std::shared_ptr<const SoundClip>, std::less<>> clips_;
    std::set<std::string, std::less<>> missing_;
    std::vector<Started> started_;
    float effectsVolume_ = 1.0f;
    bool open_ = false;
    bool recording_ = false;
    bool deviceOpen_ = false;
    bool deviceFailed_ = false;
};

}  // namespace engine
