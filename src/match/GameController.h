#pragma once

// The game keeps its own names letter for letter, odd spellings included (enemyCout,
// getMainPayerCell, mySelfPalyer, UIMEssageType): templates, data and --set reach them by name.

#include <string>
#include <vector>

#include "engine/core/Object.h"

class PlayerCell;

// The match-wide object: tuning constants, match flags and clocks, the player's profile and the
// registry of the cars of the current match. Created on first use and kept for the whole run
// (it goes with the engine, after the scenes); nothing resets it, so each match overwrites the
// state it needs.
class GameController {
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

    // Match set-up and arena.
    int enemyCout = 11;
    int maxLandscpe = 10;
    int useMapIndex = -1;
    int mapIndex = 0;
    float mapScale = 1.0f;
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
