#pragma once
// The window's uses of the asset database: the connection of the system handles and the MAC vendor
// look-up's statement on it. They are opened and closed together, because the look-up must let go
// of its statement before the connection closes (for the repair and at shutdown), and it is
// pointed at the connection again once the repair has opened it anew.

#include <QString>

class ActivityLogger;
class MACVendorLookup;
class SystemHandles;

class AssetConnections {
public:
    // `path` is the database start-up found; it is read when the database opens again.
    AssetConnections(SystemHandles& system, MACVendorLookup& vendors, ActivityLogger& log, const QString& path)
        : System(system), Vendors(vendors), Log(log), Path(path)
    {
    }

    // The look-up reads from the connection start-up opened.
    void BindVendors();
    void Close();
    // Opens the database again after a repair; a connection that opens but cannot be prepared is
    // logged and still used.
    void Reopen();

private:
    SystemHandles& System;
    MACVendorLookup& Vendors;
    ActivityLogger& Log;
    const QString& Path;
};
