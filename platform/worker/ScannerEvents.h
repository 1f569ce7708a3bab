#pragma once
// The events a scanner object raises while it works, as immutable values. They are made on a
// worker thread and read on the UI thread, so nothing in them is shared mutably: texts and values
// are copies, the collection and the record they carry are shared read-only. What the texts and
// codes mean is the scanner's protocol (scanner/ProbeProtocol.h); the worker only carries them.

#include "core/KeyedCollection.h"
#include "core/Value.h"

#include <QMetaType>
#include <QString>
#include <memory>

struct DeviceRecord;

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
    // The ping values of the sub-case "Ping".
    std::shared_ptr<const KeyedCollection> cOut;
    // The finished record of the sub-case "Done" (scanner/DeviceRecord.h).
    std::shared_ptr<const DeviceRecord> Record;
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

Q_DECLARE_METATYPE(WSendEvent)
Q_DECLARE_METATYPE(ScanStatEnvEvent)
