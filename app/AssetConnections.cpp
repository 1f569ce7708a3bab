/*
 * Keeps the MAC vendor look-up and the asset database connection in step: Close lets the look-up
 * go before the connection closes, and Reopen opens the database again, then rebinds the look-up
 * whatever the outcome.
 */
#include "app/AssetConnections.h"

#include "app/SystemHandles.h"
#include "core/ActivityLogger.h"
#include "scanner/MACVendorLookup.h"

void AssetConnections::BindVendors()
{
    Vendors.Open(System.AssetDbConnection());
}

void AssetConnections::Close()
{
    Vendors.Close();
    System.CloseAssetDatabase();
}

void AssetConnections::Reopen()
{
    QString error;
    if (System.OpenAssetDatabase(Path).Outcome == AssetDatabase::Finding::Accepted && !System.PrepareAssetDatabase(&error))
        Log.AddListGridInfo(error, true, true);
    BindVendors();
}
