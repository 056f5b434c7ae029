#include "engine/audio/AudioSource.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/audio/Audio.h"
#include "engine/run/Engine.h"

namespace engine {

void AudioSource::play() {
    stop();
    channel_ = Engine::current().audio().play(clip, volume, loop);
    applied_ = volume;
}

void AudioSource::stop() {
    Engine::current().audio().stop(channel_);
    channel_ = -1;
}

bool AudioSource::isPlaying() const { return Engine::current().audio().isPlaying(channel_); }

void AudioSource::setVolume(float v) {
    volume = v;
    Engine::current().audio().setVolume(channel_, volume);
    applied_ = volume;
}

void AudioSource::reflect(Fields& f) {
    f.field("clip", clip);
    f.field("volume", volume);
    f.field("loop", loop);
    f.field("playOnAwake", playOnAwake);
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onUpdate(float) {
    if (volume != applied_) setVolume(volume);
}

void AudioSource::onDisable() { stop(); }

}  // namespace engine

using engine::AudioSource;
BUMPER_COMPONENT(AudioSource)
