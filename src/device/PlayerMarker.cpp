/*
 * Each late update reads the player's cell afresh from the GameController, settles whether its car
 * still counts as in the game, and from that switches the two nodes and moves this component's own
 * node onto the car.
 */
#include "device/PlayerMarker.h"

#include "car/PlayerCell.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "match/GameController.h"

namespace {
// Just over the ground, so that the ring is not lost in the island's top.
constexpr float kLift = 0.03f;

void show(const engine::WeakRef<engine::Node>& ref, bool shown) {
    if (engine::Node* n = ref.get(); n && n->activeSelf() != shown) n->setActive(shown);
}
}  // namespace

PlayerMarker::PlayerMarker() { tickOnlyWhenDrawing(kLateUpdate); }

void PlayerMarker::reflect(engine::Fields& f) {
    f.field("ring", ring);
    f.field("iceNote", iceNote);
}

void PlayerMarker::onLateUpdate(float /*dt*/) {
    GameController& game = GameController::instance();
    const PlayerCell* me = game.getMainPayerCell();
    const engine::Node* car = me ? &me->node() : nullptr;
    // The null test comes first because `me` is read further along the chain. A car below
    // fallDefine counts as out even while isAlive still holds.
    const bool inGame = car && !car->isDestroying() && car->activeInHierarchy() && me->car.isAlive &&
                        car->position().y >= game.fallDefine;
    show(ring, inGame);
    show(iceNote, inGame && me->iceCount > 0);
    if (!inGame) return;
    const glm::vec3 p = car->position();
    node().setPosition({p.x, p.y + kLift, p.z});
    node().setLocalScale(car->lossyScale());
}

BUMPER_COMPONENT(PlayerMarker)
