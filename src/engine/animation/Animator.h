#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation/AnimationTrack.h"
#include "engine/core/Component.h"

namespace engine {

// A point of a clip at which a behaviour operation of the node is called (see AnimationEvents).
struct AnimationEvent {
    float time = 0.0f;  // seconds into the clip
    std::string function;
};

// A named state and its clip: key-frame tracks that pose nodes below the animator, and events.
// `extra` keeps every key of the state's data that the animator does not read.
struct AnimatorState {
    std::string name;
    float length = 1.0f;  // seconds at playback speed 1
    bool loop = false;
    // The state that follows when a clip that does not loop has ended; empty: hold its end.
    std::string next;
    std::vector<AnimationEvent> events;
    std::vector<AnimationTrack> tracks;
    nlohmann::json extra = nlohmann::json::object();
};

// A switch to `to` when `trigger` is set, from the state `from` or, when `from` is "any" or
// empty, from every state. A trigger waits until a transition uses it.
struct AnimatorTransition {
    std::string from;
    std::string to;
    std::string trigger;
};

// An animation controller: one current state, played from its start when asked, switched by
// triggers, advanced each frame tick by the frame time times `speed`, calling the events its
// clip passes and then posing its tracks' nodes at the clip's new time (also while frozen at
// speed 0, so the clip holds its pose). Re-enabling the node starts it over in its default state.
class Animator : public Component {
public:
    float speed = 1.0f;

    // Plays the state from a point of its clip (0 start, 1 end). There is one layer, 0.
    void play(std::string_view state, int layer = 0, float normalizedTime = 0.0f);
    void setTrigger(std::string_view trigger);
    void resetTrigger(std::string_view trigger);
    bool isTriggerSet(std::string_view trigger) const { return triggers_.count(std::string(trigger)) > 0; }

    const AnimatorState* currentState() const;
    std::string currentStateName() const;
    bool isPlaying(std::string_view state) const { return currentStateName() == state; }
    float stateTime() const { return time_; }
    float normalizedTime() const;

    const std::vector<AnimatorState>& states() const { return states_; }
    void addState(AnimatorState state);
    void addTransition(AnimatorTransition transition) { transitions_.push_back(std::move(transition)); }
    const AnimatorState* findState(std::string_view name) const;
    const std::string& defaultState() const { return defaultState_; }
    void setDefaultState(std::string name) { defaultState_ = std::move(name); }

    // One frame of playback: transitions, then time and events, then the pose.
    void advance(float dt);

    void reflect(Fields& fields) override;
    void onEnable() override;
    void onUpdate(float dt) override { advance(dt); }

private:
    void enter(int index, float time);
    bool takeTransition();
    void passEvents(float from, float to, bool includeFrom);
    void callEvent(const AnimatorState& state, const AnimationEvent& event);
    void applyPose();
    void playClip(float dt);
    int indexOf(std::string_view name) const;
    void summarise();
    void advanceTime(float step);

    // What a frame needs of a state, kept apart from the states' names, tracks and events so that
    // a clip with nothing to pose or call costs a few numbers in the animator itself.
    struct Summary {
        float length = 1.0f;
        bool loop = false;
        bool busy = false;     // has events or tracks that pose nodes
        bool colours = false;  // has colour tracks, which only the picture shows
        int next = -1;         // the state that follows, when it exists
    };

    // What each frame reads comes first, next to the engine's own fields of the component, so
    // that an animator with nothing to do costs a cache line or two.
    Summary playing_;  // of the current state
    int current_ = -1;
    float time_ = 0.0f;
    bool fresh_ = false;     // just entered: events at the clip's start are still due
    bool coloured_ = false;  // the current state's colour tracks have found their targets
    unsigned entries_ = 0;   // counts state entries, so an event that plays another state stops the old one
    std::set<std::string, std::less<>> triggers_;
    std::vector<AnimatorState> states_;
    std::vector<Summary> summaries_;
    std::vector<AnimatorTransition> transitions_;
    std::string defaultState_;
    std::set<std::string, std::less<>> reportedMissing_;  // events and track targets, each told once
};

}  // namespace engine
