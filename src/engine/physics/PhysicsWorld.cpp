#include "engine/physics/PhysicsWorld.h"

namespace engine {

void PhysicsWorld::step(float /*dt*/) {}

}  // namespace engine
