#pragma once
// The vendor (brand) and its country of a MAC address, from the MAC vendor table
// "tbl_MACAddresses" of the asset database: the one look-up, used by the window's connection and
// by each scanner's own store. The neighbour-table reader asks through the small interface, so it
// is tested with a table of its own and never needs a database.

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

struct MACVendor {
    QString Brand;
    QString Country; // two letters, or empty when the registry gives none
    bool operator==(const MACVendor&) const = default;
};

class MACVendorSource {
public:
    virtual ~MACVendorSource() = default;
    // The vendor of a MAC text; empty brand and country when the text is not a MAC or the vendor is
    // unknown.
    virtual MACVendor Lookup(const QString& mac) = 0;
};

// The look-up over a connection to the asset database. The connection belongs to the caller's
// thread and must outlive this object; the statement is prepared once and every key is bound.
class MACVendorLookup final : public MACVendorSource {
public:
    explicit MACVendorLookup(sqlite3* db = nullptr);
    ~MACVendorLookup() override;
    MACVendorLookup(const MACVendorLookup&) = delete;
    MACVendorLookup& operator=(const MACVendorLookup&) = delete;

    // Looks up in another connection from now on (nullptr: none; every look-up then finds nothing).
    // Closing the connection it uses must wait for Close().
    void Open(sqlite3* db);
    void Close() { Open(nullptr); }
    // Prepares the query on the connection now; false when there is no connection or the database
    // has no vendor table (then it is not tried again until the next Open).
    bool Prepare();
    // Only a text that normalises to a six-byte MAC reaches the table, by its first three bytes.
    MACVendor Lookup(const QString& mac) override;

    // The row whose key equals the vendor prefix ("00-1A-2B") exactly, bound as given.
    MACVendor LookupPrefix(const QString& prefix);

private:
    sqlite3* Db = nullptr;
    sqlite3_stmt* Select = nullptr;
    bool PrepareFailed = false;
};
