#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr int kChannels = 32;

std::map<std::string, Mix_Chunk*, std::less<>>& chunks() {
    static std::map<std::string, Mix_Chunk*, std::less<>> map;
    return map;
}

std::set<std::string, std::less<>>& missing() {
    static std::set<std::string, std::less<>> set;
    return set;
}

bool openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

// Without a sound card or a sound server, ALSA's library prints errors of its own before SDL
// gives up on it; such a machine goes straight to silence.
bool nothingToPlayOn() {
#if defined(__linux__) && !defined(__ANDROID__)
    namespace fs = std::filesystem;
    std::error_code ec;
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER") || fs::exists("/dev/snd", ec)) return false;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return !(runtime && (fs::exists(fs::path(runtime) / "pulse" / "native", ec) || fs::exists(fs::path(runtime) / "pipewire-0", ec)));
#else
    return false;
#endif
}

int toMixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

}  // namespace

Audio& Audio::get() {
    static Audio audio;
    return audio;
}

bool Audio::open() {
    if (open_) return true;
    const bool nothing = nothingToPlayOn();
    if (nothing || !openDevice()) {
        const std::string reason = nothing ? "no sound card or sound server" : SDL_GetError();
        // Over the environment too: SDL_AUDIODRIVER may be what named the missing device.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        const bool silent = openDevice();
        log::info("audio: no sound device (" + reason + "); the game runs silently");
        if (!silent) return false;
    }
    Mix_AllocateChannels(kChannels);
    open_ = true;
    return true;
}

void Audio::close() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [path, chunk] : chunks()) Mix_FreeChunk(chunk);
    chunks().clear();
    missing().clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

int Audio::play(std::string_view clip, float volume, bool loop) {
    if (!open_ || clip.empty() || missing().count(clip)) return -1;
    Mix_Chunk* chunk = nullptr;
    if (auto it = chunks().find(clip); it != chunks().end()) {
        chunk = it->second;
    } else {
        std::optional<std::filesystem::path> file;
        if (Engine::exists())
            for (const char* ext : {".wav", ".ogg"})
                if (!file) file = Engine::current().assets().locate(clip, ext);
        if (!file) {
            log::error(std::string(clip) + ": sound clip not found");
            missing().emplace(clip);
            return -1;
        }
        chunk = Mix_LoadWAV(file->string().c_str());
        if (!chunk) {
            log::error(std::string(clip) + ": not a playable sound (" + Mix_GetError() + ")");
            missing().emplace(clip);
            return -1;
        }
        chunks().emplace(std::string(clip), chunk);
    }
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel >= 0) Mix_Volume(channel, toMixVolume(volume));
    return channel;
}

void Audio::stop(int channel) {
    if (open_ && channel >= 0) Mix_HaltChannel(channel);
}

void Audio::setVolume(int channel, float volume) {
    if (open_ && channel >= 0) Mix_Volume(channel, toMixVolume(volume));
}

bool Audio::isPlaying(int channel) const { return open_ && channel >= 0 && Mix_Playing(channel) != 0; }

}  // namespace engine
