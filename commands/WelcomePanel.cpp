#include "commands/WelcomePanel.h"

#include "commands/CommandState.h"
#include "commands/KeyedToolbar.h"

namespace WelcomePanel {

void EnableCommandBar(const KeyedToolbar& bar16, CommandState& state, bool scanRunning)
{
    for (int index = 0; index < bar16.Count(); ++index) {
        const QString key = bar16.Key(index);
        if (key.isEmpty())
            continue;
        // Nothing runs yet at start-up, so Abort stays off unless something scans already; the
        // engine turns it on when a run starts or the user asks for an address. The end of a run
        // does not turn it off again: from then on it stays on, and does nothing while nothing
        // runs, waits or sweeps.
        state.SetCommandEnabled(key, key != u"AbortBtn" || scanRunning);
    }
}

} // namespace WelcomePanel
