#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "car/PlayerCell.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Gestures.h"
#include "engine/run/Engine.h"
#include "engine/settings/Settings.h"
#include "engine/widgets/Button.h"
#include "match/GameController.h"
#include "scene/Autopilot.h"
#include "scene/PreScene.h"
#include "support/MatchFixture.h"

namespace {

// What of a car a sound follows from, before and after a frame.
struct CarState {
    bool alive;
    float frize;
    int ice;
    int fog;
    float door;
    float oil;
    float quality;
    int kills;
};

CarState stateOf(const PlayerCell& c) {
    return {c.car.isAlive,          c.getFrizeTime(),  c.iceCount,    c.fogCount,
            c.getLastUseDoorTime(), c.oilSpeedAddTime, c.car.quality, c.car.killCount};
}

// The match scene with the sound opened as a recording: each frame the test pulls the frame's
// share of the mix, as the device's thread would, so the recording's times are the game's.
class MatchSounds : public MatchFixture {
protected:
    static constexpr int kFramesOfSound = 882;  // 0.02 s at 44.1 kHz

    // A run that sounds has a picture too, and the win's fanfare comes with its confetti, which is
    // made only for a picture.
    MatchSounds() {
        engine().setDrawing(true);
        audio().openRecording();
    }
    ~MatchSounds() override { audio().close(); }

    engine::Audio& audio() { return engine().audio(); }
    void step() {
        frames(1);
        audio().pull(kFramesOfSound);
    }
    // A frame as the headless run makes it, with the autopilot's input.
    void autopilotStep() {
        pilot.tick();
        engine::Engine::current().gestures().tick();
        step();
    }
    // The effects started from the recording's entry `from` on, by clip.
    std::map<std::string, int> effectsFrom(std::size_t from) const {
        std::map<std::string, int> out;
        const auto& started = engine::Engine::current().audio().started();
        for (std::size_t i = from; i < started.size(); ++i)
            if (started[i].effect) out[started[i].clip] += 1;
        return out;
    }
    std::vector<std::string> effectNamesFrom(std::size_t from) const {
        std::vector<std::string> out;
        const auto& started = engine::Engine::current().audio().started();
        for (std::size_t i = from; i < started.size(); ++i)
            if (started[i].effect) out.push_back(started[i].clip);
        return out;
    }
    std::map<const PlayerCell*, CarState> carStates() {
        std::map<const PlayerCell*, CarState> out;
        for (PlayerCell* c : cars()) out.emplace(c, stateOf(*c));
        return out;
    }

    Autopilot pilot;
};

// What a frame's changes of the cars should have sounded like.
struct Expected {
    std::map<std::string, int> counts;
    bool hit = false;           // a car was thrown back
    bool mayHaveHit = false;    // a car is frozen as by a hit within the frame
    bool chickensKnown = true;  // a kill in the same frame hides how much weight chickens gave
};

Expected expectedFrom(const std::map<const PlayerCell*, CarState>& before,
                      const std::map<const PlayerCell*, CarState>& after) {
    const float chicken = GameController::instance().chikenQuality;
    Expected e;
    for (const char* clip : {"audio/splash", "audio/ice", "audio/fog", "audio/door", "audio/oil", "audio/chicken"})
        e.counts[clip] = 0;
    for (const auto& [car, now] : after) {
        // A car made within the frame starts as a new car does.
        const CarState fresh{true, 0.0f, 0, 0, 0.0f, 0.0f, now.quality, now.kills};
        auto was = before.find(car);
        const CarState& b = was == before.end() ? fresh : was->second;
        e.counts["audio/splash"] += b.alive && !now.alive;
        e.counts["audio/ice"] += b.ice == 0 && now.ice > 0;
        e.counts["audio/fog"] += b.fog == 0 && now.fog > 0;
        e.counts["audio/door"] += now.door > b.door;
        e.counts["audio/oil"] += now.oil > b.oil;
        e.hit = e.hit || now.frize > b.frize;
        e.mayHaveHit = e.mayHaveHit || now.frize > GameController::instance().frizeTimeStatic - 1.5f * 0.02f;
        if (now.kills != b.kills) e.chickensKnown = false;
        else e.counts["audio/chicken"] += static_cast<int>(std::lround((now.quality - b.quality) / chicken));
    }
    return e;
}

// Two matches played by the autopilot, through the menu's and the result page's buttons: every
// event of the cars sounds in the frame it happens in, once per car, the countdown ticks three
// times and goes, and each match ends with the win or the loss.
TEST_F(MatchSounds, EachEventOfASeededMatchPlaysItsEffectInItsFrame) {
    GameController& game = GameController::instance();
    game.playerName = "Tom";
    enterMatchScene();
    std::map<std::string, int> total;
    int matchesStarted = 0, wins = 0, losses = 0;
    bool wasOver = game.isOver;
    for (int frame = 0; frame < 400 * 50 && wins + losses < 2; ++frame) {
        const std::size_t from = audio().started().size();
        const std::map<const PlayerCell*, CarState> before = carStates();
        autopilotStep();
        const std::map<std::string, int> played = effectsFrom(from);
        for (const auto& [clip, n] : played) total[clip] += n;
        if (wasOver && !game.isOver) ++matchesStarted;
        if (!wasOver && game.isOver) (me() && me()->car.isAlive ? wins : losses) += 1;
        wasOver = game.isOver;

        SCOPED_TRACE("frame " + std::to_string(frame));
        const Expected expected = expectedFrom(before, carStates());
        for (const char* clip : {"audio/splash", "audio/ice", "audio/fog", "audio/door", "audio/oil"}) {
            auto it = played.find(clip);
            EXPECT_EQ(it == played.end() ? 0 : it->second, expected.counts.at(clip)) << clip;
        }
        if (expected.chickensKnown) {
            EXPECT_EQ(played.count("audio/chicken") ? played.at("audio/chicken") : 0,
                      expected.counts.at("audio/chicken"));
        }
        if (expected.hit) {
            EXPECT_TRUE(played.count("audio/bump")) << "a hit sounds";
        }
        if (!expected.mayHaveHit) {
            EXPECT_FALSE(played.count("audio/bump")) << "no bump without a hit";
        }
        if (HasFailure()) break;
    }
    ASSERT_EQ(wins + losses, 2) << "two matches within 400 s";
    EXPECT_EQ(matchesStarted, 2);
    EXPECT_EQ(total["audio/tick"], 3 * matchesStarted);
    EXPECT_EQ(total["audio/go"], matchesStarted);
    EXPECT_EQ(total["audio/win"], wins);
    EXPECT_EQ(total["audio/lose"], losses);
    EXPECT_GE(total["audio/click"], 3) << "start, continue, start";
    EXPECT_GE(total["audio/splash"], 1);
    EXPECT_GE(total["audio/bump"], 1);
}

// The countdown: the start button's click, three ticks a third of a second apart while "ready"
// shows, and the go as the go picture comes, after the ready time.
TEST_F(MatchSounds, TheCountdownTicksThreeTimesAndGoesWithItsPicture) {
    enterMatchScene();
    const std::size_t from = audio().started().size();
    pressStart();
    for (int i = 0; i < 150; ++i) step();
    std::vector<engine::Audio::Started> countdown;
    const auto& started = audio().started();
    for (std::size_t i = from; i < started.size(); ++i)
        if (started[i].clip == "audio/click" || started[i].clip == "audio/tick" || started[i].clip == "audio/go")
            countdown.push_back(started[i]);
    ASSERT_EQ(countdown.size(), 5u);
    const char* order[] = {"audio/click", "audio/tick", "audio/tick", "audio/tick", "audio/go"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(countdown[i].clip, order[i]);
    const double first = countdown[1].time;
    EXPECT_NEAR(countdown[2].time - first, 0.33, 0.03);
    EXPECT_NEAR(countdown[3].time - first, 0.66, 0.03);
    EXPECT_NEAR(countdown[4].time - first, GameController::instance().readyTime, 0.03);
}

// The one sound switch: stored off, neither the music nor any effect is heard, and a click on it
// brings both back.
TEST_F(MatchSounds, TheSoundSwitchTurnsTheMusicAndTheEffectsOffAndOnTogether) {
    engine().settings().setInt("music", 1);
    enterMatchScene();
    engine::Node* musicNode = canvas().find("musicBtn/music");
    ASSERT_NE(musicNode, nullptr);
    auto* music = musicNode->getComponent<engine::AudioSource>();
    EXPECT_EQ(music->volume, 0.0f);
    EXPECT_EQ(audio().effectsVolume(), 0.0f);

    std::size_t from = audio().started().size();
    pre().LeftBtn->click();
    step();
    EXPECT_TRUE(effectNamesFrom(from).empty());

    canvas().findChild("musicBtn")->getComponent<engine::Button>()->click();
    step();
    EXPECT_EQ(music->volume, 1.0f);
    EXPECT_EQ(audio().effectsVolume(), 1.0f);
    from = audio().started().size();
    pre().LeftBtn->click();
    step();
    EXPECT_EQ(effectNamesFrom(from), std::vector<std::string>{"audio/click"});
}

// One match of a seed, played by the autopilot with the sound opened as a recording or not at
// all; what it ends with, car by car.
class SeededMatch : public MatchSounds {
public:
    explicit SeededMatch(bool sound) {
        if (!sound) audio().close();
    }
    void TestBody() override {}
    std::size_t soundsStarted() { return audio().started().size(); }

    std::string play() {
        GameController& game = GameController::instance();
        enterMatchScene();
        bool started = false;
        int frame = 0;
        for (; frame < 300 * 50 && !(started && game.isOver); ++frame) {
            autopilotStep();
            started = started || !game.isOver;
        }
        std::string out = "frames " + std::to_string(frame);
        for (PlayerCell* c : cars()) {
            const glm::vec3 p = c->node().position();
            out += " | " + std::to_string(c->car.pid) + (c->car.isAlive ? " in " : " out ") +
                   std::to_string(c->car.killCount) + " " + std::to_string(c->car.quality) + " " +
                   std::to_string(std::lround(p.x * 1000)) + "," + std::to_string(std::lround(p.z * 1000));
        }
        return out;
    }
};

TEST(MatchSoundsOfASeed, PlayingTheSoundsChangesNothingTheSeedPlays) {
    std::string silent, heard;
    {
        SeededMatch run(false);
        silent = run.play();
    }
    {
        SeededMatch run(true);
        heard = run.play();
        EXPECT_GT(run.soundsStarted(), 0u);
    }
    EXPECT_EQ(heard, silent);
}

}  // namespace
