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
        // An enabled Abort with nothing to abort would look like a scan that runs.
        state.SetCommandEnabled(key, key != u"AbortBtn" || scanRunning);
    }
}

} // namespace WelcomePanel
