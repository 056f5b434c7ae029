/*
 * Defines the fixed name tables and cuts names for display by characters, not bytes.
 */
#include "match/GameData.h"

#include "engine/core/Utf8.h"

// The array size is part of the type: change it in the header together with the entries.
const std::array<std::string, 11> GameData::mapInfo = {
    "map1", "map2", "map3", "map4", "map5", "map6", "map7", "map8", "map9", "map10", "map11",
};

const std::array<std::string, 29> GameData::playerNames = {
    "想待在角落",     "粉色味蕾的悲伤", "幼稚范er",       "视你如命",     "零碎記忆",     "心以被傷",
    "三年五年",       "失心失人",       "等你一生永不悔", "捂着心脏说疼", "唯独是你",     "九月你好",
    "疯人也有疯情调", "心随你远行",     "真心无限期",     "一二③木头人",  "旧人勿恋",     "我一点也不喜欢你",
    "又三年",         "花开长安城",     "起司奶香猫",     "自甘堕落",     "失败者i",      "人间",
    "孤独到底",       "温柔毁灭",       "神的女人",       "颜值课代表",   "萝莉界扛把子",
};

// "等你一生永不悔" is shown as "等你一生永".
std::string GameData::shownName(std::string_view name) { return engine::utf8::prefix(name, 5); }
