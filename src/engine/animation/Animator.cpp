/*
 * Plays one state at a time, posing the node and those below it and calling timed events on the
 * node's behaviours. Each advance takes at most one triggered transition, then either moves only
 * the time or runs playClip and applyPose, as the state's summary decides. States become current
 * through enter, which raises entries_; code that has called an event compares that counter to
 * learn whether the event switched the state. reflect builds the states and transitions, and
 * onEnable starts the default one.
 */
#include "engine/animation/Animator.h"

#include <algorithm>

#include "engine/animation/AnimationEvents.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneRuntime.h"

namespace engine {

namespace {

// A loop that passes its end more often than this in one frame is not worth replaying.
constexpr int kMaxWrapsPerFrame = 100;

// Begins with the keys reflect did not know, so they are written out again; the known keys are
// then set over them.
nlohmann::json stateToJson(const AnimatorState& s) {
    nlohmann::json j = s.extra;
    j["name"] = s.name;
    j["length"] = s.length;
    j["loop"] = s.loop;
    if (!s.next.empty()) j["next"] = s.next;
    nlohmann::json events = nlohmann::json::array();
    for (const AnimationEvent& e : s.events) events.push_back({{"time", e.time}, {"function", e.function}});
    j["events"] = events;
    nlohmann::json tracks = nlohmann::json::array();
    for (const AnimationTrack& t : s.tracks) tracks.push_back(t.toJson());
    j["tracks"] = tracks;
    return j;
}

}  // namespace

// passEvents walks the list in order, so sorting here makes events fire by time; those with equal
// times keep their listed order.
void Animator::addState(AnimatorState state) {
    std::stable_sort(state.events.begin(), state.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    states_.push_back(std::move(state));
    summarise();
}

// A new state may be the one another state names as its next.
void Animator::summarise() {
    // Recomputed for all states, not just the added one, because `next` is stored as an index and
    // may have been -1 until now.
    summaries_.resize(states_.size());
    for (std::size_t i = 0; i < states_.size(); ++i) {
        const AnimatorState& s = states_[i];
        auto colour = [](const AnimationTrack& t) {
            return t.property == AnimatedProperty::Color || t.property == AnimatedProperty::Alpha;
        };
        // Any track other than a colour or alpha track counts as a pose. With no tracks all_of is
        // true, so such a state is busy only if it has events.
        const bool poses = !std::all_of(s.tracks.begin(), s.tracks.end(), colour);
        const bool colours = std::any_of(s.tracks.begin(), s.tracks.end(), colour);
        summaries_[i] = {s.length, s.loop, poses || !s.events.empty(), colours, s.next.empty() ? -1 : indexOf(s.next)};
    }
    // playing_ is a copy of a summary, so it has to be refreshed along with the list.
    if (current_ >= 0 && static_cast<std::size_t>(current_) < summaries_.size())
        playing_ = summaries_[static_cast<std::size_t>(current_)];
}

int Animator::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

const AnimatorState* Animator::findState(std::string_view name) const {
    const int i = indexOf(name);
    return i < 0 ? nullptr : &states_[static_cast<std::size_t>(i)];
}

const AnimatorState* Animator::currentState() const {
    return current_ < 0 ? nullptr : &states_[static_cast<std::size_t>(current_)];
}

std::string Animator::currentStateName() const {
    const AnimatorState* s = currentState();
    return s ? s->name : std::string();
}

// The share of the current state played, from 0 to 1; it is 0 with no state or a length of zero,
// which avoids the division.
float Animator::normalizedTime() const {
    const AnimatorState* s = currentState();
    return s && s->length > 0.0f ? time_ / s->length : 0.0f;
}

// The layer is ignored. The start is a share of the length: 0.5 on a state of 2 s begins at 1 s.
// An unknown name is logged and leaves the current state playing.
void Animator::play(std::string_view state, int /*layer*/, float normalizedTime) {
    const int index = indexOf(state);
    if (index < 0) {
        log::error("Animator on node '" + node().name() + "': no state '" + std::string(state) + "'");
        return;
    }
    enter(index, std::clamp(normalizedTime, 0.0f, 1.0f) * states_[static_cast<std::size_t>(index)].length);
}

void Animator::setTrigger(std::string_view trigger) { triggers_.insert(std::string(trigger)); }

void Animator::resetTrigger(std::string_view trigger) {
    if (auto it = triggers_.find(trigger); it != triggers_.end()) triggers_.erase(it);
}

// `index` must be valid. fresh_ lets an event exactly at the start time fire on the next step, and
// clearing coloured_ makes applyPose look at the colour targets once more. entries_ grows even
// when the same state is entered again, so a restart is noticed where comparing current_ would
// miss it.
void Animator::enter(int index, float time) {
    current_ = index;
    playing_ = summaries_[static_cast<std::size_t>(index)];
    coloured_ = false;
    time_ = time;
    fresh_ = true;
    ++entries_;
}

// The first transition in the list that fits the state, has its trigger set and leads to a known
// state wins. Its trigger is used up; the others stay set and can fire on a later advance, until
// resetTrigger or onEnable removes them.
bool Animator::takeTransition() {
    if (triggers_.empty()) return false;
    const std::string current = currentStateName();
    for (const AnimatorTransition& t : transitions_) {
        if (!(t.from.empty() || t.from == "any" || t.from == current)) continue;
        auto trigger = triggers_.find(t.trigger);
        if (trigger == triggers_.end()) continue;
        const int target = indexOf(t.to);
        if (target < 0) continue;
        triggers_.erase(trigger);
        enter(target, 0.0f);
        return true;
    }
    return false;
}

void Animator::advance(float dt) {
    if (current_ < 0) return;
    takeTransition();
    // A state that only colours, with no picture drawn, needs its targets found once (so that
    // a track that colours nothing is told) and then only its time kept.
    if (!playing_.busy && (!playing_.colours || (coloured_ && !(runtime() && runtime()->isDrawing())))) {
        advanceTime(dt * speed);
        return;
    }
    // An event or the clip's end may enter another state in here; applyPose then poses that new
    // state at its start time within the same frame.
    playClip(dt * speed);
    applyPose();
}

// playClip for a clip with nothing to call or pose: only the time moves, and the next state follows.
void Animator::advanceTime(float step) {
    if (step <= 0.0f) return;
    fresh_ = false;
    // Keeps a state of zero length able to end: with a length of 0 the test `time_ < length` below
    // would be 0 < 0, and its next state would not be entered.
    const float length = std::max(playing_.length, 1e-6f);
    float to = time_ + step;
    if (playing_.loop) {
        // From 0.9 with a step of 0.3 and a length of 1, `to` goes from 1.2 to 0.2. If the cap
        // stops the loop early, the time is held at the length.
        for (int wraps = 0; to >= length && wraps < kMaxWrapsPerFrame; ++wraps) to -= length;
        time_ = std::min(to, length);
        return;
    }
    // True just for the step that crosses the end, so a state resting there does not enter its
    // next one again. One started at its very end does not move on either.
    const bool ended = to >= length && time_ < length;
    time_ = std::min(to, length);
    if (ended && playing_.next >= 0) enter(playing_.next, 0.0f);
}

// Moves the time by `step` and calls the events it passes. A zero or negative step does nothing
// and leaves fresh_ set, so an event at the start still waits for the first real step.
void Animator::playClip(float step) {
    if (step <= 0.0f) return;
    const unsigned entry = entries_;
    const std::size_t index = static_cast<std::size_t>(current_);
    const float length = std::max(states_[index].length, 1e-6f);
    float from = time_;
    float to = time_ + step;
    // Each span leaves out its start and includes its end, so an event right on a frame boundary
    // fires once. The start counts just after enter and after a wrap, or an event at 0 would be
    // missed.
    bool includeFrom = fresh_;
    fresh_ = false;

    if (states_[index].loop) {
        for (int wraps = 0; to >= length && wraps < kMaxWrapsPerFrame; ++wraps) {
            // With a length of 1, a time of 0.8 and a step of 0.5, this passes the events after
            // 0.8 up to 1, and the call below the loop those from 0 to 0.3.
            passEvents(from, length, includeFrom);
            if (entries_ != entry) return;
            from = 0.0f;
            to -= length;
            includeFrom = true;
        }
        to = std::min(to, length);
        passEvents(from, to, includeFrom);
        // If an event entered another state, time_ already belongs to that one and must not be
        // overwritten.
        if (entries_ == entry) time_ = to;
        return;
    }
    const bool ended = to >= length && from < length;
    to = std::min(to, length);
    passEvents(from, to, includeFrom);
    if (entries_ != entry) return;
    time_ = to;
    // The next state starts at 0; whatever the step had left beyond the end is dropped.
    if (ended && playing_.next >= 0) enter(playing_.next, 0.0f);
}

void Animator::applyPose() {
    if (current_ < 0) return;
    // Lets later advances of a colour-only state skip the pose while nothing is drawn.
    coloured_ = true;
    Node& owner = node();
    const AnimatorState& state = states_[static_cast<std::size_t>(current_)];
    for (const AnimationTrack& track : state.tracks) {
        Node* target = track.path.empty() ? &owner : owner.find(track.path);
        if (target && track.apply(*target, time_)) continue;
        const std::string problem =
            target ? "animates the colour of node '" + target->name() + "', which has no widget or mesh"
                   : "animates no node '" + track.path + "'";
        // The set holds each message once, so a track without a target is logged the first time
        // and not on every frame.
        if (reportedMissing_.insert("state " + state.name + ": " + problem).second)
            log::error("Animator on node '" + owner.name() + "': state '" + state.name + "' " + problem);
    }
}

void Animator::passEvents(float from, float to, bool includeFrom) {
    const unsigned entry = entries_;
    const std::size_t index = static_cast<std::size_t>(current_);
    for (std::size_t i = 0; i < states_[index].events.size(); ++i) {
        // A copy, because the behaviour called may change the state list that holds the original.
        const AnimationEvent event = states_[index].events[i];
        const bool after = includeFrom ? event.time >= from : event.time > from;
        if (!after || event.time > to) continue;
        callEvent(states_[index], event);
        // The event played another state: the rest of this clip is not reached.
        if (entries_ != entry) return;
    }
}

// Calls every live behaviour on the node that registered the event's function, not just the first.
void Animator::callEvent(const AnimatorState& state, const AnimationEvent& event) {
    // Copied before any call, as `state` may no longer be valid when the error line is built.
    const std::string stateName = state.name;
    bool received = false;
    // A called behaviour may destroy the node or add components, so each pass checks the node
    // again and reads the count anew.
    const WeakRef<Node> owner(&node());
    for (std::size_t i = 0;; ++i) {
        Node* n = owner.get();
        if (!n || i >= n->components().size()) break;
        Component& c = *n->components()[i];
        if (!c.isLive()) continue;
        if (const AnimationEvents::Call* call = AnimationEvents::find(typeid(c), event.function)) {
            received = true;
            (*call)(c);
        }
    }
    // A function nobody takes is logged once per Animator, whichever state names it. The node is
    // tested last because node() is needed for the message.
    if (received || !reportedMissing_.insert(event.function).second || !owner) return;
    log::error("Animator on node '" + node().name() + "': no behaviour takes the event '" + event.function +
               "' of state '" + stateName + "'");
}

void Animator::reflect(Fields& f) {
    f.field("speed", speed);
    f.field("defaultState", defaultState_);

    // The present lists go through the field as JSON and are then rebuilt from whatever the
    // variables hold afterwards.
    nlohmann::json states = nlohmann::json::array();
    for (const AnimatorState& s : states_) states.push_back(stateToJson(s));
    f.field("states", states);
    nlohmann::json transitions = nlohmann::json::array();
    for (const AnimatorTransition& t : transitions_)
        transitions.push_back({{"from", t.from}, {"to", t.to}, {"trigger", t.trigger}});
    f.field("transitions", transitions);

    auto bad = [this](const std::string& problem) {
        log::error("Animator on node '" + node().name() + "': " + problem);
    };
    states_.clear();
    summaries_.clear();
    transitions_.clear();
    if (!states.is_array()) bad("\"states\" must be a list");
    for (const auto& j : states.is_array() ? states : nlohmann::json::array()) {
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
            bad("a state has no name");
            continue;
        }
        AnimatorState s;
        s.name = j["name"].get<std::string>();
        // A known key with a wrong value is logged and its default stays; an unknown key is kept
        // in `extra` for stateToJson. A bad event or track is dropped by itself, without losing
        // the state.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (key == "name") continue;
            if (key == "length" && it->is_number() && it->get<float>() >= 0.0f) s.length = it->get<float>();
            else if (key == "loop" && it->is_boolean()) s.loop = it->get<bool>();
            else if (key == "next" && it->is_string()) s.next = it->get<std::string>();
            else if (key == "events" && it->is_array()) {
                for (const auto& e : *it) {
                    if (!e.is_object() || !e.contains("time") || !e["time"].is_number() || !e.contains("function") ||
                        !e["function"].is_string()) {
                        bad("an event of state '" + s.name + "' needs a time and a function");
                        continue;
                    }
                    s.events.push_back({e["time"].get<float>(), e["function"].get<std::string>()});
                }
            } else if (key == "tracks" && it->is_array()) {
                for (std::size_t i = 0; i < it->size(); ++i) {
                    std::string problem;
                    if (auto track = AnimationTrack::fromJson((*it)[i], problem)) s.tracks.push_back(std::move(*track));
                    else bad("track " + std::to_string(i + 1) + " of state '" + s.name + "' " + problem);
                }
            } else if (key == "length" || key == "loop" || key == "next" || key == "events" || key == "tracks") {
                bad("state '" + s.name + "' has a bad '" + key + "'");
            } else {
                s.extra[key] = *it;
            }
        }
        addState(std::move(s));
    }
    // Follows the states because each target is checked against them; a transition to an unknown
    // state is logged and left out.
    for (const auto& j : transitions.is_array() ? transitions : nlohmann::json::array()) {
        if (!j.is_object() || !j.value("to", nlohmann::json()).is_string() ||
            !j.value("trigger", nlohmann::json()).is_string()) {
            bad("a transition needs \"to\" and \"trigger\"");
            continue;
        }
        // Without a "from" the text stays empty, which takeTransition treats like "any".
        const bool hasFrom = j.contains("from") && j["from"].is_string();
        AnimatorTransition t{hasFrom ? j["from"].get<std::string>() : std::string(), j["to"].get<std::string>(),
                             j["trigger"].get<std::string>()};
        if (indexOf(t.to) < 0) {
            bad("a transition leads to no state '" + t.to + "'");
            continue;
        }
        transitions_.push_back(std::move(t));
    }
    // Checked once all states are in, since a state may name one listed after it. The state is
    // kept; with no known next it rests at its end, unless it loops.
    for (const AnimatorState& s : states_)
        if (!s.next.empty() && indexOf(s.next) < 0)
            bad("state '" + s.name + "' is followed by no state '" + s.next + "'");
    if (!defaultState_.empty() && indexOf(defaultState_) < 0) bad("no default state '" + defaultState_ + "'");
}

// Starts over each time: pending triggers are dropped and the default state, or the first one if
// no default is named, begins at 0. With no states or an unknown default there is no current
// state, and advance returns at once.
void Animator::onEnable() {
    triggers_.clear();
    const int index = defaultState_.empty() ? (states_.empty() ? -1 : 0) : indexOf(defaultState_);
    if (index >= 0) enter(index, 0.0f);
    else current_ = -1;
}

}  // namespace engine

using engine::Animator;
BUMPER_COMPONENT(Animator)
