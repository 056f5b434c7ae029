#pragma once

#include <any>
#include <cstdint>
#include <string>

// What cars and pages report to the match scene, through the manager, by the scene's name.
enum class GameEventType : std::int32_t {
    PlayerToWater = 0,
    StartNewGame = 1,
    RefreshSize = 2,
    CollisionDoor = 3,
};

class GameEvent {
public:
    GameEventType eventType = GameEventType::PlayerToWater;
    std::any eventData;  // empty except for CollisionDoor, which carries an EventCollisionDoor
};

class EventCollisionDoor {
public:
    EventCollisionDoor(int pid, std::string door) : doorName(std::move(door)), cellPid(pid) {}

    std::string doorName;
    int cellPid;
};
