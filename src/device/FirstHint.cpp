/*
 * Each update works out afresh whether the hint is wanted and switches the node's children to
 * match, while a swipe subscription, held from enable to disable, waits for the player to steer. A
 * swipe during the hint stores 1 under the shown key and saves it, and from then on the stored
 * value keeps the hint hidden.
 */
#include "device/FirstHint.h"

#include "car/PlayerCell.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "match/GameController.h"
#include "match/StoredKeys.h"

namespace {
constexpr std::string_view kShownKey = storedKeys::kFirstHintShown.name;

bool alreadySteered() { return engine::Engine::current().settings().getInt(kShownKey, 0) == 1; }
}  // namespace

FirstHint::FirstHint() { tickOnlyWhenDrawing(kUpdate); }

void FirstHint::reflect(engine::Fields& f) {
    f.field("menu", menu);
    f.field("keys", keys);
}

void FirstHint::onEnable() {
    swipeId_ = engine::Engine::current().gestures().swipe.connect([this](const engine::Gesture&) { steered(); });
    show(false);
}

void FirstHint::onDisable() { engine::Engine::current().gestures().swipe.disconnect(swipeId_); }

void FirstHint::onUpdate(float /*dt*/) { show(wanted()); }

// From the start button to the end of the match, for a player who has never steered.
bool FirstHint::wanted() const {
    const engine::Node* panel = menu.get();
    if (!panel || panel->activeSelf() || alreadySteered()) return false;
    const GameController& game = GameController::instance();
    const PlayerCell* me = game.getMainPayerCell();
    // With isOver set but AIStartMove still false, the match does not count as ended.
    const bool ended = game.isOver && game.AIStartMove;
    return me && me->car.isAlive && !ended;
}

void FirstHint::steered() {
    // A swipe while the hint is hidden, as in the menu, must not use it up.
    if (!showing_) return;
    engine::Settings& settings = engine::Engine::current().settings();
    settings.setInt(kShownKey, 1);
    settings.save();
    show(false);
}

void FirstHint::show(bool shown) {
    showing_ = shown;
    for (engine::Node* child : node().children()) child->setActive(shown);
#if defined(__ANDROID__)
    // Has to follow the loop, which would switch the keys on again if they are a child.
    if (engine::Node* k = keys.get()) k->setActive(false);
#endif
}

BUMPER_COMPONENT(FirstHint)
