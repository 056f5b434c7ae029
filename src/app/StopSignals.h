#pragma once

// SIGTERM and SIGINT ask a run without a window to end as closing the window ends a windowed
// one: before its next frame, with its totals, its final save and its recording closed. A second
// signal ends the process at once, as it would have without this. (A window's run hears them
// from SDL, as a close.)
namespace stopSignals {

void install();
// The signal that asked the run to end, or 0.
int received();

}  // namespace stopSignals
