#include "device/audio2.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/settings/Settings.h"
#include "engine/widgets/Button.h"
#include "match/StoredKeys.h"

namespace {
constexpr std::string_view kMusicKey = storedKeys::kMusic.name;
constexpr int kOn = 0;
constexpr int kOff = 1;
}  // namespace

void audio2::musicBtn() {
    engine::Settings& settings = engine::Engine::current().settings();
    const int stored = settings.getInt(kMusicKey, kOn);
    if (stored != kOn && stored != kOff) return;
    const bool on = stored == kOff;
    // Not saved here: the store writes it by itself within a second and when the app goes to
    // the background.
    settings.setInt(kMusicKey, on ? kOn : kOff);
    show(on);
}

void audio2::music() {
    const int stored = engine::Engine::current().settings().getInt(kMusicKey, kOn);
    if (stored == kOn) show(true);
    else if (stored == kOff) show(false);
}

void audio2::show(bool on) {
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

void audio2::onStart() { music(); }

BUMPER_COMPONENT(audio2)
BUMPER_CLICK_OPERATION(audio2, musicBtn)
