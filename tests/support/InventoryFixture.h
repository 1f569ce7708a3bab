#pragma once
// Inventory databases the tests build: a company table and a devices table with the columns the
// export reads, filled with bound values (NULL where a value is absent); and inventory devices as
// the export holds them once read.

#include "export/InventoryDevice.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace InventoryFixture {

using Cell = std::optional<QString>;

struct Device {
    Cell Name, Ip, Mac, Type, DeviceType, OS, Manufacturer, Serial, Description, Id;
};

inline Cell T(const char* text)
{
    return QString::fromUtf8(text);
}

// A device with only a name.
inline Device Named(const char* name)
{
    return {T(name), {}, {}, {}, {}, {}, {}, {}, {}, {}};
}

inline bool Exec(sqlite3* db, const QString& sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

inline void Bind(sqlite3_stmt* s, int at, const Cell& cell)
{
    if (cell) {
        const QByteArray bytes = cell->toUtf8();
        sqlite3_bind_text(s, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(s, at);
    }
}

// Writes the database; the company table gets one row per name given (none for an empty list).
inline bool Make(const QString& path, const std::vector<Cell>& companies, const std::vector<Device>& devices,
                 const QString& extraSql = QString())
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    bool ok = Exec(db, QStringLiteral("CREATE TABLE company(id INTEGER PRIMARY KEY, name TEXT);"
                                      "CREATE TABLE devices(id INTEGER, name TEXT, ip_address TEXT, mac_address TEXT,"
                                      " type TEXT, device_type TEXT, operating_system TEXT, manufacturer TEXT,"
                                      " serial_number TEXT, description TEXT);"));
    for (const Cell& company : companies) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO company(name) VALUES(?)", -1, &s, nullptr);
        Bind(s, 1, company);
        ok = ok && sqlite3_step(s) == SQLITE_DONE;
        sqlite3_finalize(s);
    }
    for (const Device& d : devices) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO devices(id, name, ip_address, mac_address, type, device_type, operating_system,"
                           " manufacturer, serial_number, description) VALUES(?,?,?,?,?,?,?,?,?,?)",
                           -1, &s, nullptr);
        const Cell cells[] = {d.Id, d.Name, d.Ip, d.Mac, d.Type, d.DeviceType, d.OS, d.Manufacturer, d.Serial, d.Description};
        for (int i = 0; i < 10; ++i)
            Bind(s, i + 1, cells[i]);
        ok = ok && sqlite3_step(s) == SQLITE_DONE;
        sqlite3_finalize(s);
    }
    if (!extraSql.isEmpty())
        ok = ok && Exec(db, extraSql);
    sqlite3_close(db);
    return ok;
}

// A device as read from the inventory, not yet keyed.
inline InventoryDevice Read(const QString& name, const QString& ip, const QString& mac, const QString& type = QString(),
                            const QString& os = QString(), const QString& manufacturer = QString(),
                            const QString& description = QString())
{
    InventoryDevice d;
    d.Name = name;
    d.IpAddress = ip;
    d.MacAddress = mac;
    d.DeviceType = type;
    d.OperatingSystem = os;
    d.Manufacturer = manufacturer;
    d.Description = description;
    return d;
}

} // namespace InventoryFixture
