#pragma once

// The game keeps its own names letter for letter, odd spellings included (enemyCout,
// getMainPayerCell, mySelfPalyer, UIMEssageType): templates, data and --set reach them by name.

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "match/Tuning.h"

class PlayerCell;

// The match-wide object: the tuning constants (its MatchTuning), match flags and clocks, the
// player's profile and the registry of the cars of the current match. Created on first use and kept for the whole run
// (it goes with the engine, after the scenes); nothing resets it, so each match overwrites the
// state it needs.
class GameController : public MatchTuning {
public:
    static GameController& instance();
    // Drops the object before the engine goes, so that the next instance() builds a fresh one
    // within the same run (tests only).
    static void resetInstanceForTests();

    // Match-wide state.
    bool isOver = true;
    bool AIStartMove = false;
    float gameStartTime = 0.0f;
    float gameLimitTime = 0.0f;
    bool startDestroy = false;
    int MVPPid = 0;

    // Player profile.
    int playerLevel = 1;
    std::string playerName;
    int mainPlayerSkin = 1;
    int isShake = 0;

    // The map of the current match and its base scale.
    int mapIndex = 0;
    float mapScale = 1.0f;

    // The car registry, in the order the cars were added. Entries refer to cars without owning
    // them; an entry whose car has been destroyed reads as empty and is skipped by the queries.
    std::vector<engine::WeakRef<PlayerCell>>& getAllCell() { return allCell; }
    void clearEnemyCell();
    void clearMyCell();
    void addPlayerCell(PlayerCell* cell);
    PlayerCell* getPlayerCellById(int id) const;
    int getAliveCount() const;
    PlayerCell* getMainPayerCell() const;
    PlayerCell* getNearestCell(const PlayerCell& cell) const;
    PlayerCell* getMaxQualityCell() const;

    std::vector<engine::WeakRef<PlayerCell>> allCell;

    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

private:
    GameController();
};
