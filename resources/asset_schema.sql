-- Schema of the asset database "QuarvelinDetect.db". Every statement may run again on an existing
-- database: tables and indexes are created only when missing, so a rebuild keeps the assets found.

-- MAC vendor table: one row per IEEE MA-L assignment (the first three bytes of a MAC address).
-- mac_MACAddress is the prefix as upper-case hex bytes joined by "-" ("00-00-0C"), the first eight
-- characters of a MAC address text; mac_MACAddressCountry is the two-letter country of the
-- registrant's address, or empty when the registry gives none.
CREATE TABLE IF NOT EXISTS tbl_MACAddresses (
    mac_MACAddress        TEXT NOT NULL CHECK (length(mac_MACAddress) = 8),
    mac_MACAddressBrand   TEXT NOT NULL,
    mac_MACAddressCountry TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS PrimaryKey ON tbl_MACAddresses (mac_MACAddress);

-- Assets: one row per device, keyed by the unique key the scanner gives a device (stable across
-- address changes). Texts are as the scanner delivered them; times are ISO 8601 UTC texts.
CREATE TABLE IF NOT EXISTS tbl_Assets (
    ast_UniqueKey      TEXT NOT NULL PRIMARY KEY,
    ast_IPAddress      TEXT NOT NULL DEFAULT '',
    ast_MAC            TEXT NOT NULL DEFAULT '',
    ast_MACVendor      TEXT NOT NULL DEFAULT '',
    ast_AssetName      TEXT NOT NULL DEFAULT '',
    ast_NetBIOSName    TEXT NOT NULL DEFAULT '',
    ast_GroupName      TEXT NOT NULL DEFAULT '',
    ast_IsDomain       INTEGER NOT NULL DEFAULT 0,
    ast_FQDN           TEXT NOT NULL DEFAULT '',
    ast_RevDNS         TEXT NOT NULL DEFAULT '',
    ast_Brand          TEXT NOT NULL DEFAULT '',
    ast_OSAlias        TEXT NOT NULL DEFAULT '',
    ast_LongOS         TEXT NOT NULL DEFAULT '',
    ast_OSEdition      TEXT NOT NULL DEFAULT '',
    ast_ServPack       INTEGER NOT NULL DEFAULT 0,
    ast_OSBits         INTEGER NOT NULL DEFAULT 0,
    ast_OSBuild        TEXT NOT NULL DEFAULT '',
    ast_DeviceType     TEXT NOT NULL DEFAULT '',
    ast_DevSubType     TEXT NOT NULL DEFAULT '',
    ast_DeviceGenType  TEXT NOT NULL DEFAULT '',
    ast_DevTypeAcc     INTEGER NOT NULL DEFAULT 0,
    ast_VMType         TEXT NOT NULL DEFAULT '',
    ast_IsWinPC        INTEGER NOT NULL DEFAULT 0,
    ast_Mfg            TEXT NOT NULL DEFAULT '',
    ast_Model          TEXT NOT NULL DEFAULT '',
    ast_Serial         TEXT NOT NULL DEFAULT '',
    ast_UUID           TEXT NOT NULL DEFAULT '',
    ast_BootUUID       TEXT NOT NULL DEFAULT '',
    ast_Chassis        TEXT NOT NULL DEFAULT '',
    ast_UserName       TEXT NOT NULL DEFAULT '',
    ast_OpenPorts      TEXT NOT NULL DEFAULT '',
    ast_HTTPServ       TEXT NOT NULL DEFAULT '',
    ast_AccessBy       TEXT NOT NULL DEFAULT '',
    ast_SNMPoid        TEXT NOT NULL DEFAULT '',
    ast_FirstFoundBy   TEXT NOT NULL DEFAULT '',
    ast_FoundBy        TEXT NOT NULL DEFAULT '',
    ast_BootDate       TEXT NOT NULL DEFAULT '',
    ast_Timezone       TEXT NOT NULL DEFAULT '',
    ast_FirstSeen      TEXT NOT NULL,
    ast_LastSeen       TEXT NOT NULL,
    ast_LastScanStat   TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_Assets_IPAddress ON tbl_Assets (ast_IPAddress);
CREATE INDEX IF NOT EXISTS idx_Assets_MAC ON tbl_Assets (ast_MAC);

-- Every IPv4 address a device has reported, with when it was last seen there.
CREATE TABLE IF NOT EXISTS tbl_AssetIPs (
    aip_UniqueKey TEXT NOT NULL REFERENCES tbl_Assets (ast_UniqueKey) ON DELETE CASCADE,
    aip_IPAddress TEXT NOT NULL,
    aip_LastSeen  TEXT NOT NULL,
    PRIMARY KEY (aip_UniqueKey, aip_IPAddress)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS idx_AssetIPs_IPAddress ON tbl_AssetIPs (aip_IPAddress);

PRAGMA user_version = 1;
