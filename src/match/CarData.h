#pragma once

// The record every car carries: who it is, whether it may drive, its weight and its score.
class CarData {
public:
    bool isMySelf = false;
    bool isStart = false;
    float quality = 1.0f;
    int pid = 0;  // the player's car is 1, computer cars 2 and up; 0 is never a car
    int lastCollisionId = 0;
    bool isAlive = true;
    int killCount = 0;
};
