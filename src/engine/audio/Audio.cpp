#include "engine/audio/Audio.h"

#include <algorithm>
#include <array>
#include <cmath>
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
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr int kChannels = 32;
constexpr int kDeviceRate = 44100;
// Frames per callback: about 12 ms of sound. Closing a device waits two of them for the sound to
// drain; the null device has nothing to drain, so its buffers are short (3 ms).
constexpr int kDeviceFrames = 512;
constexpr int kNullDeviceFrames = 128;
constexpr int kFractionBits = 32;

// A clip as its file has it: 16-bit samples, one or two channels interleaved, at its own rate.
// Clips are not converted when they load: the mixer resamples them as it plays, on SDL's audio
// thread, so a long clip costs the main thread no more than reading its file.
struct Clip {
    std::vector<std::int16_t> samples;
    int channels = 1;
    int rate = kDeviceRate;
    std::uint64_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// A channel: the clip it plays (none when free), where it is, in clip frames with a fraction,
// and how far it moves per frame of the device.
struct Voice {
    std::shared_ptr<const Clip> clip;
    std::uint64_t position = 0;
    std::uint64_t step = 0;
    float volume = 1.0f;
    bool loop = false;
};

// Everything the audio thread reads is changed with the device locked.
struct Mixer {
    SDL_AudioDeviceID device = 0;
    int rate = kDeviceRate;
    std::array<Voice, kChannels> voices;
    std::vector<float> sum;  // of one callback, left and right
    std::map<std::string, std::shared_ptr<const Clip>, std::less<>> clips;
    std::set<std::string, std::less<>> missing;
};

Mixer& mixer() {
    static Mixer m;
    return m;
}

float sampleAt(const Clip& clip, std::uint64_t frame, int channel) {
    return static_cast<float>(
        clip.samples[frame * static_cast<std::uint64_t>(clip.channels) + static_cast<std::uint64_t>(channel)]);
}

// Adds `frames` frames of the voice to the sum, in straight lines between the clip's samples; a
// clip that ends frees its voice, a loop goes on from its start.
void addVoice(Voice& v, float* sum, int frames) {
    const Clip& clip = *v.clip;
    const std::uint64_t length = clip.frames();
    const std::uint64_t end = length << kFractionBits;
    const float gain = v.volume / 32768.0f;
    for (int i = 0; i < frames; ++i) {
        if (v.position >= end) {
            if (!v.loop || length == 0) {
                v.clip.reset();
                return;
            }
            v.position %= end;
        }
        const std::uint64_t at = v.position >> kFractionBits;
        const std::uint64_t next = at + 1 < length ? at + 1 : (v.loop ? 0 : at);
        const float t = static_cast<float>(v.position & ((std::uint64_t{1} << kFractionBits) - 1)) / 4294967296.0f;
        for (int c = 0; c < 2; ++c) {
            const int from = clip.channels == 1 ? 0 : c;
            const float a = sampleAt(clip, at, from), b = sampleAt(clip, next, from);
            sum[2 * i + c] += (a + (b - a) * t) * gain;
        }
        v.position += v.step;
    }
}

void SDLCALL mix(void* user, Uint8* stream, int bytes) {
    Mixer& m = *static_cast<Mixer*>(user);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    int left = bytes / static_cast<int>(2 * sizeof(std::int16_t));
    while (left > 0) {
        const int frames = std::min(left, static_cast<int>(m.sum.size() / 2));
        std::fill(m.sum.begin(), m.sum.begin() + 2 * frames, 0.0f);
        for (Voice& v : m.voices)
            if (v.clip) addVoice(v, m.sum.data(), frames);
        for (int i = 0; i < 2 * frames; ++i)
            out[i] = static_cast<std::int16_t>(
                std::lround(std::clamp(m.sum[static_cast<std::size_t>(i)], -1.0f, 1.0f) * 32767.0f));
        out += 2 * frames;
        left -= frames;
    }
}

bool openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    Mixer& m = mixer();
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    const char* driver = SDL_GetCurrentAudioDriver();
    want.samples = driver && std::strcmp(driver, "dummy") == 0 ? kNullDeviceFrames : kDeviceFrames;
    want.callback = mix;
    want.userdata = &m;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device really takes, on its own thread.
    m.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    m.rate = have.freq;
    m.sum.assign(2 * static_cast<std::size_t>(std::max<int>(have.samples, kNullDeviceFrames)), 0.0f);
    SDL_PauseAudioDevice(m.device, 0);
    return true;
}

// Without a sound card or a sound server, ALSA's library prints errors of its own before SDL
// gives up on it; such a machine goes straight to silence.
bool nothingToPlayOn() {
#if defined(__linux__) && !defined(__ANDROID__)
    namespace fs = std::filesystem;
    std::error_code ec;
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
std::shared_ptr<const Clip> loadClip(const std::filesystem::path& file, std::string& problem) {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &spec, &data, &bytes)) {
        problem = SDL_GetError();
        return nullptr;
    }
    auto clip = std::make_shared<Clip>();
    clip->channels = std::min<int>(spec.channels, 2);
    clip->rate = spec.freq;
    SDL_AudioCVT cvt;
    const int needed = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                                         static_cast<Uint8>(clip->channels), spec.freq);
    if (needed < 0) {
        problem = SDL_GetError();
        SDL_FreeWAV(data);
        return nullptr;
    }
    std::vector<Uint8> converted;
    if (needed > 0) {
        converted.resize(static_cast<std::size_t>(bytes) * static_cast<std::size_t>(cvt.len_mult));
        std::memcpy(converted.data(), data, bytes);
        cvt.buf = converted.data();
        cvt.len = static_cast<int>(bytes);
        SDL_ConvertAudio(&cvt);
        converted.resize(static_cast<std::size_t>(cvt.len_cvt));
    }
    const Uint8* samples = needed > 0 ? converted.data() : data;
    const std::size_t size = needed > 0 ? converted.size() : bytes;
    clip->samples.resize(size / sizeof(std::int16_t));
    std::memcpy(clip->samples.data(), samples, clip->samples.size() * sizeof(std::int16_t));
    SDL_FreeWAV(data);
    return clip;
}

// The clip by resource path, loaded on first use; null (after one error line) when missing.
std::shared_ptr<const Clip> clipFor(std::string_view path) {
    Mixer& m = mixer();
    if (auto it = m.clips.find(path); it != m.clips.end()) return it->second;
    if (m.missing.count(path)) return nullptr;
    const std::optional<std::filesystem::path> file =
        Engine::exists() ? Engine::current().assets().locate(path, ".wav") : std::nullopt;
    std::string problem;
    std::shared_ptr<const Clip> clip = file ? loadClip(*file, problem) : nullptr;
    if (!clip) {
        log::error(std::string(path) + (file ? ": not a playable sound (" + problem + ")" : ": sound clip not found"));
        m.missing.emplace(path);
        return nullptr;
    }
    m.clips.emplace(std::string(path), clip);
    return clip;
}

class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
    ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

}  // namespace

bool Audio::device() {
    if (deviceOpen_ || deviceFailed_ || !open_) return deviceOpen_;
    deviceFailed_ = true;
    const bool nothing = nothingToPlayOn();
    if (nothing || !openDevice()) {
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
    Mixer& m = mixer();
    SDL_CloseAudioDevice(m.device);
    m.device = 0;
    for (Voice& v : m.voices) v = Voice{};
    m.clips.clear();
    m.missing.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int Audio::play(std::string_view clip, float volume, bool loop) {
    if (clip.empty() || !device()) return -1;
    std::shared_ptr<const Clip> c = clipFor(clip);
    if (!c) return -1;
    Mixer& m = mixer();
    const std::uint64_t step =
        (static_cast<std::uint64_t>(c->rate) << kFractionBits) / static_cast<std::uint64_t>(m.rate);
    const DeviceLock lock(m.device);
    for (std::size_t i = 0; i < m.voices.size(); ++i) {
        if (m.voices[i].clip) continue;
        m.voices[i] = Voice{std::move(c), 0, step, std::clamp(volume, 0.0f, 1.0f), loop};
        return static_cast<int>(i);
    }
    return -1;
}

void Audio::stop(int channel) {
    if (!deviceOpen_ || channel < 0 || channel >= kChannels) return;
    Mixer& m = mixer();
    std::shared_ptr<const Clip> released;
    const DeviceLock lock(m.device);
    released.swap(m.voices[static_cast<std::size_t>(channel)].clip);
}

void Audio::setVolume(int channel, float volume) {
    if (!deviceOpen_ || channel < 0 || channel >= kChannels) return;
    Mixer& m = mixer();
    const DeviceLock lock(m.device);
    m.voices[static_cast<std::size_t>(channel)].volume = std::clamp(volume, 0.0f, 1.0f);
}

bool Audio::isPlaying(int channel) const {
    if (!deviceOpen_ || channel < 0 || channel >= kChannels) return false;
    Mixer& m = mixer();
    const DeviceLock lock(m.device);
    return m.voices[static_cast<std::size_t>(channel)].clip != nullptr;
}

}  // namespace engine
