// WSendDone over a browser with a scan source group and its device rows: the offline path, a
// record applied over an earlier one, the presence states with their marks, map cells and counts,
// the type and web marks in the row, the finishing steps and the group's re-sort.

#include "browser/NetBrowser.h"
#include "results/RecordIntake.h"

#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserRows.h"
#include "browser/NetBrowserSort.h"
#include "core/IP_Addresses.h"
#include "engine/ScanSources.h"
#include "ping/IPMap.h"
#include "ping/StatusCellGrids.h"
#include "platform/grid/Grid.h"
#include "platform/imagelist/KeyedImageList.h"
#include "results/ResultsHost.h"
#include "scanner/DeviceRecordKeys.h"
#include "support/PlainPictures.h"
#include "support/RecordingLog.h"
#include "support/RecordingResultsHost.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

// A finished device record in its keyed form: every key present, for a plain online device, and
// setters to change any key for a case.
class RecordBuilder {
public:
    // Fills every key with a plain online device's values: TTL 64 and not found-maybe, so it is
    // pingable, one hop away, not a phantom, not aborted, with DoneStat "Scan Complete". A case
    // then changes only the keys it is about.
    RecordBuilder()
    {
        Text("Brand", u"Apple"_qs);
        Text("OSAlias", u"Linux"_qs);
        Text("LongOS", u"Ubuntu 22.04"_qs);
        Text("DeviceType", u"Linux PC"_qs);
        Text("OSEditon", QString());
        Set("ServPack", Value(std::int32_t{0}));
        Set("OSBits", Value(std::int32_t{0}));
        // An accuracy of 80 is what shows as "(80%)" in the display type of a typed device. Cases
        // at 0 and 100 show no percentage.
        Set("DevTypeAcc", Value(std::int32_t{80}));
        Text("VMTypeOut", QString());
        Set("IsWinPC", Value(false));
        Set("IsAPhantom", Value(false));
        Text("OSGeneral", u"Linux"_qs);
        Text("OSString", u"OpenSSH_9.2p1 Debian"_qs);
        Text("OSBuild", QString());
        Text("Comment", u"lab box"_qs);
        Text("OSType", u"Linux"_qs);
        Text("Conn", QString());
        Text("ADMIN$", QString());
        Set("FoundMaybe", Value(false));
        // With FoundMaybe false, a nonzero TTL is what keeps the device pingable. The expected hop
        // counts fit one more than the distance up to the next of 64, 128 or 255: 64 gives 1, 125
        // gives 128 − 125 + 1 = 4, 100 gives 29, and 180 gives 255 − 180 + 1 = 76.
        Set("coPingTTL", Value(std::int32_t{64}));
        // A first finder of "Ping" makes the discovery cell read "Ping (2 ms)", taking the
        // milliseconds from the row's ping cell. "ARP" shows bare.
        Text("1stFoundBy", u"Ping"_qs);
        Text("ScanEase", u"Medium"_qs);
        Text("FoundBy", u"Ping, ARP"_qs);
        Text("MAC", u"02-00-00-00-00-18"_qs);
        Text("MACVendor", u"Example Networks"_qs);
        // A default date, under an accuracy of "OK", ends up as the text "Unknown" with the
        // Unknown16 mark in the MAC date cell.
        Set("MACDate", Value(OleDate()));
        Text("EstDateMadeAcc", u"Unknown"_qs);
        Text("2ndaryType", QString());
        Text("DeviceGenType", u"Computer"_qs);
        Set("IsFirewalled", Value(false));
        Text("RevDNS", u"box.lab.example"_qs);
        Text("NewRevDNSStat", u"OK"_qs);
        Text("NBGroup", QString());
        Set("NBIsDomain", Value(false));
        Text("FQDN", u"box.lab.example"_qs);
        for (const char* key : {"SQLInfo", "Mfg", "Chassis", "UserName", "Model", "UUID", "Serial", "FirstRouterIP",
                                "Timezone", "BootUUID", "MiscNote", "SpeedTest", "Uptime"})
            Text(key, QString());
        Set("BehindRouter", Value(false));
        Set("TraceRtOk", Value(false));
        Set("TraceRtMS", Value(std::int32_t{0}));
        Set("TraceRtRetries", Value(std::int32_t{0}));
        Set("Clock", Value(OleDate()));
        Set("ClockDiff", Value(std::int32_t{0}));
        Set("BootDate", Value(OleDate()));
        Text("sAssetName", u"box"_qs);
        Text("AssetNameSrc", u"DNS"_qs);
        Text("NBMach", QString());
        Text("NetBIOSStat", u"No Reply"_qs);
        Text("HTTPServ", QString());
        // No web service is named here, so the finished row's address slot stays blank and its
        // text keeps no web colour.
        Text("OpenPorts", u"22-SSH"_qs);
        Set("TCPRenews", Value(std::int32_t{0}));
        Text("AccessBy", u"SSH"_qs);
        Set("ShrConnTime", Value(0.0));
        Set("ShrGBTotal", Value(0.0));
        // No addresses, so the list holds only the terminator and no addresses are reported as
        // auto-detected for this record.
        IPs({});
        // The status text is copied to the scan status cell. " Unpingable?" is appended while the
        // device counts as unpingable and removed once it answers again.
        Text("DoneStat", u"Scan Complete"_qs);
        Set("Aborted", Value(false));
    }

    // Replace overwrites a key already set, so a chained setter wins over the constructor's
    // default. Each setter returns the builder for chaining.
    RecordBuilder& Set(const char* key, const Value& value)
    {
        Record.Replace(QString::fromLatin1(key), value);
        return *this;
    }
    RecordBuilder& Text(const char* key, const QString& text) { return Set(key, Value(text)); }
    RecordBuilder& Remove(const char* key)
    {
        Record.Remove(QString::fromLatin1(key));
        return *this;
    }
    // The addresses, followed by the empty element the scanner ends the list with.
    RecordBuilder& IPs(const QStringList& addresses)
    {
        // Slots are filled by position, then the last one is set to the empty terminator. For
        // example, two addresses give address, address, empty, and the expectations show only the
        // two addresses.
        ValueArray a = ValueArray::Sized(0, static_cast<int>(addresses.size()));
        for (qsizetype i = 0; i < addresses.size(); ++i)
            a.Items[static_cast<std::size_t>(i)] = Value(addresses[i]);
        a.Items.back() = Value(QString());
        return Set("IPs", Value(std::move(a)));
    }

    const KeyedCollection& Get() const { return Record; }

private:
    KeyedCollection Record;
};

// Both the group row's key and the device prefix. Device rows are keyed by '*' and the address.
const QString Group = u"192.168.1."_qs;
const QColor Untouched(50, 64, 80); // the map cell's colour before any record

class RecordIntakeTest : public ::testing::Test {
protected:
    // Pictures go into the lists before the grid is set up with them. The custom sort must be
    // installed because the re-sort done on finishing uses it. The counts grid is set up before
    // the source is added. The map is laid out so that MapColour finds a cell for each host.
    void SetUp() override
    {
        // Every icon the intake may pick. Expectations compare icon positions in this list, so a
        // name missing here would break the comparison.
        AddPlainPictures(IL16, {"Unknown16", "FadedHorzLine16", "user-online", "user-offline", "AgeOK16",
                                "AgeProbably16", "AgeMaybe16", "AgeGreaterThan16", "Firewall16", "Domain16",
                                "Workgroup16", "PBar100Fade", "Phantom16", "Linux", "Win10", "Windows", "Apple",
                                "Laptop", "ServerOn", "WorkstationMonOn", "UnderCon16", "Ethernet16"});
        // The 9x17 pictures for the web marks of the address cell. Blank17 is the empty slot.
        AddPlainPictures(IL17, {"Blank17", "HTTP9x17", "HTTPS9x17", "HTTPHTTPS9x17"});
        // The grid takes the 16-pixel list, the 9x17 list and an empty third list in that order.
        NetBrowserColumns::InitNetBrowserGrid(Browser, false, {GridImagesOf(IL16), GridImagesOf(IL17), {}});
        NetBrowserSort::InstallCustomSort(Browser);
        Counts.InitGrid();
        Counts.ViewModel().SetImageList(ScanSources::IconList16, GridImagesOf(IL16));
        // Registers a source for this group, so its hidden-count cell exists. A group with no
        // unpingable devices then reads empty rather than "<no cell>".
        Counts.AddScanSource(Group + u'1', QString());
        Cells.LayOutAtStartUp();
    }

    // A device row as the sweep makes it, with the cells a running probe has written.
    int Device(const QString& ip)
    {
        const int row = NetBrowserRows::AddIP(Browser, u'*' + ip, IP_Addresses::IPPrefixOf(ip), ip, true,
                                              std::nullopt);
        // Each alive record prefixes this thread id with a minus: 5 becomes "-5", then "--5". The
        // offline path leaves it as the number 5.
        Browser.SetCellValue(row, u"NBThrdID"_qs, Value(std::int32_t{5}));
        // Source of the "(2 ms)" in the discovery cell.
        Browser.SetCellValue(row, u"NBPingMS"_qs, Value(std::int32_t{2}));
        Browser.SetCellValue(row, u"NBOn"_qs, Value(QString()));
        return row;
    }
    // Looks the row up by its key and converts the keyed record to the scanner's form. Alive
    // defaults to the boolean true, which the first test shows is the only value that takes the
    // alive path.
    void Done(const QString& ip, const RecordBuilder& record, const Value& alive = Value(true))
    {
        Intake.WSendDone(Browser.RowIndex(u'*' + ip), ip, DeviceRecordKeys::FromKeyed(record.Get()), alive,
                         IP_Addresses::IPPrefixOf(ip));
    }
    // A missing cell yields the text "<no cell>", so it fails a comparison instead of matching an
    // empty value.
    Value Cell(const QString& rowKey, const char* col) const
    {
        return Browser.CellValue(rowKey, QString::fromLatin1(col)).value_or(Value(u"<no cell>"_qs));
    }
    Value Cell(const char* col) const { return Cell(u"*192.168.1.20"_qs, col); }
    QString Text(const QString& rowKey, const char* col) const
    {
        return Browser.CellText(rowKey, QString::fromLatin1(col)).value_or(u"<no cell>"_qs);
    }
    int Icon16(const char* key) const { return IL16.Position(QString::fromLatin1(key)); }
    int Icon17(const char* key) const { return IL17.Position(QString::fromLatin1(key)); }
    // Walks every map cell for the one holding the host's last octet. An invalid colour means no
    // cell matched.
    QColor MapColour(const QString& ip) const
    {
        const int host = IP_Addresses::LastOctetOf(ip);
        for (int row = 1; row <= IPMap::Rows; ++row)
            for (int col = 1; col <= IPMap::Columns; ++col)
                if (IPMap::HostAt(row, col) == host)
                    return Cells.MiniIPGrid.CellColour(row, col);
        return {};
    }
    QString HiddenCount() const
    {
        return Sources.CellText(Group + ScanSources::SGStealthCnt, ScanSources::Column2SG).value_or(u"<no cell>"_qs);
    }
    // Children are numbered from 1. Keys come back in current display order.
    QStringList ChildOrder(const QString& group) const
    {
        QStringList keys;
        const int g = Browser.RowIndex(group);
        for (int i = 1; i <= Browser.RowChildCount(g); ++i)
            keys << Browser.RowKey(Browser.RowChild(g, i));
        return keys;
    }

    // Declaration order is construction order. Browser refers into BrowserRows, Counts takes
    // BrowserRows, and Intake, built last, takes references to the browser, counts, map, host and
    // log.
    KeyedImageList IL16{QSize(16, 16)};
    KeyedImageList IL17{QSize(9, 17)};
    NetBrowser BrowserRows;
    Grid& Browser = BrowserRows.ViewModel();
    ScanSources Counts{BrowserRows};
    const Grid& Sources = Counts.ViewModel();
    StatusCellGrids Cells;
    // The host stamps NBRefreshTime with Now and collects the auto-detected address lists. The map
    // test changes its MapPrefix.
    RecordingResultsHost Host{Group};
    RecordingLog Log;
    RecordIntake Intake{{BrowserRows, Counts, Cells.MiniIPGrid, Host, Log}};
};

// ---- The two paths ----

TEST_F(RecordIntakeTest, AnythingButTrueTakesTheOfflinePathOnly)
{
    // Only a boolean true is alive. The text "True", the number -1 and an empty value all count as
    // not alive.
    const std::vector<std::pair<const char*, Value>> notAlive{
        {"False", Value(false)}, {"the text True", Value(u"True"_qs)}, {"-1", Value(std::int32_t{-1})}, {"Empty", Value()}};
    int host = 40;
    for (const auto& [name, alive] : notAlive) {
        const QString ip = Group + QString::number(++host);
        const QString key = u'*' + ip;
        const int row = Device(ip);
        // Seeds cells the alive path would overwrite, to show the offline path leaves them as they
        // were.
        for (const char* col : {"NBAssetKey", "NBOS", "NBMac", "NBIPList", "MachineNameNB"})
            Browser.SetCellValue(row, QString::fromLatin1(col), Value(u"before"_qs));
        // The record carries a key and extra addresses that an alive record would write. Only its
        // status text reaches the row.
        Done(ip, RecordBuilder().Text("UniqueKey", u"asset-1"_qs).IPs({ip, u"10.9.9.9"_qs}).Text("DoneStat", u"No Device"_qs),
             alive);

        EXPECT_EQ(Cell(key, "NBOn"), Value(false)) << name;
        // Offline rows get the address centred and greyed, and the map cell gets the offline
        // colour.
        EXPECT_EQ(Browser.CellStyle(row, u"NBIP"_qs)->AlignH, GridAlignH::Center) << name;
        EXPECT_EQ(Browser.CellForeColor(row, u"NBIP"_qs), QColor(170, 170, 170)) << name;
        EXPECT_EQ(MapColour(ip), IPMap::Offline) << name;
        for (const char* col : {"NBAssetKey", "NBOS", "NBMac", "NBIPList", "MachineNameNB"})
            EXPECT_EQ(Cell(key, col), Value(u"before"_qs)) << name << " " << col;
        EXPECT_EQ(Cell(key, "NBThrdID"), Value(std::int32_t{5})) << name;
        // The finishing steps run on this path too.
        EXPECT_EQ(Cell(key, "NBScanStat"), Value(u"No Device"_qs)) << name;
        EXPECT_EQ(Cell(key, "NBStat"), Value(std::int16_t{0})) << name;
        EXPECT_EQ(Cell(key, "NBRefreshTime"), Value(Host.Now)) << name;
    }
    // The offline path reports no addresses to the host.
    EXPECT_TRUE(Host.AutoDetected.empty());
}

TEST_F(RecordIntakeTest, AnAliveRecordFillsTheRow)
{
    const int row = Device(u"192.168.1.20"_qs);
    // A 64-bit OS, two ports including HTTP, a share total as text with a unit, a boot date and a
    // second address exercise the conversions checked below.
    Done(u"192.168.1.20"_qs, RecordBuilder()
                                 .Text("UniqueKey", u"asset-20"_qs)
                                 .Set("OSBits", Value(std::int32_t{64}))
                                 .Text("OpenPorts", u"22-SSH, 80-HTTP"_qs)
                                 .Set("ShrGBTotal", Value(u"2.75 GB"_qs))
                                 .Set("BootDate", Value(OleDate(45000.25)))
                                 .IPs({u"192.168.1.20"_qs, u"172.16.4.20"_qs}));

    EXPECT_EQ(Cell("NBAssetKey"), Value(u"asset-20"_qs));
    EXPECT_EQ(Cell("NBOSOk"), Value(true));
    EXPECT_EQ(Cell("NBOS"), Value(u"Ubuntu 22.04"_qs));
    EXPECT_EQ(Browser.CellIcon(row, u"NBOS"_qs), Icon16("Linux"));
    EXPECT_EQ(Browser.CellExtraIcon(row, u"MachineNameNB"_qs), Icon16("Linux"));
    // The combined line is the long OS name plus the bits in brackets. With bits 0, as in the
    // second test, no bracket is added.
    EXPECT_EQ(Cell("NBOSNew"), Value(u"Ubuntu 22.04 (64-bit)"_qs));
    EXPECT_EQ(Cell("NBOSBits"), Value(std::int32_t{64}));
    EXPECT_EQ(Cell("NBOn"), Value(true));
    EXPECT_EQ(Cell("NBEstHops"), Value(std::int32_t{1}));
    EXPECT_EQ(MapColour(u"192.168.1.20"_qs), IPMap::Online);
    EXPECT_EQ(Cell("NBDiscShortMeth"), Value(u"Ping (2 ms)"_qs));
    EXPECT_EQ(Cell("NBMac"), Value(u"02-00-00-00-00-18"_qs));
    EXPECT_EQ(Browser.CellIcon(row, u"NBBrand"_qs), Icon16("Apple"));
    EXPECT_EQ(Cell("MachineNameNB"), Value(u"box"_qs));
    EXPECT_EQ(Cell("NBBootDate"), Value(OleDate(45000.25))); // as delivered, still a date
    // "2.75 GB" is stored as the number 2.75.
    EXPECT_EQ(Cell("NBGBTotal"), Value(2.75));
    EXPECT_EQ(Cell("NBIPList"), Value(u"192.168.1.20, 172.16.4.20"_qs));
    EXPECT_EQ(Cell("NBThrdID"), Value(u"-5"_qs));
    // "80-HTTP" among the ports gives the plain HTTP mark and the blue address colour.
    EXPECT_EQ(Browser.CellExtraIcon(row, u"NBIP"_qs), Icon17("HTTP9x17"));
    EXPECT_EQ(Browser.CellForeColor(row, u"NBIP"_qs), QColor(65, 90, 130));
    EXPECT_EQ(Cell("NBScanStat"), Value(u"Scan Complete"_qs));
    // A finished scan gets the faded full bar and a grey status colour.
    EXPECT_EQ(Browser.CellIcon(row, u"NBScanStat"_qs), Icon16("PBar100Fade"));
    EXPECT_EQ(Browser.CellForeColor(row, u"NBScanStat"_qs), QColor(170, 170, 170));
    EXPECT_FALSE(Browser.CellForeColor(row, u"MachineNameNB"_qs).isValid()); // the queued blue is gone
    // One report per alive record. The terminator is dropped, and the note names the address the
    // record came in on.
    ASSERT_EQ(Host.AutoDetected.size(), 1u);
    EXPECT_EQ(Host.AutoDetected[0].first, (QStringList{u"192.168.1.20"_qs, u"172.16.4.20"_qs}));
    EXPECT_EQ(Host.AutoDetected[0].second, u"Auto-detected from 192.168.1.20");
    EXPECT_TRUE(Log.Lines.isEmpty());
}

TEST_F(RecordIntakeTest, ASecondRecordKeepsWhatItDoesNotSay)
{
    Device(u"192.168.1.20"_qs);
    const OleDate clock(45100.75);
    Done(u"192.168.1.20"_qs, RecordBuilder()
                                 .Text("UniqueKey", u"asset-20"_qs)
                                 .Text("LongOS", u"Windows 10"_qs)
                                 .Text("OSAlias", u"Win10"_qs)
                                 .Set("OSBits", Value(std::int32_t{64}))
                                 .Text("NBGroup", u"LAB"_qs)
                                 .Text("NBMach", u"BOX"_qs)
                                 .Set("Clock", Value(clock))
                                 .Text("SNMPoid", u"1.3.6.1.4.1.311"_qs)
                                 .Set("NBSNMPOID", Value(true))
                                 .Set("WMIError", Value(std::int32_t{0}))
                                 .Set("ShrGBTotal", Value(1.5)));
    // This builder starts from the defaults, so group, NetBIOS name and clock are empty or zero,
    // and UniqueKey and WMIError are absent. The checks below show the first record's cells
    // survive these.
    Done(u"192.168.1.20"_qs, RecordBuilder()
                                 .Text("LongOS", u"Windows"_qs)
                                 .Text("OSAlias", u"Windows"_qs)
                                 .Text("SNMPoid", u"1.3.6.1.4.1.8072"_qs) // no marker: not written
                                 .Text("sAssetName", u"box2"_qs));

    EXPECT_EQ(Cell("NBAssetKey"), Value(u"asset-20"_qs));
    EXPECT_EQ(Cell("NBOS"), Value(u"Windows 10"_qs));
    // The alias cell keeps the first record's "Win10" although this record says "Windows".
    EXPECT_EQ(Cell("OSAliasNB"), Value(u"Win10"_qs));
    EXPECT_EQ(Cell("NBOSNew"), Value(u"Windows"_qs)); // the combined line follows every record
    EXPECT_EQ(Cell("NBOSBits"), Value(std::int32_t{64}));
    EXPECT_EQ(Cell("NBGroupName"), Value(u"LAB"_qs));
    EXPECT_EQ(Cell("NBNetBIOSName"), Value(u"BOX"_qs));
    EXPECT_EQ(Cell("NBClock"), Value(clock));
    EXPECT_EQ(Cell("NBSNMPOID"), Value(u"1.3.6.1.4.1.311"_qs));
    // The first record's error number 0 is kept, stored as the text "0".
    EXPECT_EQ(Cell("NBWMIErr"), Value(u"0"_qs));
    EXPECT_EQ(Cell("NBGBTotal"), Value(QString())); // 0: emptied
    EXPECT_EQ(Cell("MachineNameNB"), Value(u"box2"_qs));
    // Two alive records, two minus signs.
    EXPECT_EQ(Cell("NBThrdID"), Value(u"--5"_qs));
}

// ---- Presence states, marks and counts ----

TEST_F(RecordIntakeTest, PresenceStatesAndWhatFollowsThem)
{
    struct Case {
        const char* Name;
        bool Phantom, FoundMaybe;
        int TTL;
        bool Aborted;
        Value NBOn;
        std::optional<int> Hops;
        QColor Map;
        QString Status;
        QColor StatusColour;
    };
    const QColor grey(170, 170, 170), red(185, 65, 65);
    // Each case gets its own host from .101 up. NBOn holds true for a pingable device, "1" when
    // only a presence check found it, "2" when it gave no TTL, 3 when aborted and 4 for a phantom.
    // A phantom wins over every other flag, as the last case shows.
    const std::vector<Case> cases{
        {"online", false, false, 64, false, Value(true), 1, IPMap::Online, u"Done"_qs, grey},
        {"four hops", false, false, 125, false, Value(true), 4, IPMap::Online, u"Done"_qs, grey},
        {"TTL between the families", false, false, 100, false, Value(true), 29, IPMap::Online, u"Done"_qs, grey},
        {"TTL above 128", false, false, 180, false, Value(true), 76, IPMap::Online, u"Done"_qs, grey},
        {"presence check", false, true, 64, false, Value(u"1"_qs), {}, IPMap::Hidden, u"Done Unpingable?"_qs, grey},
        {"no TTL", false, false, 0, false, Value(u"2"_qs), {}, IPMap::Hidden, u"Done Unpingable?"_qs, grey},
        {"aborted", false, false, 64, true, Value(std::int16_t{3}), 1, IPMap::Online, u"Done"_qs, red},
        {"aborted without TTL", false, false, 0, true, Value(std::int16_t{3}), {}, IPMap::Hidden, u"Done"_qs, red},
        {"phantom", true, false, 64, false, Value(std::int16_t{4}), {}, IPMap::Phantom, u"Done"_qs, grey},
        {"phantom and aborted", true, true, 0, true, Value(std::int16_t{4}), {}, IPMap::Phantom, u"Done"_qs, red},
    };
    int host = 100;
    for (const Case& c : cases) {
        const QString ip = Group + QString::number(++host);
        const QString key = u'*' + ip;
        const int row = Device(ip);
        Done(ip, RecordBuilder()
                     .Set("IsAPhantom", Value(c.Phantom))
                     .Set("FoundMaybe", Value(c.FoundMaybe))
                     .Set("coPingTTL", Value(std::int32_t{c.TTL}))
                     .Set("Aborted", Value(c.Aborted))
                     .Text("DoneStat", u"Done"_qs));
        EXPECT_EQ(Cell(key, "NBOn"), c.NBOn) << c.Name;
        EXPECT_EQ(Cell(key, "NBEstHops"), c.Hops ? Value(std::int32_t{*c.Hops}) : Value()) << c.Name;
        EXPECT_EQ(MapColour(ip), c.Map) << c.Name;
        EXPECT_EQ(Cell(key, "NBScanStat"), Value(c.Status)) << c.Name;
        EXPECT_EQ(Browser.CellForeColor(row, u"NBScanStat"_qs), c.StatusColour) << c.Name;
        if (c.Phantom) {
            EXPECT_EQ(Cell(key, "NBDevDispType"), Value(u"Phantom?"_qs)) << c.Name;
            EXPECT_EQ(Browser.CellIcon(row, u"NBDevDispType"_qs), Icon16("Phantom16")) << c.Name;
        }
    }
    // Of the ten devices, the presence-check one and the one without a TTL do not answer pings.
    EXPECT_EQ(Cell(Group, "NBOn"), Value(2.0));
    // The caption counts every device row in the group, then the unpingable ones.
    EXPECT_EQ(Text(Group, "MachineNameNB"), u"192.168.1.x (10 devices, 2 unpingable)");
    EXPECT_EQ(HiddenCount(), u"2 found");
}

TEST_F(RecordIntakeTest, ARescanNeverInflatesTheCounts)
{
    Device(u"192.168.1.20"_qs);
    Device(u"192.168.1.21"_qs);
    const RecordBuilder noTTL = RecordBuilder().Set("coPingTTL", Value(std::int32_t{0}));
    // The same device finished three times counts once.
    for (int scan = 0; scan < 3; ++scan)
        Done(u"192.168.1.20"_qs, noTTL);
    EXPECT_EQ(Cell(Group, "NBOn"), Value(1.0));
    EXPECT_EQ(Text(Group, "MachineNameNB"), u"192.168.1.x (2 devices, 1 unpingable)");
    EXPECT_EQ(HiddenCount(), u"1 found");
    EXPECT_EQ(Cell("NBScanStat"), Value(u"Scan Complete Unpingable?"_qs));

    // A second device, unpingable through the presence check this time, raises the count to 2.
    Done(u"192.168.1.21"_qs, RecordBuilder().Set("FoundMaybe", Value(true)));
    EXPECT_EQ(Text(Group, "MachineNameNB"), u"192.168.1.x (2 devices, 2 unpingable)");
    EXPECT_EQ(HiddenCount(), u"2 found");

    // The device answers pings now: its mark goes and the counts follow.
    Done(u"192.168.1.20"_qs, RecordBuilder().Text("DoneStat", u"Scan Complete Unpingable?"_qs));
    EXPECT_EQ(Cell("NBOn"), Value(true));
    EXPECT_EQ(Cell("NBScanStat"), Value(u"Scan Complete"_qs));
    EXPECT_EQ(Cell(Group, "NBOn"), Value(1.0));
    EXPECT_EQ(Text(Group, "MachineNameNB"), u"192.168.1.x (2 devices, 1 unpingable)");
    EXPECT_EQ(HiddenCount(), u"1 found");

    // Once the last unpingable device answers, the counts read zero, not empty, and the caption
    // drops its unpingable part.
    Done(u"192.168.1.21"_qs, RecordBuilder());
    EXPECT_EQ(Cell(Group, "NBOn"), Value(0.0));
    EXPECT_EQ(Text(Group, "MachineNameNB"), u"192.168.1.x (2 devices)");
    EXPECT_EQ(HiddenCount(), u"0 found");
}

TEST_F(RecordIntakeTest, AGroupWithoutUnpingableDevicesKeepsItsCellsEmpty)
{
    Device(u"192.168.1.20"_qs);
    Done(u"192.168.1.20"_qs, RecordBuilder());
    // When no device was ever unpingable, the count cells stay empty and the caption says "1
    // device" in the singular.
    EXPECT_EQ(Cell(Group, "NBOn"), Value());
    EXPECT_EQ(HiddenCount(), QString());
    EXPECT_EQ(Text(Group, "MachineNameNB"), u"192.168.1.x (1 device)");
}

TEST_F(RecordIntakeTest, TheMapFollowsOnlyItsOwnGroup)
{
    // The map shows another prefix, so neither the alive nor the offline record paints this
    // group's cell.
    Host.MapPrefix = u"10.0.0."_qs;
    Device(u"192.168.1.20"_qs);
    Done(u"192.168.1.20"_qs, RecordBuilder());
    Done(u"192.168.1.20"_qs, RecordBuilder(), Value(false));
    EXPECT_EQ(MapColour(u"192.168.1.20"_qs), Untouched);
}

// ---- Type, marks and finishing ----

TEST_F(RecordIntakeTest, TheDeviceTypeTheRowShows)
{
    struct Case {
        QString Type;
        int Accuracy;
        QString VM, LongOS;
        bool WinPC;
        QString DevType, Display;
        int Stored;
        const char* Icon;
    };
    // An empty type shows "Unknown", stores accuracy 0 and takes Unknown16. A laptop on a Windows
    // PC becomes "Windows Laptop". A VM adds " VM" to the display. At 100% the long OS name with "
    // VM" replaces the type. At 0% no percentage is shown.
    const std::vector<Case> cases{
        {QString(), 80, QString(), u"Ubuntu"_qs, false, u"Unknown"_qs, u"Unknown"_qs, 0, "Unknown16"},
        {u"Laptop"_qs, 80, QString(), u"Windows 10"_qs, true, u"Windows Laptop"_qs, u"Windows Laptop (80%)"_qs, 80,
         "Windows"},
        {u"Server"_qs, 80, u"VMware"_qs, u"Windows Server"_qs, true, u"Server"_qs, u"Server (80%) VM"_qs, 80,
         "ServerOn"},
        {u"Linux PC"_qs, 100, u"VMware"_qs, u"Darwin 23"_qs, false, u"Darwin 23 VM"_qs, u"Darwin 23 VM"_qs, 100,
         "UnderCon16"},
        {u"Desktop"_qs, 0, QString(), QString(), false, u"Desktop"_qs, u"Desktop"_qs, 0, "WorkstationMonOn"},
    };
    int host = 50;
    for (const Case& c : cases) {
        const QString ip = Group + QString::number(++host);
        const QString key = u'*' + ip;
        const int row = Device(ip);
        Done(ip, RecordBuilder()
                     .Text("DeviceType", c.Type)
                     .Set("DevTypeAcc", Value(std::int32_t{c.Accuracy}))
                     .Text("VMTypeOut", c.VM)
                     .Text("LongOS", c.LongOS)
                     .Set("IsWinPC", Value(c.WinPC)));
        EXPECT_EQ(Cell(key, "NBDevType"), Value(c.DevType)) << c.DevType.toStdString();
        EXPECT_EQ(Cell(key, "NBDevDispType"), Value(c.Display)) << c.DevType.toStdString();
        EXPECT_EQ(Cell(key, "NBDevTypeAcc"), Value(std::int32_t{c.Stored})) << c.DevType.toStdString();
        EXPECT_EQ(Cell(key, "NBIsWinPC"), Value(c.WinPC)) << c.DevType.toStdString();
        EXPECT_EQ(Browser.CellIcon(row, u"MachineNameNB"_qs), Icon16(c.Icon)) << c.DevType.toStdString();
        EXPECT_EQ(Browser.CellIcon(row, u"NBDevDispType"_qs), Icon16(c.Icon)) << c.DevType.toStdString();
    }
}

TEST_F(RecordIntakeTest, DiscoveryFirewallDomainAndAgeMarks)
{
    const int row = Device(u"192.168.1.20"_qs);
    // Found first by ARP, firewalled, in a domain, with a dated MAC and a brand that has no
    // picture.
    Done(u"192.168.1.20"_qs, RecordBuilder()
                                 .Text("1stFoundBy", u"ARP"_qs)
                                 .Set("IsFirewalled", Value(true))
                                 .Text("NBGroup", u"CORP"_qs)
                                 .Set("NBIsDomain", Value(true))
                                 .Set("MACDate", Value(*OleDate::FromParts(2015, 6, 1)))
                                 .Text("EstDateMadeAcc", u"OK"_qs)
                                 .Text("Brand", u"NoSuchBrand"_qs));
    EXPECT_EQ(Cell("NBDiscShortMeth"), Value(u"ARP"_qs));
    // Without ping in the first finder, the method shows bare with the offline person mark. The
    // firewall mark takes the main icon slot of the same cell.
    EXPECT_EQ(Browser.CellExtraIcon(row, u"NBDiscShortMeth"_qs), Icon16("user-offline"));
    EXPECT_EQ(Browser.CellIcon(row, u"NBDiscShortMeth"_qs), Icon16("Firewall16"));
    EXPECT_EQ(Cell("NBIsFWed"), Value(true));
    EXPECT_EQ(Browser.CellExtraIcon(row, u"NBIsFWed"_qs), Icon16("Firewall16"));
    EXPECT_EQ(Cell("NBGroupName"), Value(u"CORP"_qs));
    EXPECT_EQ(Browser.CellExtraIcon(row, u"NBGroupName"_qs), Icon16("Domain16"));
    // Only the year of the MAC date is kept, as a number.
    EXPECT_EQ(Cell("NBMacDate"), Value(2015.0));
    EXPECT_EQ(Cell("NBMacDateAcc"), Value(u"OK"_qs));
    EXPECT_EQ(Browser.CellExtraIcon(row, u"NBMacDate"_qs), Icon16("AgeOK16"));
    EXPECT_EQ(Cell("NBBrand"), Value(u"NoSuchBrand"_qs));
    // An unknown brand gets the faded line instead of a picture.
    EXPECT_EQ(Browser.CellIcon(row, u"NBBrand"_qs), Icon16("FadedHorzLine16"));

    // A later record without those marks writes none of them, and no date says "Unknown".
    Done(u"192.168.1.20"_qs, RecordBuilder().Text("EstDateMadeAcc", u"OK"_qs));
    EXPECT_EQ(Cell("NBIsFWed"), Value(true));
    EXPECT_EQ(Cell("NBGroupName"), Value(u"CORP"_qs));
    EXPECT_EQ(Cell("NBMacDate"), Value(u"Unknown"_qs));
    EXPECT_EQ(Cell("NBMacDateAcc"), Value(u"OK"_qs));
    EXPECT_EQ(Browser.CellExtraIcon(row, u"NBMacDate"_qs), Icon16("Unknown16"));
    EXPECT_EQ(Browser.CellIcon(row, u"NBBrand"_qs), Icon16("Apple"));
}

TEST_F(RecordIntakeTest, WebMarksOfTheAddressCell)
{
    struct Case {
        QString Ports;
        const char* Icon; // null: the slot stays blank
        bool Coloured;
    };
    // Port 80 and port 443 each give their own mark, and both together give the combined one.
    // "8080-HTTP" and "80-HTTP[401]" give no mark and no colour. "22-SSH" names no web service.
    const std::vector<Case> cases{
        {u"80-HTTP, 443-HTTPS"_qs, "HTTPHTTPS9x17", true},
        {u"443-HTTPS"_qs, "HTTPS9x17", true},
        {u"8080-HTTP"_qs, nullptr, false},
        {u"80-HTTP[401]"_qs, nullptr, false},
        {u"22-SSH"_qs, nullptr, false},
    };
    int host = 60;
    for (const Case& c : cases) {
        // A neighbour not yet finished: its address cell has no slot until a device of the group
        // mentions a web service.
        const QString neighbour = Group + QString::number(++host);
        const int other = Device(neighbour);
        const QString ip = Group + QString::number(++host);
        const int row = Device(ip);
        EXPECT_EQ(Browser.CellExtraIconList(other, u"NBIP"_qs), 0);
        Done(ip, RecordBuilder().Text("OpenPorts", c.Ports));
        // The finished row always gets the 9x17 slot, even when its icon is only Blank17.
        EXPECT_EQ(Browser.CellExtraIconList(row, u"NBIP"_qs), GridStyle::IconList9x17) << c.Ports.toStdString();
        EXPECT_EQ(Browser.CellExtraIcon(row, u"NBIP"_qs), Icon17(c.Icon ? c.Icon : "Blank17")) << c.Ports.toStdString();
        EXPECT_EQ(Browser.CellForeColor(row, u"NBIP"_qs).isValid(), c.Coloured) << c.Ports.toStdString();
        if (c.Coloured) {
            EXPECT_EQ(Browser.CellForeColor(row, u"NBIP"_qs), QColor(65, 90, 130));
        }
        // Any port text containing "HTTP" gives the group's other rows the slot, even when no mark
        // was chosen.
        const bool switched = c.Ports.contains(u"HTTP"_qs);
        EXPECT_EQ(Browser.CellExtraIconList(other, u"NBIP"_qs), switched ? GridStyle::IconList9x17 : 0)
            << c.Ports.toStdString();
        // Start the next case from a group whose cells have no slot.
        for (int i = 1; i <= Browser.RowChildCount(Group); ++i)
            Browser.SetCellExtraIconList(Browser.RowChild(Browser.RowIndex(Group), i), u"NBIP"_qs, 0);
        GridCellStyle defaults = *Browser.ColDefaultCell(u"NBIP"_qs);
        defaults.ExtraIconList = 0;
        Browser.SetColDefaultCell(u"NBIP"_qs, defaults);
    }
}

TEST_F(RecordIntakeTest, FinishingClearsTheProbesMarks)
{
    struct Case {
        Value ConnMark;
        Value After;
    };
    // A mark reading as a positive number, whether text or integer, is cleared. "0" and
    // non-numeric text are kept.
    const std::vector<Case> cases{
        {Value(u"3"_qs), Value(QString())},
        {Value(std::int32_t{1}), Value(QString())},
        {Value(u"0"_qs), Value(u"0"_qs)},
        {Value(u"busy"_qs), Value(u"busy"_qs)},
    };
    for (const Case& c : cases) {
        const int row = Device(u"192.168.1.20"_qs);
        Browser.SetCellValue(row, u"NBConnSema"_qs, c.ConnMark);
        // The sweep's "*" stays until finishing sets the status to 0.
        EXPECT_EQ(Cell("NBStat"), Value(u"*"_qs));
        Done(u"192.168.1.20"_qs, RecordBuilder());
        EXPECT_EQ(Cell("NBConnSema"), c.After) << c.ConnMark.ToText().toStdString();
        EXPECT_EQ(Cell("NBStat"), Value(std::int16_t{0}));
    }
}

TEST_F(RecordIntakeTest, TheResortCoversExactlyTheGroupsDevices)
{
    // Added in descending order per group, so the child order shows whether a group was re-sorted.
    for (const char* ip : {"192.168.1.30", "192.168.1.20", "192.168.1.10", "10.0.0.9", "10.0.0.3", "10.0.0.5"})
        Device(QString::fromLatin1(ip));
    const QStringList firstGroup{u"*192.168.1.30"_qs, u"*192.168.1.20"_qs, u"*192.168.1.10"_qs};
    ASSERT_EQ(ChildOrder(Group), firstGroup);

    // The second group sits below the first: its device rows are sorted, the first group's stay.
    Done(u"10.0.0.9"_qs, RecordBuilder());
    EXPECT_EQ(ChildOrder(u"10.0.0."_qs), (QStringList{u"*10.0.0.3"_qs, u"*10.0.0.5"_qs, u"*10.0.0.9"_qs}));
    EXPECT_EQ(ChildOrder(Group), firstGroup);
    EXPECT_EQ(Browser.RowIndex(Group), 1);
    EXPECT_EQ(Browser.RowIndex(u"10.0.0."_qs), 5);

    // Now the first group is sorted. Its children only change places, so the second group's row
    // stays at 5.
    Done(u"192.168.1.20"_qs, RecordBuilder());
    EXPECT_EQ(ChildOrder(Group), (QStringList{u"*192.168.1.10"_qs, u"*192.168.1.20"_qs, u"*192.168.1.30"_qs}));
    EXPECT_EQ(Browser.RowIndex(u"10.0.0."_qs), 5);
}

TEST_F(RecordIntakeTest, ARowThatIsNotThereChangesNothing)
{
    Device(u"192.168.1.20"_qs);
    const int rows = Browser.RowCount();
    const DeviceRecord record = DeviceRecordKeys::FromKeyed(RecordBuilder().Get());
    // Row 0 and the row one past the count are both outside the grid. Neither call adds a row.
    Intake.WSendDone(0, u"192.168.1.99"_qs, record, Value(true), Group);
    Intake.WSendDone(rows + 1, u"192.168.1.99"_qs, record, Value(true), Group);
    EXPECT_EQ(Browser.RowCount(), rows);
}

} // namespace
