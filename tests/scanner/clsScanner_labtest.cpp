// The scanner as the engine drives it, through a worker, against every kind of lab host: the
// events each probe raises (a start, progress, exactly one end), the record's facts, the asset
// database, the scanner's own sweep, and an abort at any step.

#include "scanner/clsScanner.h"

#include "core/KeyedCollection.h"
#include "platform/worker/AsyncControl.h"
#include "scanner/DeviceRecordKeys.h"
#include "scanner/ResultTable.h"
#include "support/CoreWait.h"
#include "support/EventLoopWait.h"
#include "support/Lab.h"
#include "support/LabChanges.h"
#include "scanner/ProbeProtocol.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

namespace Field = ProbeProtocol::SweepField;
namespace Summary = ProbeProtocol::SweepSummary;

struct Events {
    std::vector<WSendEvent> WSend;
    std::vector<WSendEvent> NewSend;
    std::vector<ScanStatEnvEvent> Status;
    bool Finished = false;

    std::vector<const WSendEvent*> Terminal() const
    {
        std::vector<const WSendEvent*> ends;
        for (const WSendEvent& e : WSend)
            if (e.Index == -1 || (e.Index == 1 && e.sSubCase == u"Done"))
                ends.push_back(&e);
        return ends;
    }
    const WSendEvent* SubCase(const QString& subCase) const
    {
        for (const WSendEvent& e : WSend)
            if (e.sSubCase == subCase)
                return &e;
        return nullptr;
    }
};

class ScannerRig {
public:
    ScannerRig()
    {
        clsScanner::Register();
        DbPath = Dir.filePath(QStringLiteral("QuarvelinDetect.db"));
        QFile::copy(QStringLiteral(QUARVELIN_ASSET_DB), DbPath);
        QFile::setPermissions(DbPath, QFile::ReadOwner | QFile::WriteOwner);
        Settings->Add(Value(DbPath), ProbeProtocol::SettingKey::Database);
        Settings->Add(Value(std::int16_t{1000}), ProbeProtocol::SettingKey::PingTimeout);
        Settings->Add(Value(std::int16_t{2}), ProbeProtocol::SettingKey::PingCount);
        Settings->Add(Value(QStringLiteral("public|") + QString::fromLatin1(Lab::SnmpCommunity)),
                      ProbeProtocol::SettingKey::Communities);
        QObject::connect(&Worker, &AsyncControl::WSend, [this](const WSendEvent& e) { Seen.WSend.push_back(e); });
        QObject::connect(&Worker, &AsyncControl::NewSend, [this](const WSendEvent& e) { Seen.NewSend.push_back(e); });
        QObject::connect(&Worker, &AsyncControl::ScanStatEnv,
                         [this](const ScanStatEnvEvent& e) { Seen.Status.push_back(e); });
        QObject::connect(&Worker, &AsyncControl::OnFinish,
                         [this](const QString&, std::uint64_t) { Seen.Finished = true; });
        Created = Worker.CreateWorker(clsScanner::ProgID).Ok;
    }

    // The sweep's record of a host: answering (pingable) or found through ARP only.
    static Value SweptRecord(std::uint32_t address, bool pingable)
    {
        ValueArray cells = ValueArray::Sized(0, Field::Count - 1);
        cells.Items[Field::Address] = Value(Ipv4(address));
        cells.Items[Field::Pingable] = Value(pingable);
        cells.Items[Field::IcmpStatus] = Value(std::int32_t{pingable ? 0 : 11010});
        cells.Items[Field::ReplyMs] = Value(std::int32_t{pingable ? 1 : -1});
        cells.Items[Field::ReplyTTL] = Value(std::int32_t{pingable ? 64 : 0});
        cells.Items[Field::Found] = Value(true);
        cells.Items[Field::Tries] = Value(std::int32_t{1});
        return Value(std::move(cells));
    }
    // An address the scanner's own sweep reported silent, without a MAC, as the intake hands it on.
    static Value SilentRecord(std::uint32_t address)
    {
        ValueArray cells = ValueArray::Sized(0, Field::Count - 1);
        cells.Items[Field::Address] = Value(Ipv4(address));
        cells.Items[Field::Pingable] = Value(false);
        cells.Items[Field::IcmpStatus] = Value(std::int16_t{11010});
        cells.Items[Field::Found] = Value(true);
        return Value(std::move(cells));
    }
    static Value PresenceRecord()
    {
        ValueArray cells = ValueArray::Sized(0, Field::Count - 1);
        cells.Items[Field::IcmpStatus] = Value(std::int32_t{11010});
        return Value(std::move(cells));
    }
    static QString Ipv4(std::uint32_t a)
    {
        return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255);
    }

    // Starts a probe of address as the engine does; true when it started.
    bool Begin(std::uint32_t address, const Value& record)
    {
        Seen = {};
        const QString target = Ipv4(address);
        const QString prefix = target.left(target.lastIndexOf(u'.') + 1);
        const Value settings(ObjectRef::Of(Settings));
        const AsyncControl::PreparedCall define{QStringLiteral("DefineValues"), {record, Value(false), settings, Value(true)}};
        WorkerArgs args{Value(std::int32_t{3}), Value(true), Value(prefix), Value(target), Value(u'*' + target),
                        Value(u'*' + target), Value(QStringLiteral("198.51.100.1,")), settings, Value(QString()),
                        Value(QString()), Value(QString()), Value(QString()), Value(), settings};
        return Worker.AsyncCall(QStringLiteral("Begin_ProbeDev"), args, nullptr, &define).Ok;
    }
    bool WaitFinished(int limitMs = 30000) { return RunEventsUntil([this] { return Seen.Finished; }, limitMs); }
    // Sweeps the group ("198.51.100.") as the engine asks for it; true when the sweep ran to its end.
    bool Sweep(const QString& group)
    {
        Seen = {};
        WorkerArgs args{Value(group), Value(group + u'0'), Value(QString()), Value(QString()),
                        Value(ObjectRef::Of(Settings))};
        return Worker.AsyncCall(QStringLiteral("Begin_AsyncPing"), args).Ok && WaitFinished();
    }
    WorkerArgs Finish()
    {
        WorkerArgs out;
        Worker.AsyncCall(QStringLiteral("Finish_ProbeDev"), out);
        return out;
    }
    // Probes and returns the record of the "Done" event (null when the probe ended without one).
    std::shared_ptr<const KeyedCollection> Probe(std::uint32_t address, const Value& record)
    {
        if (!Begin(address, record) || !WaitFinished())
            return nullptr;
        const WSendEvent* done = Seen.SubCase(QStringLiteral("Done"));
        return done && done->Record ? std::make_shared<const KeyedCollection>(DeviceRecordKeys::ToKeyed(*done->Record))
                                    : nullptr;
    }
    int AssetRows(const QString& address)
    {
        sqlite3* db = nullptr;
        int count = -1;
        if (sqlite3_open_v2(QFile::encodeName(DbPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM tbl_Assets a JOIN tbl_AssetIPs i ON "
                                       "i.aip_UniqueKey = a.ast_UniqueKey WHERE i.aip_IPAddress = ?1",
                                   -1, &st, nullptr) == SQLITE_OK) {
                const QByteArray text = address.toUtf8();
                sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW)
                    count = sqlite3_column_int(st, 0);
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return count;
    }

    QTemporaryDir Dir;
    QString DbPath;
    std::shared_ptr<KeyedCollection> Settings = std::make_shared<KeyedCollection>();
    AsyncControl Worker;
    Events Seen;
    bool Created = false;
};

QString Key(const std::shared_ptr<const KeyedCollection>& record, const char* key)
{
    return record ? record->Item(QString::fromLatin1(key)).value_or(Value()).ToText() : QString();
}

} // namespace

TEST(ScannerLab, EachKindOfHostGivesItsFacts)
{
    QUARVELIN_REQUIRE_LAB_SERVICE(Lab::Service::Dnsmasq);
    ScannerRig rig;
    ASSERT_TRUE(rig.Created);
    const struct {
        const char* Name;
        int Host;
        bool Pingable;
        const char* Key;
        const char* Contains;
    } cases[] = {
        {"named answering host", Lab::FirstAnswering, true, "RevDNS", "h10.lab.test"},
        {"web server", Lab::WebHost, true, "OpenPorts", "80-HTTP"},
        {"web server's banner", Lab::WebHost, true, "HTTPServ", "Python"},
        {"TLS web server", Lab::TlsWebHost, true, "OpenPorts", "443-HTTPS"},
        {"NetBIOS name", Lab::NmbdHost, true, "NBMach", Lab::NmbdName},
        {"NetBIOS group", Lab::NmbdHost, true, "NBGroup", Lab::Workgroup},
        {"SNMP system name", Lab::SnmpHost, true, "sAssetName", "h24"},
        {"SNMP system", Lab::SnmpHost, true, "OSString", Lab::SnmpSysDescrStart},
        {"SSH server", Lab::SshHost, true, "OSString", "OpenSSH"},
        {"ARP-only host", Lab::FirstSilent, false, "1stFoundBy", "ARP"},
        {"hostile host", Lab::HostileHost, true, "DoneStat", "Scan Complete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::uint32_t address = Lab::Net(c.Host);
        const auto record = rig.Probe(address, ScannerRig::SweptRecord(address, c.Pingable));
        ASSERT_TRUE(record);
        EXPECT_TRUE(Key(record, c.Key).contains(QString::fromLatin1(c.Contains))) << Key(record, c.Key).toStdString();
        EXPECT_FALSE(Key(record, "MAC").isEmpty());
        // A start first, one end, and the end is the last thing the probe says.
        ASSERT_FALSE(rig.Seen.WSend.empty());
        EXPECT_EQ(rig.Seen.WSend.front().Index, -4);
        EXPECT_EQ(rig.Seen.Terminal().size(), 1u);
        EXPECT_EQ(rig.Seen.Terminal().front(), &rig.Seen.WSend.back());
        EXPECT_EQ(rig.Seen.WSend.back().vOut.TryBool(), true);
        const WorkerArgs out = rig.Finish();
        ASSERT_GT(out.size(), 12u);
        EXPECT_EQ(out[9].ToText(), ScannerRig::Ipv4(address));
        EXPECT_EQ(out[12].TryBool(), true);
        EXPECT_EQ(rig.AssetRows(ScannerRig::Ipv4(address)), 1);
    }
}

TEST(ScannerLab, PresenceChecksFindWhatAnswersAndNothingElse)
{
    QUARVELIN_REQUIRE_LAB();
    ScannerRig rig;
    ASSERT_TRUE(rig.Created);
    // A host that drops pings but answers ARP and TCP is found by the check.
    const auto silent = rig.Probe(Lab::Net(Lab::FirstSilent), ScannerRig::PresenceRecord());
    ASSERT_TRUE(silent);
    EXPECT_EQ(Key(silent, "FoundMaybe"), u"True");
    EXPECT_TRUE(rig.Seen.SubCase(QStringLiteral("MaybeOnline")));
    EXPECT_EQ(rig.Seen.Terminal().size(), 1u);

    // An empty address ends in "not found", flagged as a presence check.
    ASSERT_TRUE(rig.Begin(Lab::Empty(5), ScannerRig::PresenceRecord()));
    ASSERT_TRUE(rig.WaitFinished());
    ASSERT_EQ(rig.Seen.Terminal().size(), 1u);
    EXPECT_EQ(rig.Seen.Terminal().front()->Index, -1);
    EXPECT_EQ(rig.Seen.Terminal().front()->vOut.TryBool(), true);
    EXPECT_EQ(rig.Finish()[12].TryBool(), false);
    EXPECT_EQ(rig.AssetRows(ScannerRig::Ipv4(Lab::Empty(5))), 0);
}

// A probe that finds nothing ends by what the sweep knew: a host the sweep heard has gone, and is
// shown as a phantom with its record; an address the sweep reported silent was never there, and
// gets no record (a record would make a device row).
TEST(ScannerLab, WhatTheSweepHeardDecidesBetweenAPhantomAndNothing)
{
    QUARVELIN_REQUIRE_LAB();
    ScannerRig rig;
    ASSERT_TRUE(rig.Created);
    // The sweep found it in the neighbour table; nothing is at the address now.
    const std::uint32_t gone = Lab::Net(120);
    Value heard = ScannerRig::SweptRecord(gone, false);
    heard.MutableArray()->Items[Field::MAC] = Value(QStringLiteral("02-00-00-00-00-78"));
    const auto phantom = rig.Probe(gone, heard);
    ASSERT_TRUE(phantom);
    ASSERT_EQ(rig.Seen.Terminal().size(), 1u);
    EXPECT_EQ(rig.Seen.Terminal().front()->vOut.TryBool(), true) << "shown through the alive path";
    EXPECT_EQ(Key(phantom, "IsAPhantom"), u"True");
    EXPECT_EQ(Key(phantom, "DoneStat"), u"Not Responding");

    const std::uint32_t silent = Lab::Net(121);
    ASSERT_TRUE(rig.Begin(silent, ScannerRig::SilentRecord(silent)));
    ASSERT_TRUE(rig.WaitFinished());
    ASSERT_EQ(rig.Seen.Terminal().size(), 1u);
    EXPECT_EQ(rig.Seen.Terminal().front()->Index, -1);
    EXPECT_EQ(rig.Seen.Terminal().front()->vOut.TryBool(), true) << "a presence check that timed out";
    EXPECT_EQ(rig.Finish()[12].TryBool(), false);
    EXPECT_EQ(rig.AssetRows(ScannerRig::Ipv4(silent)), 0);
}

TEST(ScannerLab, AnAbortEndsAProbeAtOnce)
{
    QUARVELIN_REQUIRE_LAB();
    ScannerRig rig;
    ASSERT_TRUE(rig.Created);
    // The routed address that loops never answers: every step would wait out its time-out.
    for (int delayMs : {5, 150, 600, 1500}) {
        SCOPED_TRACE(delayMs);
        ASSERT_TRUE(rig.Begin(Lab::LoopingAddress, ScannerRig::PresenceRecord()));
        RunEventsUntil([] { return false; }, delayMs);
        // Timed on the two threads the abort passes through, less their waits for a core.
        const OwnTime took({CoreWait::ThisThread(), pid_t(rig.Worker.ThreadID())});
        ASSERT_TRUE(rig.Worker.PostThreadMessage(WorkerObject::EngineThreadMessage, 0, WorkerObject::AbortParam));
        ASSERT_TRUE(rig.Worker.Wait(60000));
        EXPECT_LT(took.ElapsedMs(), 100);
        ASSERT_TRUE(rig.WaitFinished(60000));
        EXPECT_EQ(rig.Seen.Terminal().size(), 1u);
    }
}

TEST(ScannerLab, TheScannersOwnSweepReportsRepliesAndSilence)
{
    QUARVELIN_REQUIRE_LAB();
    ScannerRig rig;
    ASSERT_TRUE(rig.Created);
    ASSERT_TRUE(rig.Sweep(QStringLiteral("198.51.100.")));

    ASSERT_GE(rig.Seen.WSend.size(), 2u);
    EXPECT_EQ(rig.Seen.WSend.front().sSubCase, u"Start");
    QStringList replied;
    for (const WSendEvent& e : rig.Seen.WSend) {
        if (e.sSubCase != u"Ping")
            continue;
        EXPECT_EQ(e.sCaseName, u"198.51.100.");
        for (int row = 0; row < ResultTable::DataRows(e.vOut); ++row)
            replied << ResultTable::Cell(e.vOut, Field::Address, row).ToText();
    }
    const WSendEvent& done = rig.Seen.WSend.back();
    ASSERT_EQ(done.sSubName, u"PSRangeDone");
    EXPECT_EQ(done.sMastKey, u"198.51.100.");
    QStringList silentWithMac;
    const int silentRows = ResultTable::DataRows(done.vOut);
    for (int row = 0; row < silentRows; ++row)
        if (!ResultTable::Cell(done.vOut, Field::MAC, row).ToText().isEmpty())
            silentWithMac << ResultTable::Cell(done.vOut, Field::Address, row).ToText();
    // Every answering host replied once, the ones that drop pings are silent with a MAC, and
    // every address is reported exactly once.
    for (int host = Lab::FirstAnswering; host <= Lab::LastAnswering; ++host)
        EXPECT_EQ(replied.count(ScannerRig::Ipv4(Lab::Net(host))), 1) << host;
    for (int host = Lab::FirstSilent; host <= Lab::LastSilent; ++host)
        EXPECT_TRUE(silentWithMac.contains(ScannerRig::Ipv4(Lab::Net(host)))) << host;
    EXPECT_EQ(replied.size() + silentRows, 254);
}

// 203.0.113.0/24 was reached directly until the scanner's address on it was taken off; now the
// router answers for it. What the neighbour table kept of it from then (entries still resolving,
// failed ones, a learned one) tells nothing of who is there now: the sweep counts none of them and
// gives no silent address a MAC, so every address of the network is left for a presence check,
// and the check of the address with the learned entry finds nobody.
TEST(ScannerLab, NeighbourEntriesLeftFromWhenTheNetworkWasDirectTellNothing)
{
    QUARVELIN_REQUIRE_LAB();
    const Lab::LeftoverNeighbours resolving("203.0.113.", 2, 120, "incomplete");
    const Lab::LeftoverNeighbours failed("203.0.113.", 121, 253, "failed");
    const Lab::LeftoverNeighbours learned("203.0.113.", 254, 254, "stale", "00:00:0c:13:37:fe");
    ASSERT_TRUE(resolving.Made() && failed.Made() && learned.Made());
    const Lab::Change ownAddressOff = Lab::TakeOffOwnAddress("203.0.113.1/24");
    ASSERT_TRUE(ownAddressOff.Made());
    ScannerRig rig;
    ASSERT_TRUE(rig.Created);
    ASSERT_TRUE(rig.Sweep(QStringLiteral("203.0.113.")));

    const WSendEvent& done = rig.Seen.WSend.back();
    ASSERT_EQ(done.sSubName, u"PSRangeDone");
    const int silentRows = ResultTable::DataRows(done.vOut);
    EXPECT_EQ(silentRows, 254);
    EXPECT_EQ(ResultTable::Cell(done.vOut, Summary::InvalidEntries, silentRows).ToText().toStdString(), "0") << "invalid entries counted";
    EXPECT_EQ(ResultTable::Cell(done.vOut, Summary::LearnedEntries, silentRows).ToText().toStdString(), "0") << "learned entries counted";
    for (int row = 0; row < silentRows; ++row)
        EXPECT_EQ(ResultTable::Cell(done.vOut, Field::MAC, row).ToText().toStdString(), "")
            << ResultTable::Cell(done.vOut, Field::Address, row).ToText().toStdString();

    EXPECT_FALSE(rig.Probe(Lab::Empty(254), ScannerRig::PresenceRecord())) << "a device of a leftover entry";
    EXPECT_EQ(rig.Finish()[12].TryBool(), false);
    EXPECT_EQ(rig.AssetRows(ScannerRig::Ipv4(Lab::Empty(254))), 0);
}
