#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {

// Plays a clip from its node: from the moment the node is enabled when playOnAwake is set, until
// it is disabled. Changing `volume` takes effect on the next frame tick (or at once through
// setVolume); at volume 0 the clip keeps playing silently.
class AudioSource : public Component {
public:
    std::string clip;  // resource path of a .wav file
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = true;

    void play();
    void stop();
    bool isPlaying() const;
    void setVolume(float v);

    void reflect(Fields& fields) override;
    void onEnable() override;
    void onUpdate(float dt) override;
    void onDisable() override;

private:
    int channel_ = -1;
    float applied_ = -1.0f;
};

}  // namespace engine
