#include "match/GameData.h"

const std::array<std::string, 11> GameData::mapInfo = {
    "map1", "map2", "map3", "map4", "map5", "map6", "map7", "map8", "map9", "map10", "map11",
};

const std::array<std::string, 29> GameData::playerNames = {
    "想待在角落", "粉色味蕾的悲伤", "幼稚范er",   "视你如命",   "零碎記忆",       "心以被傷",
    "三年五年",   "失心失人",       "等你一生永不悔", "捂着心脏说疼", "唯独是你",       "九月你好",
    "疯人也有疯情调", "心随你远行", "真心无限期", "一二③木头人", "旧人勿恋",       "我一点也不喜欢你",
    "又三年",     "花开长安城",     "起司奶香猫", "自甘堕落",   "失败者i",        "人间",
    "孤独到底",   "温柔毁灭",       "神的女人",   "颜值课代表", "萝莉界扛把子",
};

namespace {

// Length of the UTF-8 sequence that starts with this byte, or 1 for a stray byte.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string firstCharacters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t taken = 0; taken < count && end < text.size(); ++taken) {
        std::size_t length = sequenceLength(static_cast<unsigned char>(text[end]));
        // A truncated or broken sequence ends at its first bad byte.
        std::size_t valid = 1;
        while (valid < length && end + valid < text.size() && isContinuation(static_cast<unsigned char>(text[end + valid])))
            ++valid;
        end += valid;
    }
    return std::string(text.substr(0, end));
}
