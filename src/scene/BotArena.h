#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/widgets/Text.h"

class PlayerCell;

// A match without the player: computer cars let loose on an island until at most one is left,
// then, after a pause, a new round. For watching the bots in the window and for long headless
// runs (`bumper --headless --scene BotArena --frames N`), which log the end of every round.
class BotArena : public engine::Component {
public:
    int cars = 12;
    float spawnRadius = 5.5f;
    float roundPause = 3.0f;                 // seconds between the round's last fall and the next round
    engine::WeakRef<engine::Node> carLayer;  // parent of the cars; the arena's own node when unset
    engine::WeakRef<engine::Text> status;    // optional: what the round is at

    int round() const { return round_; }
    int carsInPlay() const;

    void reflect(engine::Fields& fields) override;
    void onStart() override;
    void onUpdate(float dt) override;
    void onDestroy() override;

private:
    void startRound();
    void endRound();
    void clearCars();
    void showStatus(int inPlay);

    std::vector<engine::WeakRef<PlayerCell>> cells_;
    int round_ = 0;
    int shownInPlay_ = -1;
    float pauseLeft_ = -1.0f;  // counting down between rounds
};
