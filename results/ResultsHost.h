#pragma once
// What the result handlers ask of the rest of the program beyond the grids they write: the scan
// engine's scan sources, the /24 the IP map shows, and the wall clock. The window implements it;
// tests answer it with a recording fake.

#include "core/OleDate.h"

#include <QString>
#include <QStringList>

class ResultsHost {
public:
    virtual ~ResultsHost() = default;

    // The /24 of each address becomes a scan source labelled `source` ("Auto-detected from
    // 192.168.1.20") unless it is one already; the engine decides which addresses it accepts.
    // Nothing is queued.
    virtual void AddAutoDetectedGroups(const QStringList& addresses, const QString& source) = 0;

    // The prefix of the /24 the IP map shows ("192.168.1."), empty when it shows none.
    virtual QString IPMapPrefix() const = 0;

    // The local date and time, for the moment a row was last refreshed.
    virtual OleDate LocalNow() const { return OleDate::Now(); }
};
