#pragma once
// Word from an inventory run on its own thread while it goes on: the run emits on its thread, and
// the window hears it as a queued call on its own. The object lives as long as the run's thread,
// so the run never signals through an object that is gone.

#include <QObject>
#include <QString>

class InventoryRunProgress final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The database was copied; the reading of the copy starts.
    void BackedUp(const QString& copyPath);
};
