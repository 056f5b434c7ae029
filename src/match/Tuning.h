#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

// The match-wide tuning constants, with their defaults: the one place they are set. The
// match-wide object holds them as its own fields (GameController derives from this).
struct MatchTuning {
    // Match set-up and arena.
    int enemyCout = 11;
    int maxLandscpe = 10;
    int useMapIndex = -1;
    float timeRate = 10.0f;
    float R = 0.5f;
    float showTimeGap = 0.3f;
    float timeStartToScaleMap = 30.0f;
    float mapMinScaleValue = 0.3f;
    float startDestroyScale = 0.7f;

    // Pages.
    float readyTime = 1.0f;
    float showPrePlayPageTime = 2.0f;
    float winPageStayTime = 2.5f;
    float delayTimeToShowGameOverPage = 1.5f;

    // Car physics.
    float fallDefine = -0.1f;
    float originalSpeed = 1.5f;
    float frizeTimeStatic = 0.3f;
    float hipCollisionDefine = 120.0f;
    float faceHitFactor = 2.0f;
    float hipHitFactor = 3.0f;
    float maxQualityFactor = 3.0f;
    float killStayTime = 1.5f;
    float chikenQuality = 1.0f;
    float oilAddSpeed = 1.5f;
    float oilAddSpeedTime = 8.0f;
    float moveFreeDoorTime = 3.0f;
    float cutSpeedFog = 0.7f;

    // Computer cars.
    float onceMoveMaxTime = 2.0f;
    float moveStayTimeChange = 3.0f;
    float searchStayTime = 2.0f;
    int AIFault = 5;
};

// One tuning constant by its name in the game (--set, --set list, a recording's header): its
// field and the values that keep a match finite and its memory bounded.
struct Tunable {
    std::string_view name;
    std::variant<float MatchTuning::*, int MatchTuning::*> field;
    double lowest;
    double highest;

    bool whole() const { return std::holds_alternative<int MatchTuning::*>(field); }
    double defaultValue() const { return get(MatchTuning{}); }
    double get(const MatchTuning& tuning) const;
    void set(MatchTuning& tuning, double value) const;
    // "enemyCout takes a whole number from 0 to 11".
    std::string rangeText() const;
};

// Every tunable, in the order of the fields above.
std::span<const Tunable> tunables();
const Tunable* findTunable(std::string_view name);

// A NAME=VALUE text read against the table. A value outside its range is cut to the range's
// nearest end (cut says so); one that is not a number of the field's kind is refused.
struct TuningSetting {
    const Tunable* tunable = nullptr;  // none: the text names no tunable
    double value = 0.0;
    bool refused = false;  // the value is no number of the field's kind
    bool cut = false;

    bool usable() const { return tunable && !refused; }
    // NAME=VALUE again, with every digit the value needs to come back the same.
    std::string text() const;
};
TuningSetting readTuning(std::string_view text);
