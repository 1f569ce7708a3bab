#pragma once
// The update check on demand, shared by the main toolbar and the top link bar: within two hours of
// the last check the user is asked first; a check that finds nothing says so.

#include "core/OleDate.h"

#include <QString>

class UpdateService;

namespace UpdateQuestion {

// The question asked before checking again, or "" when the last check is two hours old or more.
// Minutes are counted between the two times cut to the whole minute, whichever comes first.
// `betaLine` adds the main toolbar's line about checking at every start.
QString Text(OleDate lastCheck, OleDate now, bool betaLine);

// Asks when needed and checks; "No new update found." when nothing new was offered.
void CheckOnDemand(UpdateService& updates, OleDate now, bool betaLine);

} // namespace UpdateQuestion
