#include "device/audio2.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "engine/widgets/Button.h"
#include "match/StoredKeys.h"

namespace {
constexpr int kOn = 0;
constexpr int kOff = 1;
}  // namespace

void audio2::musicBtn() {
    const bool on = readStored(storedKeys::kMusic) == kOff;
    // Not saved here: the store saves that key with each write (StoredKeys.h).
    engine::Engine::current().settings().setInt(storedKeys::kMusic.name, on ? kOn : kOff);
    show(on);
}

void audio2::music() { show(readStored(storedKeys::kMusic) == kOn); }

// The one sound switch: the effects go off and on with the music.
void audio2::show(bool on) {
    engine::Engine::current().audio().setEffectsVolume(on ? 1.0f : 0.0f);
    if (auto* source = node().getComponent<engine::AudioSource>()) source->setVolume(on ? 1.0f : 0.0f);
    else engine::log::error("audio2 on node '" + node().name() + "': no AudioSource to play the music");
    engine::Image* face = node().parent() ? node().parent()->getComponent<engine::Image>() : nullptr;
    const engine::Image* picture = (on ? OpenImg : CloseImg).get();
    if (face && picture) face->sprite = picture->sprite;
}

void audio2::reflect(engine::Fields& f) {
    f.field("CloseImg", CloseImg);
    f.field("OpenImg", OpenImg);
}

void audio2::onStart() {
    // The click writes the choice without a save; the store saves it with the write.
    saveChoicesAtOnce(engine::Engine::current().settings());
    music();
}

BUMPER_COMPONENT(audio2)
BUMPER_CLICK_OPERATION(audio2, musicBtn)
