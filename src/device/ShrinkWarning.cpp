/*
 * Each late update compares the match clock with the start of the shrinking, and from that shows
 * the notice and blinks the edge ring. The ring takes its outline from the island's ground once
 * per island, with fittedTo_ remembering which one, while its scale is copied again on each lit
 * frame.
 */
#include "device/ShrinkWarning.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/render/MeshRenderer.h"
#include "match/GameController.h"

namespace {
constexpr float kPulsePeriod = 0.5f;

void show(const engine::WeakRef<engine::Node>& ref, bool shown) {
    if (engine::Node* n = ref.get(); n && n->activeSelf() != shown) n->setActive(shown);
}
}  // namespace

ShrinkWarning::ShrinkWarning() { tickOnlyWhenDrawing(kLateUpdate); }

void ShrinkWarning::reflect(engine::Fields& f) {
    f.field("notice", notice);
    f.field("edge", edge);
    f.field("mapLayer", mapLayer);
}

bool ShrinkWarning::warning() {
    const GameController& game = GameController::instance();
    const float t = game.gameLimitTime, start = game.timeStartToScaleMap;
    // The end is exclusive: with a start at 10, this holds from 7 up to just before 11.
    return !game.isOver && t >= start - kWarnBefore && t < start + kWarnInto;
}

void ShrinkWarning::onLateUpdate(float /*dt*/) {
    const bool warn = warning();
    show(notice, warn);
    engine::Node* map = currentMap();
    if (warn && map && fittedTo_.get() != map) fitEdge(*map);
    const float t = GameController::instance().gameLimitTime;
    // Lit for the first 0.3 s of each 0.5 s: at 7.2 the remainder is 0.2 and the ring shows, at
    // 7.4 it is 0.4 and the ring hides.
    const bool lit = warn && map && std::fmod(t, kPulsePeriod) < 0.6f * kPulsePeriod;
    show(edge, lit);
    if (engine::Node* e = edge.get(); lit && e) e->setLocalScale(map->lossyScale());
}

// The island: the child of the map layer that has a ground.
engine::Node* ShrinkWarning::currentMap() const {
    const engine::Node* layer = mapLayer.get();
    if (!layer) return nullptr;
    for (engine::Node* child : layer->children())
        if (!child->isDestroying() && child->findChild("ground")) return child;
    return nullptr;
}

void ShrinkWarning::fitEdge(engine::Node& map) {
    // Set before the checks below, so an island without an outline is not tried again on each
    // frame.
    fittedTo_ = &map;
    const auto* ground = map.findChild("ground")->getComponent<engine::MeshRenderer>();
    engine::Node* e = edge.get();
    auto* ring = e ? e->getComponent<engine::MeshRenderer>() : nullptr;
    if (!ground || !ring || !ground->meshParams.contains("outline")) return;
    ring->meshParams["outline"] = ground->meshParams["outline"];
}

BUMPER_COMPONENT(ShrinkWarning)
