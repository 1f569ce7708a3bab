#pragma once
// What closing the welcome panel does to the commands: the browser pane's 16-pixel bar becomes
// usable as a whole, except Abort, which comes on here only while something scans already and is
// otherwise left to the engine.

class CommandState;
class KeyedToolbar;

namespace WelcomePanel {

void EnableCommandBar(const KeyedToolbar& bar16, CommandState& state, bool scanRunning);

} // namespace WelcomePanel
