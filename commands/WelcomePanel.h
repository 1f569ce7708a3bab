#pragma once
// What closing the welcome panel does to the commands: the browser pane's 16-pixel bar becomes
// usable as a whole, except Abort, which stays with the engine (usable only while a scan runs).

class CommandState;
class KeyedToolbar;

namespace WelcomePanel {

void EnableCommandBar(const KeyedToolbar& bar16, CommandState& state, bool scanRunning);

} // namespace WelcomePanel
