#pragma once
// The scanner object a worker hosts, one per worker thread: it probes one host per call
// ("ProbeDev") or sweeps a /24 ("AsyncPing"), and reports through the worker's events. The
// task's values come first, through "DefineValues", on the same thread.
//
// Every probe step waits through one ProbeContext, so an abort request ends the probe within a
// few milliseconds at any step; a probe ends in exactly one terminal event: "Done" with the device
// record when the host is there (or the sweep saw it), Index -1 when it is not.

#include "platform/worker/WorkerObject.h"
#include "scanner/AssetStore.h"
#include "scanner/DeviceFacts.h"
#include "scanner/DeviceGuess.h"
#include "scanner/DeviceRecord.h"
#include "scanner/ProbeInputs.h"

#include <QString>
#include <memory>

class IcmpService;
class ProbeContext;

class clsScanner final : public WorkerObject {
    Q_OBJECT
public:
    static inline const QString ProgID = QStringLiteral("Quarvelin_DLL.clsScanner");
    // Makes the scanner available to the worker layer under its ProgID.
    static void Register();

    clsScanner();
    ~clsScanner() override;

    WorkerCallResult Call(const QString& name, WorkerArgs& args) override;

    // The longest one probe may take, whatever its settings.
    static constexpr std::int64_t ProbeBudgetMs = 60000;
    // Each connect and service question of a probe waits at most this long.
    static constexpr int ServiceTimeoutMs = 1000;

private:
    struct ProbeCall;
    WorkerCallResult DefineValues(WorkerArgs& args);
    WorkerCallResult ProbeDev(WorkerArgs& args);
    WorkerCallResult AsyncPing(WorkerArgs& args);

    // The steps of a probe; each fills its part of the facts.
    void EchoStep(const ProbeCall& call, const ProbeContext& context, DeviceFacts& facts);
    bool NeighbourStep(const ProbeCall& call, DeviceFacts& facts);
    void NameStep(bool hostAnswers, const ProbeContext& context, DeviceFacts& facts);
    void PortStep(const ProbeContext& context, DeviceFacts& facts);
    void ServiceStep(const ProbeContext& context, DeviceFacts& facts);
    // True once the record is in the asset database.
    bool StoreRecord(const ProbeCall& call, const DeviceRecord& record);

    void SendProbe(const ProbeCall& call, int index, const QString& subCase, const Value& vOut = {},
                   std::shared_ptr<const KeyedCollection> cOut = {}, std::shared_ptr<const DeviceRecord> record = {});
    void SendName(const ProbeCall& call, const QString& subCase, const QString& value, int confidence);
    void Progress(const ProbeCall& call, int percent, const QString& text);
    void ReportDatabase(const ProbeCall& call, const DatabaseTrouble::Report& report);

    IcmpService& Icmp();

    DiscoveryInput Record;
    ProbeSettings Settings;
    bool Defined = false;
    AssetStore Store;
    bool DatabaseFailureReported = false;
    std::unique_ptr<IcmpService> IcmpPtr;
};
