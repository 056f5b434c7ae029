// Map building: a new island with its doors, rocks and trees, and the player's car on it.
#include <array>
#include <string>
#include <vector>

#include "car/PlayerCell.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/run/Engine.h"
#include "match/GameController.h"
#include "match/GameData.h"
#include "scene/PreScene.h"

namespace {

constexpr const char* kPrefabs = "art/Prefabs/";
constexpr const char* kDoorTemplate = "art/Effects/Prefabs/gate";
constexpr const char* kCarTemplate = "art/Prefabs/car1";
const std::array<std::string, 5> kObstacles = {"Rock_1", "Rock_2", "Rock_3", "Tree_1", "Tree_2"};
// Index of the last rock in kObstacles. Rocks must stay in front of the trees, because
// placeObstacle asks for a "_collider" prefab for each index up to this one.
constexpr int kLastRock = 2;
constexpr float kColliderHeightScale = 10.0f;

engine::Assets& assets() { return engine::Engine::current().assets(); }

void destroyChildren(engine::Node& parent) {
    // Works on a copy of the list, so the walk does not depend on what destroy does to the
    // parent's own list.
    const std::vector<engine::Node*> children = parent.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) engine::Engine::current().destroy(**it);
}

// A new node of the template under parent, at the origin of its parent.
engine::Node* createAtOrigin(const std::string& path, engine::Node& parent) {
    engine::Node* node = assets().instantiate(path, &parent);
    if (node) node->setLocalPosition({0.0f, 0.0f, 0.0f});
    return node;
}

}  // namespace

// The order matters: the old cars and nodes go first, then the map is made, and the markers are
// read before the map gets its scale. Obstacles are placed under the map's LandLayer in those
// unscaled places and shrink or grow with it afterwards.
void PreScene::generateMapInfo() {
    GameController& game = GameController::instance();
    deleteAllEnemy();
    game.clearMyCell();
    engine::Node* layer = MapAndPlayerLayer.get();
    if (layer) destroyChildren(*layer);
    // These references are cleared before the early return, so without a layer the scene holds no
    // reference to the old island.
    ItemLayer.reset();
    LandLayer.reset();
    mySelfCell.reset();
    map.reset();
    mapCollider.reset();
    door1.reset();
    door2.reset();
    // A blink left running by the last match must not clear the new island.
    timeStart = -100.0f;
    if (!layer) return;

    game.mapIndex = chooseMapIndex();
    const std::string mapName = GameData::mapInfo[static_cast<std::size_t>(game.mapIndex)];
    map = createAtOrigin(kPrefabs + mapName, *layer);
    // Both layers are children of the map and follow its scale. If the map could not be made they
    // stay null, and placeOnLand then places nothing.
    if (engine::Node* m = map.get()) {
        ItemLayer = m->findChild("ItemLayer");
        LandLayer = m->findChild("LandLayer");
    }
    // The collider is a sibling of the map, not a child, so that it can keep a fixed height scale
    // while its width and depth follow the map.
    mapCollider = createAtOrigin(kPrefabs + mapName + "_collider", *layer);

    std::vector<glm::vec3> places;
    if (engine::Node* m = map.get())
        for (int i = 1; i <= game.maxLandscpe; ++i)
            if (engine::Node* marker = m->findChild("landscape" + std::to_string(i)))
                places.push_back(marker->position());
    if (places.size() == 1)
        engine::log::error(kPrefabs + mapName + ": one landscape marker cannot hold two doors; it gets an obstacle");
    placeDoorsAndObstacles(std::move(places));

    engine::Node* car = assets().instantiate(kCarTemplate, layer);
    if (car) {
        // The car hangs under the layer, so the scale given to the map further down does not move
        // it.
        if (engine::Node* marker = map ? map->findChild("mainplayer") : nullptr)
            car->setLocalPosition(marker->position());
        car->setName("MainPalyer");
        // initMySelfCell finds the car through mySelfCell, so this must be set first.
        mySelfCell = car;
        initMySelfCell();
    }
    // Comes after the new car is in place, so the score shows that car's count.
    refreshKillCount();

    const float s = game.mapScale;
    if (map) map->setLocalScale({s, s, s});
    if (mapCollider) mapCollider->setLocalScale({s, kColliderHeightScale, s});
    if (game.playerName.empty()) chooseDefaultName();
    showNameInField();
    game.AIStartMove = false;
}

// Gives an index that is valid for mapInfo, which must not be empty. With four maps, 0 to 3 are
// taken as they are; -1 asks quietly for a random map, and a value such as 7 is logged and then
// also replaced by a random one.
int PreScene::chooseMapIndex() const {
    const int count = static_cast<int>(GameData::mapInfo.size());
    const int wanted = GameController::instance().useMapIndex;
    if (wanted >= 0 && wanted < count) return wanted;
    if (wanted != -1)
        engine::log::error("useMapIndex " + std::to_string(wanted) + " names no map (0 to " +
                           std::to_string(count - 1) + "); choosing one at random");
    return engine::Engine::current().random().rangeInt(0, count - 1);
}

// Takes two places for the doors and fills the rest with obstacles: six markers give two doors and
// four obstacles. With fewer than two places there are no doors, and door1 and door2 keep the null
// they were given before.
void PreScene::placeDoorsAndObstacles(std::vector<glm::vec3> places) {
    if (places.size() >= 2) {
        std::vector<glm::vec3> doors;
        for (int d = 0; d < 2; ++d) {
            const int k = engine::Engine::current().random().rangeInt(0, static_cast<int>(places.size()) - 1);
            doors.push_back(places[static_cast<std::size_t>(k)]);
            // Erasing the drawn place keeps the second door from landing on the first and
            // obstacles from landing on a door.
            places.erase(places.begin() + k);
        }
        door1 = placeOnLand(kDoorTemplate, doors[0]);
        // onCollisionDoor compares these names to find the opposite door, so they must match
        // there.
        if (door1) door1->setName("door1");
        door2 = placeOnLand(kDoorTemplate, doors[1]);
        if (door2) door2->setName("door2");
    }
    for (const glm::vec3& place : places) placeObstacle(place);
}

void PreScene::placeObstacle(glm::vec3 place) {
    const int a = engine::Engine::current().random().rangeInt(0, static_cast<int>(kObstacles.size()) - 1);
    const std::string& name = kObstacles[static_cast<std::size_t>(a)];
    placeOnLand(kPrefabs + name, place);
    // A rock's collider for the line casts is its sibling, not its child.
    if (a <= kLastRock) placeOnLand(kPrefabs + name + "_collider", place);
}

// Places keep the height the template gives the node.
engine::Node* PreScene::placeOnLand(const std::string& path, glm::vec3 place) {
    // Callers must expect null, both when there is no land and when the template gives no node.
    engine::Node* land = LandLayer.get();
    if (!land) return nullptr;
    engine::Node* node = assets().instantiate(path, land);
    if (node) node->setLocalPosition({place.x, node->localPosition().y, place.z});
    return node;
}

void PreScene::chooseDefaultName() const {
    const int i = engine::Engine::current().random().rangeInt(0, static_cast<int>(GameData::playerNames.size()) - 1);
    const std::string name = GameData::shownName(GameData::playerNames[static_cast<std::size_t>(i)]);
    engine::log::error("my name is " + name);
    GameController::instance().playerName = name;
}

void PreScene::showNameInField() const {
    if (engine::InputField* field = userNameInputField.get())
        field->setText(GameData::shownName(GameController::instance().playerName));
}
