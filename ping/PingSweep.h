#pragma once
// The local ICMP sweep of one /24 network: the 254 hosts of a prefix are pinged once each in the
// interleaved send order (pass 1, one echo per millisecond), the silent ones again in passes 2 to 4,
// the neighbour table is read alongside, and every host that answered or showed up in the table
// is handed to the device list with a probe task, once. When a queued group's sweep ends with no
// probe task queued for it, each of its addresses gets a presence check instead.
//
// Everything runs on the UI thread. Echo completions are queued as they arrive and taken in only
// at the sweep's drain points (a pass-1 step when "Realtime 1st Pass" is on, a pass-1 step that
// finds the in-flight limit reached, every re-ping tick), one after another, never nested. Pausing
// is a state: while paused nothing is sent and nothing is taken in. Every echo ends in exactly one
// run of the reply routine, so the in-flight count always equals the completions still to come,
// and the sweep finishes, once, when it reaches 0 after pass 1.
//
// The sweep also answers the engine's display calls (worker cells, IP map).

#include "engine/PingSweepLink.h"
#include "ping/ArpTableReader.h"
#include "ping/FlashDisplay.h"
#include "ping/PingTables.h"
#include "ping/SweepPanel.h"
#include "ping/SweepState.h"
#include "platform/icmp/IcmpEchoReply.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <deque>
#include <functional>

class Grid;
class NetBrowser;
class IcmpEchoSender;
class QTimer;
class SweepEngine;
class StatusCellGrids;

class PingSweep final : public QObject, public PingSweepLink {
    Q_OBJECT
public:
    static constexpr int InitPingerIntervalMs = 1;
    static constexpr int RepingIntervalMs = 16;
    static constexpr int FlashStartIntervalMs = 16;
    // A deferred neighbour read waits this long after the success that asked for it.
    static constexpr std::int64_t DeferredArpReadMs = 500;
    // During pass 1 the table is read again once a new host and the last read lie this far apart.
    static constexpr std::int64_t ArpReadGapMs = 2000;
    static inline const QColor PassColours[3] = {{68, 111, 169}, {59, 96, 145}, {52, 84, 127}};

    struct Links {
        SweepEngine& Engine;
        NetBrowser& Browser;
        Grid& ListGrid;
        StatusCellGrids& Cells;
        NeighbourSource& Neighbours;
        MACVendorSource& Vendors;
    };
    // Without `driveTimers` nothing runs by itself: the caller (a test) runs the steps and ticks.
    PingSweep(Links links, IcmpEchoSender* icmp, bool driveTimers = true, QObject* parent = nullptr);
    ~PingSweep() override;

    // The ping set-up: fixed values, the tables with the image lists of the host table (the
    // system and connection guesses, the vendor labels, the vendors' flags), the payload text
    // (from `payloadFile` when it can be read) and this computer's own addresses.
    void InitPingSubsystem(const QString& payloadFile, const QStringList& localAddresses,
                           const GridImageList* pingImageList16 = nullptr, const GridImageList* pingLogosIL16 = nullptr,
                           const GridImageList* pingIml16x11Flags = nullptr);

    // Shutdown: the timers stop and the echo service, about to close, is let go; nothing more is
    // sent or taken in.
    void Shutdown();

    // PingSweepLink
    bool PingSweepRunning() const override { return Values.SweepRunning; }
    // `clearRows` and `expandRow` are the browser's business; a start while a sweep runs, or of a
    // text that is not a prefix a.b.c., is refused.
    void StartPingSweep(const QString& prefix, bool clearRows = false, bool expandRow = false) override;
    void AbortBtn_Click() override;
    void RefreshIPMap() override;
    void MarkIPMapHost(int hostNumber, bool probing) override;
    void GreyUnsetIPMapCells() override;
    void ShowIPMapHostDropped(int hostNumber) override;
    void ScannerSweepStarting() override;
    int InitPingerInterval() const override { return InitPingerIntervalMs; }
    int RepingInterval() const override { return RepingIntervalMs; }

    // The steps, public for tests that run them by hand.
    void FirstPassPingStep();
    // The sweep's periodic step: deferred neighbour-table reads, the send rate, the automatic speed
    // and the re-ping queues.
    void RepingTimer_Timer();
    // Flashes the next host cell waiting on the sweep's map.
    void PingFlashyTmr_Timer();
    // Takes in the completions that have arrived.
    void DrainCompletions();

    // Pauses the running sweep, or resumes a paused one.
    void PausePingBtn_Click();
    // Switches the automatic send speed on or off.
    void AutoCB_Click(bool ticked) { Values.AutoSpeedOn = ticked; }
    // Switches whether the first pass takes in replies as they come.
    void Pass1RealtimeCB_Click(bool ticked) { Values.RealtimeFirstPass = ticked; }

    // `AddIPAssetSurrogate`: hands one host over; refused after an abort and for a host handed over
    // already in this sweep.
    void AddIPAssetSurrogate(const QString& address, const QString& mac, bool pingable);

    const SweepState& State() const { return Values; }
    PingTables& Tables() { return Ping; }
    SweepPanel& Panel() { return Progress; }
    FlashDisplay& Flashes() { return FlashQueue; }
    int PendingCompletions() const { return static_cast<int>(Pending.size()); }

signals:
    // The sweep of `prefix` finished (also after an abort).
    void SweepFinished(const QString& prefix, bool aborted);
    // A host was handed over to the device list.
    void HostHandedOver(const QString& address, bool pingable);

private:
    // An echo's context: the sweep's number above the host number.
    static std::uint64_t EchoContext(std::uint32_t generation, int slot)
    {
        return (std::uint64_t(generation) << 16) | std::uint64_t(slot & 0xffff);
    }
    void EchoCompleted(const IcmpEchoReply& reply);
    void PingReplyRoutine(const IcmpEchoReply& reply);
    void SendEcho(const QString& address, int slot, const QByteArray& payload, std::int64_t timeoutMs, int pass,
                  bool rePing, bool firstPass);
    void ReadARPTable();
    void FinishPingSweep();
    void EndFirstPass();
    void StartPassIfNew(int pass);
    void PaintHost(int hostNumber, const QColor& colour);
    void UpdateStatistic(const char* key);
    void AdjustSpeed();
    void StopTimers();
    bool NeighbourOnly(const QString& address) const;
    std::int64_t Now() const;

    Links Link;
    IcmpEchoSender* Icmp;
    bool DriveTimers;
    SweepState Values;
    PingTables Ping;
    SweepPanel Progress;
    FlashDisplay FlashQueue;
    ArpTableReader Reader;
    QSet<QString> LocalAddresses;
    QByteArray PayloadText;
    // The vendor's country of each host's MAC, for the device row's flag.
    std::array<QString, 256> Countries;
    std::deque<IcmpEchoReply> Pending;
    bool Draining = false;
    bool ReadingArp = false;
    std::int64_t LastCapTick = 0;
    QTimer* InitPingerTmr = nullptr;
    QTimer* RepingTimer = nullptr;
    QTimer* PingFlashyTmr = nullptr;
};
