#include "scene/Autopilot.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <nlohmann/json.hpp>

#include "car/PlayerCell.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/input/InputRecording.h"
#include "engine/physics/Collider.h"
#include "engine/render/RenderWorld.h"
#include "engine/run/Engine.h"
#include "engine/sceneloading/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/UiInput.h"
#include "match/GameController.h"

namespace {

constexpr const char* kStartButton = "startBtn";
constexpr const char* kContinueButton = "goonBtn";
// A tap that did not take (the button was covered, or still opening) is tried again this late.
constexpr double kRetapSeconds = 0.5;
constexpr double kLookSeconds = 0.1;
// The mouse's finger: a tap reaches the gesture service too, as a click in the window does.
constexpr int kTapFinger = 0;
constexpr float kTwoPi = 6.2831853f;

using Kind = engine::InputEvent::Kind;

glm::vec2 ground(glm::vec3 p) { return {p.x, p.z}; }

// Through the feed even while it holds the player's own input back, so that the window can show
// the autopilot playing; the feed records it like any other input.
void send(Kind kind, glm::vec2 at) {
    engine::InputEvent e;
    e.kind = kind;
    e.finger = kTapFinger;
    e.position = at;
    engine::Engine::current().input().apply(e);
}

bool playing(const PlayerCell* me) {
    const GameController& game = GameController::instance();
    return me && me->car.isAlive && me->car.isStart && !game.isOver;
}

// The island, its edge collider and the player's car are children of this root of the match scene.
const engine::Node* mapLayer() {
    engine::Scene* scene = engine::Engine::current().scenes().activeScene();
    return scene ? scene->findRoot("MapAndPlayerLayer") : nullptr;
}

// The edge wall of the island: a ring wall on the edge layer, on this node or its child "edge".
engine::Node* edgeWall(engine::Node& node, int edgeLayer) {
    for (engine::Node* n : {&node, node.findChild("edge")}) {
        if (!n || n->layer() != edgeLayer) continue;
        const auto* wall = n->getComponent<engine::MeshCollider>();
        if (wall && wall->mesh() == "ringWall") return n;
    }
    return nullptr;
}

// The outline the wall stands on, in the wall's own space; empty when its data has none.
std::vector<glm::vec2> wallOutline(const engine::Node& wall) {
    std::vector<glm::vec2> out;
    const nlohmann::json& points =
        wall.getComponent<engine::MeshCollider>()->meshParams().value("outline", nlohmann::json::array());
    for (const nlohmann::json& xz : points) {
        if (!xz.is_array() || xz.size() != 2 || !xz[0].is_number() || !xz[1].is_number()) return {};
        out.emplace_back(xz[0].get<float>(), xz[1].get<float>());
    }
    return out;
}

// Plain arithmetic in the inner loops: the sanitizer build runs vector maths as calls.
float cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

bool segmentsCross(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    const float abx = b.x - a.x, aby = b.y - a.y, cdx = d.x - c.x, cdy = d.y - c.y;
    const float d1 = cross(abx, aby, c.x - a.x, c.y - a.y), d2 = cross(abx, aby, d.x - a.x, d.y - a.y);
    if ((d1 > 0.0f) == (d2 > 0.0f)) return false;
    const float d3 = cross(cdx, cdy, a.x - c.x, a.y - c.y), d4 = cross(cdx, cdy, b.x - c.x, b.y - c.y);
    return (d3 > 0.0f) != (d4 > 0.0f);
}

bool crossesEdge(glm::vec2 from, glm::vec2 to, const std::vector<Autopilot::Surroundings::Segment>& edge) {
    for (const auto& e : edge)
        if (segmentsCross(from, to, e.a, e.b)) return true;
    return false;
}

float distanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const float abx = b.x - a.x, aby = b.y - a.y, apx = p.x - a.x, apy = p.y - a.y;
    const float t = std::clamp((apx * abx + apy * aby) / std::max(abx * abx + aby * aby, 1e-8f), 0.0f, 1.0f);
    return std::hypot(apx - t * abx, apy - t * aby);
}

// The same distance squared, for a bound with slack, where hypot's care is wasted.
float squaredDistanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const float abx = b.x - a.x, aby = b.y - a.y, apx = p.x - a.x, apy = p.y - a.y;
    const float t = std::clamp((apx * abx + apy * aby) / std::max(abx * abx + aby * aby, 1e-8f), 0.0f, 1.0f);
    const float dx = apx - t * abx, dy = apy - t * aby;
    return dx * dx + dy * dy;
}

}  // namespace

void Autopilot::tick() {
    const PlayerCell* me = GameController::instance().getMainPayerCell();
    if (tapping_) {
        lift();
    } else if (playing(me)) {
        drive(*me);
    } else {
        hold(glm::vec2(0.0f));
        pressButtons();
    }
}

std::optional<glm::vec2> Autopilot::buttonOnScreen(std::string_view nodeName) {
    const glm::vec2 screen = engine::Engine::current().ui().screenSize();
    for (const engine::Canvas* canvas : engine::canvasesInOrder(engine::Engine::current().renderWorld()))
        for (const engine::LaidOutNode& laid : engine::layoutCanvas(*canvas, screen)) {
            if (laid.node->name() != nodeName || !laid.node->activeInHierarchy()) continue;
            const engine::Button* button = laid.node->getComponent<engine::Button>();
            if (button && button->isLive() && button->interactable) return laid.rect.center();
        }
    return std::nullopt;
}

// A tap spans two frames, down then up, like a finger's. Buttons are looked for only now and
// then: laying the canvases out is the dearest thing the autopilot does.
void Autopilot::pressButtons() {
    const double now = engine::Engine::current().time();
    if (now < nextTap_) return;
    std::optional<glm::vec2> at = buttonOnScreen(kContinueButton);
    if (!at) at = buttonOnScreen(kStartButton);
    if (!at) {
        nextTap_ = now + kLookSeconds;
        return;
    }
    send(Kind::PointerDown, *at);
    send(Kind::TouchDown, *at);
    tapping_ = at;
    nextTap_ = now + kRetapSeconds;
}

void Autopilot::lift() {
    send(Kind::PointerUp, *tapping_);
    send(Kind::TouchUp, *tapping_);
    tapping_.reset();
}

void Autopilot::drive(const PlayerCell& me) {
    const double now = engine::Engine::current().time();
    if (now < nextDecision_ && held_ != glm::vec2(0.0f)) return;
    nextDecision_ = now + policy_.decisionSeconds;
    hold(chooseDirection(me));
}

// On the screen, x runs along the ground's x and y along its z (see headingOf).
void Autopilot::hold(glm::vec2 direction) {
    if (direction == held_) return;
    held_ = direction;
    send(Kind::Steer, direction);
}

glm::vec2 Autopilot::chooseDirection(const PlayerCell& me) {
    const Scoring scoring = scoringOf(me, look(me));
    if (ring_.size() != static_cast<std::size_t>(std::max(policy_.headings, 0))) {
        ring_.clear();
        for (int k = 0; k < policy_.headings; ++k) {
            const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(policy_.headings);
            ring_.emplace_back(std::cos(a), std::sin(a));
        }
    }
    glm::vec2 best{0.0f};
    float bestScore = -1e30f;
    for (const glm::vec2 d : ring_) {
        const float s = score(d, scoring);
        if (s > bestScore) {
            bestScore = s;
            best = d;
        }
    }
    return best;
}

Autopilot::Surroundings Autopilot::look(const PlayerCell& me) {
    Surroundings out;
    const glm::vec2 p = ground(me.node().position());
    const int edgeLayer = engine::Layers::nameToLayer("cc");
    if (const engine::Node* layer = mapLayer())
        for (std::size_t i = 0; i < layer->childCount(); ++i) {
            engine::Node* child = &layer->child(i);
            if (child->isDestroying()) continue;
            if (out.edge.empty())
                if (engine::Node* wall = edgeWall(*child, edgeLayer)) out.edge = edgeNear(*wall, p, lookLength(me));
            if (const engine::Node* items = child->findChild("ItemLayer"))
                for (std::size_t k = 0; k < items->childCount(); ++k) {
                    const engine::Node* item = &items->child(k);
                    if (item->isDestroying() || !item->activeInHierarchy()) continue;
                    if (item->compareTag("chiken"))
                        out.goals.push_back({ground(item->position()), policy_.chickenGain});
                    else if (item->compareTag("oilbucket"))
                        out.goals.push_back({ground(item->position()), policy_.oilGain});
                }
            if (const engine::Node* land = child->findChild("LandLayer"))
                for (std::size_t k = 0; k < land->childCount(); ++k) {
                    const engine::Node* thing = &land->child(k);
                    if (thing->isDestroying() || !thing->activeInHierarchy()) continue;
                    const auto* body = thing->getComponent<engine::CapsuleCollider>();
                    if (body && body->isLive() && !body->isTrigger())
                        out.obstacles.push_back({ground(thing->position()), body->radius() * thing->lossyScale().x});
                }
        }
    const float mine = me.car.quality;
    for (const auto& ref : GameController::instance().allCell) {
        const PlayerCell* rival = ref.get();
        if (!rival || rival == &me || !rival->car.isAlive || !rival->node().activeInHierarchy()) continue;
        const glm::vec2 at = ground(rival->node().position());
        out.rivals.push_back(at);
        if (rival->car.quality <= mine * policy_.preyRatio) out.goals.push_back({at, policy_.preyGain});
    }
    return out;
}

// The outline is read once per island; where it is now (the island shrinks by scaling) is worked
// out each decision, and only the part the longest look-ahead can reach is kept.
std::vector<Autopilot::Surroundings::Segment> Autopilot::edgeNear(engine::Node& wall, glm::vec2 p, float reach) {
    if (outlineOf_.get() != &wall) {
        outlineOf_ = engine::WeakRef<engine::Node>(&wall);
        outline_ = wallOutline(wall);
        outlineAt_.reset();
    }
    // The island stands still but while it shrinks: the outline is placed again only then.
    const glm::mat4 m = wall.localToWorld();
    if (outlineAt_ != m) {
        outlineAt_ = m;
        placedOutline_.clear();
        for (const glm::vec2 xz : outline_)
            placedOutline_.emplace_back(m[0][0] * xz.x + m[2][0] * xz.y + m[3][0],
                                        m[0][2] * xz.x + m[2][2] * xz.y + m[3][2]);
    }
    const std::vector<glm::vec2>& world = placedOutline_;
    std::vector<Surroundings::Segment> near;
    for (std::size_t i = 0, n = world.size(); i < n; ++i) {
        const glm::vec2 a = world[i], b = world[(i + 1) % n];
        const bool outOfBox = std::min(a.x, b.x) > p.x + reach || std::max(a.x, b.x) < p.x - reach ||
                              std::min(a.y, b.y) > p.y + reach || std::max(a.y, b.y) < p.y - reach;
        if (!outOfBox && distanceToSegment(p, a, b) <= reach) near.push_back({a, b});
    }
    return near;
}

float Autopilot::lookLength(const PlayerCell& me) const {
    const engine::SphereCollider* sphere = me.sphereCollider();
    const float reach = (sphere ? sphere->radius() : 0.0f) * me.node().localScale().x;
    const float speed = GameController::instance().originalSpeed * me.addSpeed * me.fogSpeed;
    return speed * std::max(policy_.farSeconds, policy_.obstacleSeconds) + reach;
}

// What every heading of one decision shares, worked out once: the car, and the pull of each
// goal and rival as a direction and its weight.
Autopilot::Scoring Autopilot::scoringOf(const PlayerCell& me, Surroundings around) const {
    const GameController& game = GameController::instance();
    Scoring out;
    out.p = ground(me.node().position());
    const engine::SphereCollider* sphere = me.sphereCollider();
    out.reach = (sphere ? sphere->radius() : 0.0f) * me.node().localScale().x;
    out.speed = game.originalSpeed * me.addSpeed * me.fogSpeed;
    for (const Surroundings::Goal& g : around.goals) {
        const glm::vec2 to = g.position - out.p;
        const float distance = glm::length(to);
        if (distance < 1e-4f) continue;
        out.goals.push_back({to / distance, g.gain, 1.0f + 0.5f * distance});
    }
    // Turning the back on a close car costs as much as facing it gains.
    for (const glm::vec2 rival : around.rivals) {
        const glm::vec2 to = rival - out.p;
        const float distance = glm::length(to);
        if (distance < 1e-4f || distance > policy_.faceRange) continue;
        out.rivals.push_back({to / distance, policy_.faceGain, 1.0f + distance});
    }
    const float fromMiddle = glm::length(out.p);
    if (fromMiddle > 1e-4f) {
        out.towardsMiddle = -out.p / fromMiddle;
        out.middleShare = std::min(1.0f, fromMiddle / policy_.middleRange);
    }
    if (held_ != glm::vec2(0.0f)) out.held = glm::normalize(held_);
    // What no heading's line can reach is left out here rather than tested 24 times over. The
    // slack is far above rounding, so that a heading scores as it would against everything.
    constexpr float kSlack = 0.25f;
    const auto looks = lookAheads();
    std::array<float, looks.size()> squaredLength{};
    for (std::size_t k = 0; k < squaredLength.size(); ++k) {
        const float length = out.speed * looks[k].seconds + out.reach + kSlack;
        squaredLength[k] = length * length;
    }
    for (const Surroundings::Segment& e : around.edge) {
        const float squared = squaredDistanceToSegment(out.p, e.a, e.b);
        for (std::size_t k = 0; k < out.edge.size(); ++k)
            if (squared <= squaredLength[k]) out.edge[k].push_back(e);
    }
    const float obstacleLength = out.speed * policy_.obstacleSeconds + out.reach;
    for (const Surroundings::Circle& c : around.obstacles) {
        const glm::vec2 to = c.centre - out.p;
        const float bound = obstacleLength + c.radius + out.reach + kSlack;
        if (to.x * to.x + to.y * to.y <= bound * bound) out.obstacles.push_back(c);
    }
    return out;
}

std::array<Autopilot::LookAhead, 3> Autopilot::lookAheads() const {
    return {{{policy_.nearSeconds, policy_.nearEdgeCost},
             {policy_.midSeconds, policy_.midEdgeCost},
             {policy_.farSeconds, policy_.farEdgeCost}}};
}

float Autopilot::score(glm::vec2 d, const Scoring& at) const {
    const glm::vec2 p = at.p;
    const float reach = at.reach, speed = at.speed;
    float s = 0.0f;
    const auto looks = lookAheads();
    for (std::size_t k = 0; k < looks.size(); ++k)
        if (crossesEdge(p, p + d * (speed * looks[k].seconds + reach), at.edge[k])) s -= looks[k].edgeCost;
    const glm::vec2 end = p + d * (speed * policy_.obstacleSeconds + reach);
    for (const Surroundings::Circle& c : at.obstacles)
        if (distanceToSegment(c.centre, p, end) < c.radius + reach) s -= policy_.obstacleCost;

    for (const Scoring::Pull& g : at.goals) s += g.gain * std::max(0.0f, glm::dot(d, g.direction)) / g.over;
    for (const Scoring::Pull& r : at.rivals) s += r.gain * glm::dot(d, r.direction) / r.over;
    if (at.towardsMiddle) s += policy_.middleGain * glm::dot(d, *at.towardsMiddle) * at.middleShare;
    if (at.held) s += policy_.keepGain * glm::dot(d, *at.held);
    return s;
}
