#pragma once
// The start-up splash window.

namespace TranspWin {

// Closes the splash window. The program shows no splash window on Linux, so there is nothing to
// close; the call stays so the start-up sequence keeps its step and its order.
void UnloadSplash();

} // namespace TranspWin
