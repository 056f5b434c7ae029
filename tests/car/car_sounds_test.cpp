#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "car/CarSounds.h"
#include "engine/assets/Assets.h"
#include "engine/audio/Audio.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "support/CarFixture.h"
#include "support/CaseNames.h"

namespace {

// Cars on the test island with the sound opened as a recording.
class CarSoundsTest : public CarFixture {
protected:
    CarSoundsTest() { audio().openRecording(); }
    ~CarSoundsTest() override { audio().close(); }

    engine::Audio& audio() { return engine().audio(); }
    // The volumes the clip was started at, from the recording's entry `from` on.
    std::vector<float> volumesOf(const std::string& clip, std::size_t from = 0) {
        std::vector<float> out;
        const auto& started = audio().started();
        for (std::size_t i = from; i < started.size(); ++i)
            if (started[i].clip == clip) out.push_back(started[i].volume);
        return out;
    }
    // The loudest bump of the first hit between the two cars (each car plays its own).
    float firstBump(PlayerCell& s, PlayerCell& o) {
        for (int i = 0; i < 200 && s.getFrizeTime() <= 0.0f && o.getFrizeTime() <= 0.0f; ++i) frames(1);
        const std::vector<float> bumps = volumesOf("audio/bump");
        return bumps.empty() ? 0.0f : *std::max_element(bumps.begin(), bumps.end());
    }
};

struct BumpCase {
    const char* name;
    float qualityS, qualityO;
    bool fromBehind;  // S drives into O's back while O stands
    int mine;         // the pid of the player's car: S is 1, O is 2, 0 for neither
};

TEST_F(CarSoundsTest, AHarderHitSoundsLouderAndComputerCarsSofter) {
    auto play = [this](const BumpCase& c) {
        PlayerCell& s = spawnCar({-2.0f, 0.0f, 0.0f}, 0.0f, 1, c.mine == 1);
        PlayerCell& o =
            spawnCar({c.fromBehind ? 0.0f : 2.0f, 0.0f, 0.0f}, c.fromBehind ? 0.0f : 180.0f, 2, c.mine == 2);
        s.car.quality = c.qualityS;
        o.car.quality = c.qualityO;
        startMatch();
        if (c.fromBehind) o.car.isStart = false;
        const float loudness = firstBump(s, o);
        engine().destroy(s.node());
        engine().destroy(o.node());
        GameController::instance().allCell.clear();
        frames(2);
        audio().openRecording();
        return loudness;
    };
    const BumpCase equal{"equal head-on", 1, 1, false, 1};
    const BumpCase heavy{"a heavier rival", 1, 3, false, 1};
    const BumpCase behind{"the player's car hit from behind", 1, 1, true, 2};
    const BumpCase bots{"two computer cars", 1, 1, false, 0};
    struct Result {
        BumpCase c;
        float loudness;
    };
    std::vector<Result> results;
    for (const BumpCase& c : {equal, heavy, behind, bots}) {
        SCOPED_TRACE(c.name);
        results.push_back({c, play(c)});
        EXPECT_GT(results.back().loudness, 0.0f) << "no bump";
    }
    EXPECT_GT(results[1].loudness, results[0].loudness) << "a heavier rival throws harder";
    EXPECT_GT(results[2].loudness, results[0].loudness) << "a hit from behind throws harder";
    EXPECT_LT(results[2].loudness, 1.0f + 1e-6f);
    const CarSounds* sounds = spawnCar({0.0f, 0.0f, 4.0f}, 0.0f, 3).node().getComponent<CarSounds>();
    ASSERT_NE(sounds, nullptr);
    EXPECT_NEAR(results[3].loudness, results[0].loudness * sounds->othersVolume / sounds->volume, 1e-5f);
}

struct PickupCase {
    const char* name;
    const char* zone;
    const char* clip;
};

class Pickups : public CarSoundsTest, public testing::WithParamInterface<PickupCase> {};

// The player's car sounds at its full volume, a computer car at the softer one; a zone sounds as
// the car comes in, not while it stays.
TEST_P(Pickups, ACarGettingItSoundsOnceAtItsVolume) {
    const PickupCase& c = GetParam();
    PlayerCell& me = spawnCar({-6.0f, 0.0f, 0.0f}, 0.0f, 1, true);
    PlayerCell& bot = spawnCar({6.0f, 0.0f, 0.0f}, 180.0f, 2);
    const CarSounds* sounds = me.node().getComponent<CarSounds>();
    ASSERT_NE(sounds, nullptr);
    for (PlayerCell* car : {&me, &bot}) {
        engine::Node* zone = engine().assets().instantiate(c.zone, &land());
        ASSERT_NE(zone, nullptr);
        zone->setLocalPosition({0.0f, 0.0f, car == &me ? -3.0f : 3.0f});
        frames(1);
        const std::size_t from = audio().started().size();
        car->node().setLocalPosition(zone->localPosition());
        frames(3);
        EXPECT_EQ(volumesOf(c.clip, from), std::vector<float>{car == &me ? sounds->volume : sounds->othersVolume});
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, Pickups,
                         testing::Values(PickupCase{"ice", "art/Prefabs/IceZone", "audio/ice"},
                                         PickupCase{"fog", "art/Prefabs/FogZone", "audio/fog"},
                                         PickupCase{"chicken", "art/Prefabs/chikenwitheffect", "audio/chicken"},
                                         PickupCase{"oil", "art/Prefabs/oilbucketwitheffect", "audio/oil"}),
                         NameOfCase());

}  // namespace
