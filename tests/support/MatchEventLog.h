#pragma once

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "match/GameEvent.h"
#include "ui/UIPage.h"

// The match scene's page as the cars see it: it writes down every event they send. Put it on
// the root "Canvas" of a scene named "PreScene".
class MatchEventLog : public UIPage {
public:
    std::vector<GameEvent> events;
    std::function<void(const GameEvent&)> onEvent;

    std::string GetPageName() const override { return "PreScene"; }
    void Refresh(const std::any& obj) override {
        const auto* e = std::any_cast<GameEvent>(&obj);
        if (!e) return;
        events.push_back(*e);
        if (onEvent) onEvent(*e);
    }
    int count(GameEventType type) const {
        int n = 0;
        for (const GameEvent& e : events) n += e.eventType == type;
        return n;
    }
};
