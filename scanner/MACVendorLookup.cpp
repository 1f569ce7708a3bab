/*
 * Finds the brand and country of a MAC address's vendor prefix through one SQLite statement kept
 * across calls. Prepare readies it lazily, at most once per connection; LookupPrefix binds, steps
 * and resets it; Open finalizes it and switches connection.
 */
#include "scanner/MACVendorLookup.h"

#include "core/MACText.h"

#include <sqlite3.h>

namespace {

QString ColumnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // A NULL column gives a null pointer and so an empty text; the length is read after the text,
    // so it counts UTF-8 bytes.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

} // namespace

MACVendorLookup::MACVendorLookup(sqlite3* db) : Db(db) {}

MACVendorLookup::~MACVendorLookup()
{
    sqlite3_finalize(Select);
}

void MACVendorLookup::Open(sqlite3* db)
{
    // The statement belongs to the old connection, so it is finalized before switching.
    sqlite3_finalize(Select);
    Select = nullptr;
    PrepareFailed = false;
    Db = db;
}

MACVendor MACVendorLookup::Lookup(const QString& mac)
{
    const QString normalised = MACText::Normalise(mac);
    if (normalised.isEmpty())
        return {};
    return LookupPrefix(normalised.left(MACText::VendorPrefixLength));
}

bool MACVendorLookup::Prepare()
{
    if (!Db)
        return false;
    // A database without the vendor table fails to prepare; it is not tried again on every host.
    if (!Select && !PrepareFailed) {
        PrepareFailed = sqlite3_prepare_v3(Db,
                                           "SELECT mac_MACAddressBrand, mac_MACAddressCountry FROM tbl_MACAddresses "
                                           "WHERE mac_MACAddress = ?1",
                                           -1, SQLITE_PREPARE_PERSISTENT, &Select, nullptr)
            != SQLITE_OK;
    }
    return Select != nullptr;
}

MACVendor MACVendorLookup::LookupPrefix(const QString& prefix)
{
    if (!Prepare())
        return {};
    MACVendor vendor;
    const QByteArray key = prefix.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the key, which dies when this call returns.
    if (sqlite3_bind_text(Select, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT) == SQLITE_OK
        && sqlite3_step(Select) == SQLITE_ROW) {
        vendor.Brand = ColumnText(Select, 0);
        vendor.Country = ColumnText(Select, 1);
    }
    // Resetting lets the next call bind again; only the first matching row is read.
    sqlite3_reset(Select);
    sqlite3_clear_bindings(Select);
    return vendor;
}
