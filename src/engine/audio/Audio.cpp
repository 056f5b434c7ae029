/*
 * Plays sound clips through a Mixer that is driven in one of two ways. Normally an SDL device,
 * opened by the first sound that needs it, calls mix on SDL's own thread, while the game's calls
 * change the mixer under a DeviceLock. In recording mode there is no device: pull mixes on the
 * caller's thread and each started sound is noted with its time. Clips are loaded once and cached,
 * failures included, until close.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <SDL.h>

#include "engine/assets/Assets.h"
#include "engine/audio/private/Mixer.h"
#include "engine/core/Log.h"
#include "engine/run/Engine.h"

namespace engine {

namespace {

// The rate asked of the device and the one each new mixer starts with.
constexpr int kDeviceRate = 44100;
// Frames per callback: about 12 ms of sound. Closing a device waits two of them for the sound to
// drain; the null device has nothing to drain, so its buffers are short (3 ms).
constexpr int kDeviceFrames = 512;
constexpr int kNullDeviceFrames = 128;

// SDL calls this with the device lock held, which is why DeviceLock keeps it out. A frame is a
// left and a right 16-bit sample, four bytes, so 2048 bytes are 512 frames.
void SDLCALL mix(void* user, Uint8* stream, int bytes) {
    static_cast<Mixer*>(user)->mix(reinterpret_cast<std::int16_t*>(stream),
                                   bytes / static_cast<int>(2 * sizeof(std::int16_t)));
}

// Without a sound card or a sound server, ALSA's library prints errors of its own before SDL
// gives up on it; such a machine goes straight to silence.
bool nothingToPlayOn() {
#if defined(__linux__) && !defined(__ANDROID__)
    namespace fs = std::filesystem;
    std::error_code ec;
    // A driver or server named in the environment, or a sound device directory, is reason enough
    // to let SDL try. With `ec` a failed lookup counts as absent instead of throwing.
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER") || fs::exists("/dev/snd", ec)) return false;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return !(runtime && (fs::exists(fs::path(runtime) / "pulse" / "native", ec) ||
                         fs::exists(fs::path(runtime) / "pipewire-0", ec)));
#else
    return false;
#endif
}

// A WAV file as 16-bit samples in its own channels (two at most) and rate; null, with SDL's
// reason in `problem`, when it is not one.
std::shared_ptr<const SoundClip> loadClip(const std::filesystem::path& file, std::string& problem) {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &spec, &data, &bytes)) {
        problem = SDL_GetError();
        return nullptr;
    }
    auto clip = std::make_shared<SoundClip>();
    clip->channels = std::min<int>(spec.channels, 2);
    clip->rate = spec.freq;
    SDL_AudioCVT cvt;
    // The same rate goes in and out, so SDL changes only sample format and channels, and the clip
    // keeps its own rate. The result is negative on failure and 0 when the data already fits.
    const int needed = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                                         static_cast<Uint8>(clip->channels), spec.freq);
    if (needed < 0) {
        problem = SDL_GetError();
        SDL_FreeWAV(data);
        return nullptr;
    }
    std::vector<Uint8> converted;
    if (needed > 0) {
        // SDL converts in place, so the buffer must hold the largest step, len times len_mult;
        // len_cvt is the size at the end. 1000 bytes of 8-bit mono come out as 2000.
        converted.resize(static_cast<std::size_t>(bytes) * static_cast<std::size_t>(cvt.len_mult));
        std::memcpy(converted.data(), data, bytes);
        cvt.buf = converted.data();
        cvt.len = static_cast<int>(bytes);
        SDL_ConvertAudio(&cvt);
        converted.resize(static_cast<std::size_t>(cvt.len_cvt));
    }
    const Uint8* samples = needed > 0 ? converted.data() : data;
    const std::size_t size = needed > 0 ? converted.size() : bytes;
    // Rounds down, so an odd last byte is dropped; the copy below takes its length from the
    // rounded count.
    clip->samples.resize(size / sizeof(std::int16_t));
    std::memcpy(clip->samples.data(), samples, clip->samples.size() * sizeof(std::int16_t));
    SDL_FreeWAV(data);
    return clip;
}

}  // namespace

// Keeps the callback out of the mixer for the length of a scope. Device 0 means none is open, as
// in recording mode, and then there is nothing to lock.
class Audio::DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) {
        if (device_ != 0) SDL_LockAudioDevice(device_);
    }
    ~DeviceLock() {
        if (device_ != 0) SDL_UnlockAudioDevice(device_);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

// The mixer exists before any device does, so rate and setEffectsVolume work from the start.
Audio::Audio() : mixer_(std::make_unique<Mixer>(kDeviceRate)) {}

Audio::~Audio() { close(); }

void Audio::openRecording() {
    // Ends a running device first: its callback holds a raw pointer to the mixer replaced below.
    close();
    open_ = recording_ = true;
    // Makes device() answer true without touching SDL, while device_ stays 0.
    deviceOpen_ = true;
    started_.clear();
    mixer_ = std::make_unique<Mixer>(kDeviceRate);
    mixer_->setEffectsVolume(effectsVolume_);
}

bool Audio::openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    const char* driver = SDL_GetCurrentAudioDriver();
    // The driver's name is known only once the subsystem is up.
    want.samples = driver && std::strcmp(driver, "dummy") == 0 ? kNullDeviceFrames : kDeviceFrames;
    want.callback = mix;
    // The mixer must not be replaced while this device is open.
    want.userdata = mixer_.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device really takes, on its own thread.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        // Undoes the init above, so that a second try can start with another driver.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // A device opens paused, so the rate is set before the first callback can run.
    mixer_->setRate(have.freq);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

bool Audio::device() {
    if (deviceOpen_ || deviceFailed_ || !open_) return deviceOpen_;
    // Assumed until proven otherwise: after a failure later sounds return at once instead of
    // trying again, until close resets it.
    deviceFailed_ = true;
    const bool nothing = nothingToPlayOn();
    if (nothing || !openDevice()) {
        // SDL's reason is copied before the second openDevice can overwrite it.
        const std::string reason = nothing ? "no sound card or sound server" : SDL_GetError();
        // Over the environment too: SDL_AUDIODRIVER may be what named the missing device.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        const bool silent = openDevice();
        log::info("audio: no sound device (" + reason + "); the game runs silently");
        if (!silent) return false;
    }
    deviceFailed_ = false;
    deviceOpen_ = true;
    return true;
}

void Audio::close() {
    open_ = false;
    deviceFailed_ = false;
    if (!deviceOpen_) return;
    deviceOpen_ = false;
    if (!recording_) {
        // No callback runs after this, so the mixer can be emptied below without a lock. started_
        // is left alone and stays readable after a recording is closed.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    recording_ = false;
    mixer_->stopAll();
    clips_.clear();
    missing_.clear();
}

int Audio::play(std::string_view clip, float volume, bool loop) {
    if (clip.empty() || !device()) return -1;
    // Loaded before the lock is taken, so that reading a file does not hold up the callback.
    std::shared_ptr<const SoundClip> c = clipFor(clip);
    if (!c) return -1;
    const DeviceLock lock(device_);
    const int channel = mixer_->play(std::move(c), volume, loop);
    if (channel >= 0) record(clip, volume, false);
    return channel;
}

int Audio::playEffect(std::string_view clip, float volume) {
    // Muted effects stop here, before they could open a device, load a clip or be recorded.
    if (clip.empty() || effectsVolume_ <= 0.0f || !device()) return -1;
    std::shared_ptr<const SoundClip> c = clipFor(clip);
    if (!c) return -1;
    const DeviceLock lock(device_);
    const int channel = mixer_->playEffect(std::move(c), volume);
    if (channel >= 0) record(clip, volume, true);
    return channel;
}

void Audio::stop(int channel) {
    if (!deviceOpen_) return;
    const DeviceLock lock(device_);
    mixer_->stop(channel);
}

void Audio::setVolume(int channel, float volume) {
    if (!deviceOpen_) return;
    const DeviceLock lock(device_);
    mixer_->setVolume(channel, volume);
}

bool Audio::isPlaying(int channel) const {
    if (!deviceOpen_) return false;
    const DeviceLock lock(device_);
    return mixer_->isPlaying(channel);
}

void Audio::setEffectsVolume(float volume) {
    // Remembered here as well, because openRecording makes a new mixer and has to pass the value
    // on.
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
    const DeviceLock lock(device_);
    mixer_->setEffectsVolume(effectsVolume_);
}

std::vector<std::int16_t> Audio::pull(int frames) {
    // Left and right alternate, so 512 frames give 1024 samples. Outside recording they stay zero,
    // as the mixer then belongs to the device's callback.
    std::vector<std::int16_t> out(2 * static_cast<std::size_t>(std::max(frames, 0)));
    if (recording_) mixer_->mix(out.data(), frames);
    return out;
}

int Audio::rate() const { return mixer_->rate(); }

void Audio::record(std::string_view clip, float volume, bool effect) {
    if (!recording_) return;
    // Time is counted in mixed frames, so it moves only with pull: 22050 frames at 44100 are 0.5
    // seconds.
    const double time = static_cast<double>(mixer_->framesMixed()) / static_cast<double>(mixer_->rate());
    started_.push_back({std::string(clip), std::clamp(volume, 0.0f, 1.0f), effect, time});
}

std::shared_ptr<const SoundClip> Audio::clipFor(std::string_view path) {
    if (auto it = clips_.find(path); it != clips_.end()) return it->second;
    // A clip that failed before is neither searched for nor logged again until close.
    if (missing_.count(path)) return nullptr;
    // Without an engine there is nowhere to look, and the clip counts as not found.
    const std::optional<std::filesystem::path> file =
        Engine::exists() ? Engine::current().assets().locate(path, ".wav") : std::nullopt;
    std::string problem;
    std::shared_ptr<const SoundClip> clip = file ? loadClip(*file, problem) : nullptr;
    if (!clip) {
        log::error(std::string(path) + (file ? ": not a playable sound (" + problem + ")" : ": sound clip not found"));
        missing_.emplace(path);
        return nullptr;
    }
    clips_.emplace(std::string(path), clip);
    return clip;
}

}  // namespace engine
