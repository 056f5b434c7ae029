/*
 * Ties one clip to the enabled life of a component: enabling may start it, an update passes on a
 * changed volume, and disabling stops it. The channel number kept from the last play() is the link
 * to the sound, and -1 stands for none.
 */
#include "engine/audio/AudioSource.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/audio/Audio.h"
#include "engine/core/SceneRuntime.h"

namespace engine {

// A source plays through the audio of the run its node lives in; off any scene it is silent.
void AudioSource::play() {
    // The old channel has to go first: channel_ holds one number, so a loop still playing would be
    // out of reach.
    stop();
    if (SceneRuntime* run = runtime()) channel_ = run->audio().play(clip, volume, loop);
    applied_ = volume;
}

void AudioSource::stop() {
    if (SceneRuntime* run = runtime()) run->audio().stop(channel_);
    channel_ = -1;
}

bool AudioSource::isPlaying() const {
    SceneRuntime* run = runtime();
    return run && run->audio().isPlaying(channel_);
}

void AudioSource::setVolume(float v) {
    volume = v;
    if (SceneRuntime* run = runtime()) run->audio().setVolume(channel_, volume);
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
