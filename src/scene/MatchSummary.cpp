/*
 * Follows a match by polling: update() begins one when isOver is false and the player's car
 * exists, stops its clock when isOver turns true, and hands the result over once the result page
 * is live. running_ and over_ hold the stage between calls, so update() has to run every frame for
 * the times to be right.
 */
#include "scene/MatchSummary.h"

#include <algorithm>
#include <cstdlib>

#include "car/PlayerCell.h"
#include "match/GameController.h"
#include "match/GameData.h"
#include "pages/GameOverPage.h"
#include "ui/UIManager.h"

namespace {

constexpr const char* kMatchScene = "PreScene";
constexpr const char* kResultPage = "GameOverPage";

// The number a result text shows; 0 when it shows none.
int shownNumber(const engine::WeakRef<engine::Text>& text) { return text ? std::atoi(text->text.c_str()) : 0; }

const GameOverPage* resultPage() {
    UIPage* page = UIManager::Instance().GetUIPageByName(kMatchScene, kResultPage);
    const auto* result = dynamic_cast<const GameOverPage*>(page);
    return result && result->isLive() ? result : nullptr;
}

int carCount() {
    int n = 0;
    for (const auto& ref : GameController::instance().allCell) n += ref.get() != nullptr;
    return n;
}

}  // namespace

bool MatchSummary::resultShowing() { return resultPage() != nullptr; }

void MatchSummary::abandon() {
    if (!running_) return;
    running_ = false;
    // An abandoned match keeps its number: after giving up match 4 the next one is 5.
    ++finished_;
}

void MatchSummary::begin(double now) {
    const GameController& game = GameController::instance();
    running_ = true;
    over_ = false;
    startedAt_ = now;
    current_ = MatchResult{};
    current_.number = finished_ + 1;
    // Keeps the index inside the table, so a mapIndex of -1 reads entry 0; the table must not be
    // empty.
    const auto index =
        static_cast<std::size_t>(std::clamp(game.mapIndex, 0, static_cast<int>(GameData::mapInfo.size()) - 1));
    current_.island = GameData::mapInfo[index];
    current_.cars = carCount();
    current_.levelBefore = game.playerLevel;
}

std::optional<MatchResult> MatchSummary::update(double now) {
    const GameController& game = GameController::instance();
    if (!running_) {
        if (!game.isOver && game.getMainPayerCell()) begin(now);
        return std::nullopt;
    }
    if (!over_ && game.isOver) {
        over_ = true;
        // Taken on the first update that sees isOver, so the wait for the result page is not
        // counted.
        current_.seconds = now - startedAt_;
    }
    const GameOverPage* page = over_ ? resultPage() : nullptr;
    if (!page) return std::nullopt;

    // atoi reads leading digits only, so a text that starts with a letter gives place 0.
    current_.place = shownNumber(page->rankText);
    current_.kills = shownNumber(page->killText);
    current_.levelAfter = game.playerLevel;
    if (const PlayerCell* me = game.getMainPayerCell(); me && me->beKilledPid != 0)
        if (const PlayerCell* knocker = game.getPlayerCellById(me->beKilledPid); knocker && knocker->playerName)
            current_.knockedOutBy = knocker->playerName->text;
    running_ = false;
    ++finished_;
    return current_;
}

void MatchTotals::add(const MatchResult& r) {
    ++matches;
    wins += r.won();
    kills += r.kills;
    seconds += r.seconds;
    places += r.place;
    // Place 40 lands in slot 32 and place 0 in slot 0.
    byPlace[static_cast<std::size_t>(std::clamp(r.place, 0, kMostCars))] += 1;
}
