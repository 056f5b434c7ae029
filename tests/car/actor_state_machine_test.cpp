/*
 * Pins down the order in which a car's state machine enters, updates, leaves and frees its states.
 * Traced states write each call, and their own destruction, into one list held by the fixture, and
 * the tests compare that whole list. Hooks inside the states change state or replace the brain in
 * the middle of a call, where freeing a state too early would do harm. Because destructors write
 * to the list too, it has to outlive the states that point to it.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "car/ActorStateMachine.h"
#include "match/GameController.h"
#include "support/CarFixture.h"

namespace {

using Trace = std::vector<std::string>;

// A state that writes down its calls and, when told, changes state from inside them.
struct Traced : ActorState {
    // Not owned. The destructor still writes through it, so the list must live longer than the
    // state.
    Trace* trace;
    std::string name;
    // Optional; an empty hook is skipped.
    std::function<void(PlayerCell&)> onEnter, onUpdate;

    Traced(Trace* t, std::string n) : trace(t), name(std::move(n)) {}
    ~Traced() override { trace->push_back(name + " freed"); }
    void enter(PlayerCell& cell) override {
        trace->push_back(name + " enter");
        if (onEnter) onEnter(cell);
        trace->push_back(name + " enter done");  // touches the state after its own change
    }
    void update(PlayerCell& cell, float) override {
        trace->push_back(name + " update");
        if (onUpdate) onUpdate(cell);
        trace->push_back(name + " update done");
    }
    void exit(PlayerCell&) override { trace->push_back(name + " exit"); }
};

class StateMachine : public CarFixture {
protected:
    // The brains go before the trace they write into.
    ~StateMachine() override {
        // This body runs before the members are destroyed, and the base fixture goes last. A brain
        // still held by a car at that point would free its state into a trace that no longer
        // exists.
        for (const auto& ref : GameController::instance().getAllCell())
            if (PlayerCell* cell = ref.get()) cell->machine.reset();
    }

    Trace trace;
    std::unique_ptr<Traced> state(const std::string& name) { return std::make_unique<Traced>(&trace, name); }
};

// Installing a state through setStateMachineState skips enter, so the first call it sees is
// update.
TEST_F(StateMachine, TheFirstStateIsCurrentWithoutBeingEntered) {
    PlayerCell& cell = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 2);
    cell.setStateMachineState(state("birth"));
    ASSERT_TRUE(cell.machine);
    EXPECT_EQ(cell.machine->cell, &cell);
    EXPECT_TRUE(trace.empty());
    cell.machine->update(0.02f);
    EXPECT_EQ(trace, (Trace{"birth update", "birth update done"}));
}

TEST_F(StateMachine, AChangeExitsTheOldStateThenEntersTheNew) {
    PlayerCell& cell = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 2);
    cell.setStateMachineState(state("a"));
    cell.machine->changeState(state("b"));
    // The old state is freed last, after the new one has been fully entered.
    EXPECT_EQ(trace, (Trace{"a exit", "b enter", "b enter done", "a freed"}));
    EXPECT_EQ(static_cast<Traced*>(cell.machine->currentState.get())->name, "b");
}

TEST_F(StateMachine, AStateThatChangesStateInsideItsOwnCallsStaysAliveUntilTheyReturn) {
    PlayerCell& cell = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 2);
    auto a = state("a");
    // a's update moves on to b, whose enter moves on at once to c (a chase with no rival).
    a->onUpdate = [this](PlayerCell& c) {
        auto b = state("b");
        b->onEnter = [this](PlayerCell& c2) { c2.machine->changeState(state("c")); };
        c.machine->changeState(std::move(b));
    };
    cell.setStateMachineState(std::move(a));
    cell.machine->update(0.02f);
    // Both changes happen inside a's update, so b is left before its own enter has returned. The
    // "done" entries of a and b read members of states already replaced; that works because both
    // are freed only once the outermost call is over, in the order they were left.
    EXPECT_EQ(trace, (Trace{"a update", "a exit", "b enter", "b exit", "c enter", "c enter done", "b enter done",
                            "a update done", "a freed", "b freed"}));
    EXPECT_EQ(static_cast<Traced*>(cell.machine->currentState.get())->name, "c");
}

TEST_F(StateMachine, ANewBrainReplacesTheOldOne) {
    PlayerCell& cell = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 2);
    cell.setStateMachineState(state("old"));
    cell.setStateMachineState(state("new"));
    // Replacing the brain frees the old state without calling its exit, and the new one is not
    // entered.
    EXPECT_EQ(trace, Trace{"old freed"});
    EXPECT_EQ(static_cast<Traced*>(cell.machine->currentState.get())->name, "new");
}

TEST_F(StateMachine, ABrainReplacedFromInsideItsUpdateFinishesThatUpdate) {
    PlayerCell& cell = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 2);
    auto a = state("a");
    a->onUpdate = [this](PlayerCell& c) { c.setStateMachineState(state("fresh")); };
    cell.setStateMachineState(std::move(a));
    GameController::instance().AIStartMove = true;
    // Whole engine frames drive the brain here, not direct calls. The first frame finishes a's
    // update and frees it; the new brain gets its first update in the second frame.
    frames(2);
    EXPECT_EQ(trace, (Trace{"a update", "a update done", "a freed", "fresh update", "fresh update done"}));
}

TEST_F(StateMachine, UpdatingWithoutAStateDoesNothing) {
    PlayerCell& cell = spawnCar({0.0f, 0.0f, 0.0f}, 0.0f, 2);
    ActorStateMachine machine(cell, nullptr);
    machine.update(0.02f);
    // With no current state there is nothing to exit, so only the enter calls are recorded.
    machine.changeState(state("a"));
    EXPECT_EQ(trace, (Trace{"a enter", "a enter done"}));
}

}  // namespace
