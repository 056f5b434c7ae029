#pragma once

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Signal.h"
#include "engine/input/Gestures.h"

// Shows a new player how to steer: its children (a swipe picture and its words, and the keys on
// a desktop) show through the first match, from the start button on, until the player first
// steers. That first steer is kept in the settings store, so the hint never shows again.
class FirstHint : public engine::Component {
public:
    // The menu's panel: while it is shown there is no match to steer in.
    engine::WeakRef<engine::Node> menu;
    // Shown only where the player has a keyboard.
    engine::WeakRef<engine::Node> keys;

    FirstHint();

    void reflect(engine::Fields& fields) override;
    void onEnable() override;
    void onDisable() override;
    void onUpdate(float dt) override;

    // Whether the hint is showing now.
    bool showing() const { return showing_; }

private:
    bool wanted() const;
    void steered();
    void show(bool shown);

    engine::Signal<const engine::Gesture&>::Id swipeId_ = 0;
    bool showing_ = false;
};
