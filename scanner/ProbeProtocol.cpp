/*
 * Packs each scanner call into a positional WorkerArgs vector and unpacks it on the other side.
 * DefineValuesArgs, ProbeDevArgs and AsyncPingArgs build the engine's arguments; ReadDefineValues,
 * ReadProbeDev and ReadAsyncPing rebuild typed values and reject a vector of the wrong length. A
 * probe writes its result into its own ProbeDev vector with WriteOutcome, and ReadOutcome reads it
 * back. The discovery record travels as an array indexed by SweepField, the numbering the sweep
 * table's columns use, so RecordFrom serves both the worker argument and SweepRecord.
 */
#include "scanner/ProbeProtocol.h"

#include "core/OptionalValue.h"
#include "scanner/ResultTable.h"

namespace ProbeProtocol {

namespace {

// The positions of the calls' arguments.
namespace DefineSlot {
// A call has DefineSlot::Count arguments and ReadDefineValues rejects any other length, so adding
// a slot means raising Count.
constexpr std::size_t Discovery = 0;
constexpr std::size_t Settings = 2;
constexpr std::size_t FirstProbe = 3;
constexpr std::size_t Count = 4;
} // namespace DefineSlot

namespace ProbeSlot {
// The engine fills slots 0 to 7 and 13, the probe fills 8 to 12 through WriteOutcome, and every
// reader requires exactly Count slots.
constexpr std::size_t WorkerIndex = 0;
constexpr std::size_t Loaded = 1;
constexpr std::size_t Group = 2;
constexpr std::size_t Target = 3;
constexpr std::size_t BrowserRowKey = 4;
constexpr std::size_t AssetKey = 5;
constexpr std::size_t LocalIPList = 6;
constexpr std::size_t Settings = 7;
// Written back by the probe.
constexpr std::size_t GroupOut = 8;
constexpr std::size_t TargetOut = 9;
constexpr std::size_t Stored = 10;
constexpr std::size_t AssetKeyOut = 11;
constexpr std::size_t Found = 12;
// The settings again, last.
constexpr std::size_t SettingsAgain = 13;
constexpr std::size_t Count = 14;
} // namespace ProbeSlot

namespace SweepSlot {
// AsyncPingArgs lists its five values in exactly this order, so these positions and that
// initializer list must change together.
constexpr std::size_t Group = 0;
constexpr std::size_t Target = 1;
constexpr std::size_t BrowserRowKey = 2;
constexpr std::size_t AssetKey = 3;
constexpr std::size_t Settings = 4;
constexpr std::size_t Count = 5;
} // namespace SweepSlot

// The discovery record in the worker's slots (SweepField) and back: the one place that numbers
// its fields. Reading what this wrote gives the same record; a slot that holds nothing, or nothing
// of its field's type, leaves the field unset.
ValueArray RecordSlots(const DiscoveryRecord& record)
{
    // One slot per SweepField, 0 to 10, each at its field's number.
    ValueArray array = ValueArray::Sized(0, SweepField::Count - 1);
    const auto set = [&](SweepField::Field field, Value value) { array.Items[std::size_t(field)] = std::move(value); };
    set(SweepField::Address, Value(record.Address));
    set(SweepField::Pingable, Value(record.Pingable));
    set(SweepField::IcmpStatus, OptionalValue::ToValue(record.IcmpStatus));
    set(SweepField::ReplyMs, OptionalValue::ToValue(record.ReplyMs));
    set(SweepField::ReplyTTL, OptionalValue::ToValue(record.ReplyTTL));
    set(SweepField::MAC, OptionalValue::ToValue(record.MAC));
    set(SweepField::FoundDate, OptionalValue::ToValue(record.FoundDate));
    set(SweepField::Found, Value(record.Found));
    set(SweepField::MACVendor, OptionalValue::ToValue(record.MACVendor));
    set(SweepField::MACVendorDate, OptionalValue::ToValue(record.MACVendorDate));
    set(SweepField::Tries, OptionalValue::ToValue(record.Tries));
    return array;
}

// `slot(field)` gives the Value of a field.
template <class Slot>
DiscoveryRecord RecordFrom(const Slot& slot)
{
    // Address and the two flags are not optional in DiscoveryRecord, so an unreadable slot gives
    // an empty string or false for them.
    DiscoveryRecord record;
    record.Address = slot(SweepField::Address).TryText().value_or(QString());
    record.Pingable = slot(SweepField::Pingable).TryBool().value_or(false);
    record.IcmpStatus = OptionalValue::From<std::int16_t>(slot(SweepField::IcmpStatus));
    record.ReplyMs = OptionalValue::From<std::int32_t>(slot(SweepField::ReplyMs));
    record.ReplyTTL = OptionalValue::From<std::int32_t>(slot(SweepField::ReplyTTL));
    record.MAC = OptionalValue::From<QString>(slot(SweepField::MAC));
    record.FoundDate = OptionalValue::From<OleDate>(slot(SweepField::FoundDate));
    record.Found = slot(SweepField::Found).TryBool().value_or(false);
    record.MACVendor = OptionalValue::From<QString>(slot(SweepField::MACVendor));
    record.MACVendorDate = OptionalValue::From<QString>(slot(SweepField::MACVendorDate));
    record.Tries = OptionalValue::From<std::int16_t>(slot(SweepField::Tries));
    return record;
}

Value DiscoveryArgument(const std::optional<DiscoveryRecord>& record)
{
    // No record travels as an Empty value, which ReadDiscoveryArgument turns back into nullopt
    // because it is no array.
    return record ? Value(RecordSlots(*record)) : Value();
}

// nullopt unless the argument is an array of the record's slots from 0.
std::optional<DiscoveryRecord> ReadDiscoveryArgument(const Value& argument)
{
    // The shape checked is the one RecordSlots builds: lower bound 0 and exactly SweepField::Count
    // items, so every field index used below is in range.
    const ValueArray* array = argument.Array();
    if (!array || !array->Dimensioned || array->LowerBound != 0
        || array->Items.size() != std::size_t(SweepField::Count))
        return std::nullopt;
    return RecordFrom([&](SweepField::Field field) -> const Value& { return array->Items[std::size_t(field)]; });
}

} // namespace

WorkerArgs DefineValuesArgs(const ProbeRequest& request, const ProbeStart& start)
{
    WorkerArgs args(DefineSlot::Count, Value(false));
    args[DefineSlot::Discovery] = DiscoveryArgument(request.Discovery);
    args[DefineSlot::Settings] = start.Settings;
    args[DefineSlot::FirstProbe] = Value(start.FirstProbe);
    return args;
}

WorkerArgs ProbeDevArgs(const ProbeRequest& request, const ProbeStart& start)
{
    // The slots the probe writes back start as empty texts, its result as Empty.
    WorkerArgs args(ProbeSlot::Count, Value(QString()));
    args[ProbeSlot::WorkerIndex] = Value(std::int32_t{start.WorkerIndex});
    args[ProbeSlot::Loaded] = Value(start.Loaded);
    args[ProbeSlot::Group] = Value(request.Group);
    args[ProbeSlot::Target] = Value(request.Target);
    args[ProbeSlot::BrowserRowKey] = Value(request.BrowserRowKey);
    args[ProbeSlot::AssetKey] = Value(request.AssetKey);
    args[ProbeSlot::LocalIPList] = Value(start.LocalIPList);
    args[ProbeSlot::Settings] = start.Settings;
    // Found starts Empty rather than as text. ReadOutcome accepts the vector only once
    // WriteOutcome has put a Boolean there, so a probe that wrote nothing reads as nullopt.
    args[ProbeSlot::Found] = Value();
    args[ProbeSlot::SettingsAgain] = start.Settings;
    return args;
}

WorkerArgs AsyncPingArgs(const ProbeRequest& request, const Value& settings)
{
    return {Value(request.Group), Value(request.Target), Value(request.BrowserRowKey), Value(request.AssetKey),
            settings};
}

std::optional<Definition> ReadDefineValues(const WorkerArgs& args)
{
    if (args.size() != DefineSlot::Count)
        return std::nullopt;
    // A discovery slot of the wrong shape gives a Definition without a record, not nullopt; only
    // the argument count makes the call unreadable. A first-probe slot that is not a Boolean reads
    // as false.
    return Definition{ReadDiscoveryArgument(args[DefineSlot::Discovery]), args[DefineSlot::Settings],
                      args[DefineSlot::FirstProbe].TryBool().value_or(false)};
}

std::optional<ProbeCall> ReadProbeDev(const WorkerArgs& args)
{
    if (args.size() != ProbeSlot::Count)
        return std::nullopt;
    // Discovery stays unset here; the record reaches the scanner through DefineValues, which runs
    // just before.
    ProbeCall call;
    call.Request.Kind = ProbeDev;
    call.Request.Group = args[ProbeSlot::Group].ToText();
    call.Request.Target = args[ProbeSlot::Target].ToText();
    call.Request.BrowserRowKey = args[ProbeSlot::BrowserRowKey].ToText();
    call.Request.AssetKey = args[ProbeSlot::AssetKey].ToText();
    call.WorkerIndex = args[ProbeSlot::WorkerIndex].TryInt32().value_or(0);
    call.Settings = args[ProbeSlot::Settings];
    return call;
}

std::optional<ProbeCall> ReadAsyncPing(const WorkerArgs& args)
{
    if (args.size() != SweepSlot::Count)
        return std::nullopt;
    ProbeCall call;
    call.Request.Kind = AsyncPing;
    call.Request.Group = args[SweepSlot::Group].ToText();
    call.Request.Target = args[SweepSlot::Target].ToText();
    call.Request.BrowserRowKey = args[SweepSlot::BrowserRowKey].ToText();
    call.Request.AssetKey = args[SweepSlot::AssetKey].ToText();
    call.Settings = args[SweepSlot::Settings];
    return call;
}

void WriteOutcome(WorkerArgs& args, const ProbeOutcome& outcome)
{
    // A vector of another length, such as an AsyncPing call's five slots, is left untouched.
    if (args.size() != ProbeSlot::Count)
        return;
    args[ProbeSlot::GroupOut] = Value(outcome.Group);
    args[ProbeSlot::TargetOut] = Value(outcome.Target);
    args[ProbeSlot::AssetKeyOut] = Value(outcome.AssetKey);
    args[ProbeSlot::Found] = Value(outcome.Found);
    args[ProbeSlot::Stored] = Value(outcome.Stored);
}

std::optional<ProbeOutcome> ReadOutcome(const WorkerArgs& args)
{
    // Stored counts as true only when its slot equals Value(true), so the empty text it starts
    // with reads as false.
    if (args.size() != ProbeSlot::Count || !args[ProbeSlot::Found].IsBoolean())
        return std::nullopt;
    return ProbeOutcome{args[ProbeSlot::GroupOut].ToText(), args[ProbeSlot::TargetOut].ToText(),
                        args[ProbeSlot::AssetKeyOut].ToText(), args[ProbeSlot::Found].TryBool().value_or(false),
                        args[ProbeSlot::Stored] == Value(true)};
}

DiscoveryRecord SweepRecord(const Value& sweepTable, int row)
{
    // ResultTable::Cell gives Empty for a row or field outside the table, so such a row yields a
    // record with an empty address, both flags false and no optional field set.
    return RecordFrom([&](SweepField::Field field) { return ResultTable::Cell(sweepTable, field, row); });
}

} // namespace ProbeProtocol
