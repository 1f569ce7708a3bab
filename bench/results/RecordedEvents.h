#pragma once
// The scanner events of a recorded scan as JSON lines: one line per event (WSend, NewSend,
// ScanStatEnv) in the order the workers raised them, and one per host the sweep handed over
// ({"HandOver": address, "MAC": ..., "Pingable": ...}). Values keep their type: a value is null
// (Empty) or an object with one member naming its type ("b", "i16", "i32", "d", "s", "date", "a",
// "c" for a keyed collection, "o" for any other object, written as nothing).

#include "platform/worker/ScannerEvents.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace RecordedEvents {

struct Event {
    enum class Kind { WSend, NewSend, ScanStatEnv };
    Kind Type = Kind::WSend;
    WSendEvent Send;            // WSend and NewSend
    ScanStatEnvEvent StatusEnv; // ScanStatEnv
};

struct HandOver {
    QString Address;
    QString MAC;
    bool Pingable = false;
};

struct Scan {
    std::vector<HandOver> HandOvers;
    std::vector<Event> Events;
};

QByteArray Line(const Event& event);
QByteArray Line(const HandOver& host);

// nullopt, with the line number and what was wrong in `error`, for a file that cannot be read.
std::optional<Scan> Read(const QString& path, QString* error);

// Every text of the event, inside its values and record too, with `from` replaced by `to`: the
// same scan in another network.
Event Rewritten(const Event& event, const QString& from, const QString& to);
HandOver Rewritten(const HandOver& host, const QString& from, const QString& to);

} // namespace RecordedEvents
