#include "car/PlayerCell.h"

#include "engine/assets/ComponentRegistry.h"

BUMPER_COMPONENT(PlayerCell)
