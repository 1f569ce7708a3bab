#pragma once
// What start-up tells the user about an asset database it cannot use as it is, and whether the
// program goes on: a read-only file or folder ends it, a lock or a full disk lets it start (the
// workers store what they find once the lock or the space is back), anything else ends it with
// "ERROR: Couldn't find asset database.".

#include "app/AssetDatabase.h"
#include "core/Shell.h"

#include <QString>

namespace DatabaseNotices {

struct Notice {
    bool StartsAnyway = false;
    MessageIcon Icon = MessageIcon::Error;
    QString Message; // for the message box
    QString LogLine; // for the activity log, with what was found
};

// The notice for a verdict other than Accepted on the database file `database`.
Notice Of(const AssetDatabase::Verdict& verdict, const QString& database);

} // namespace DatabaseNotices
