#pragma once
// The six events a scanner object raises while it works, as immutable values. They are made on a
// worker thread and read on the UI thread, so nothing in them is shared mutably: texts and values
// are copies, the keyed collection of a record is shared read-only.

#include "core/KeyedCollection.h"
#include "core/Value.h"

#include <QMetaType>
#include <QString>
#include <memory>

struct SenderEvent {
    int Index = 0;
    QString sMach;
    QString ScanItem;
    QString NextScanItem;
    int Progress = 0;
    Value vData;
};

struct IPSendEvent {
    int Index = 0;
    QString sIP;
    bool bPingOk = false;
    QString sNBName;
    QString sNBMac;
    QString sNBGroup;
    int lcode = 0;
    Value vParam;
    int lPingTime = 0;
    int lPingTTL = 0;
};

// The receiver's answer does not travel back: the scanner keeps the value it sent.
struct ChangeVariableEvent {
    int Index = 0;
    QString sMach;
    int sChangeMe = 0;
};

// Progress and results of a call ("WSend"), and the live name and OS lines ("NewSend").
struct WSendEvent {
    int Index = 0;
    QString sSubName;
    QString sCaseName;
    QString sSubCase;
    QString sTarget;
    QString sKey;
    QString sMastKey;
    Value vOut;
    std::shared_ptr<const KeyedCollection> cOut;
    int iThrdInd = 0;
    // The scanner's own measure of how long the receiver took with its previous event (ms).
    int lTest = 0;
};

struct ScanStatEnvEvent {
    int ThrIndex = 0;
    QString sNBKey;
    QString sMastKey;
    int lItemNo = 0;
    int lPercent = 0;
    QString sCurrItem;
    QString sNextItem;
    QString sMsgShort;
    QString sMsgLong;
};

// A ScanStatEnv whose lPercent is DatabaseReport::Percent reports on the asset database instead of
// a device's progress: sMsgShort says what happened, one of the texts below, and sMsgLong says it
// in a sentence for the activity log.
namespace DatabaseReport {
inline constexpr int Percent = -666;
// Another program holds the database locked; the worker waits and stores the record once it lets go.
inline const QString Locked = QStringLiteral("Asset database locked");
inline const QString ReadOnly = QStringLiteral("Asset database read-only");
inline const QString DiskFull = QStringLiteral("Asset database disk full");
inline const QString Failure = QStringLiteral("Asset database failure");
} // namespace DatabaseReport

Q_DECLARE_METATYPE(SenderEvent)
Q_DECLARE_METATYPE(IPSendEvent)
Q_DECLARE_METATYPE(ChangeVariableEvent)
Q_DECLARE_METATYPE(WSendEvent)
Q_DECLARE_METATYPE(ScanStatEnvEvent)
