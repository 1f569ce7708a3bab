// The discovery record at the worker boundary: what the engine hands a probe is what the scanner
// reads, every fact set or unset as it was, in the slots the scanner's own sweep table uses too.

#include "scanner/ProbeProtocol.h"

#include "scanner/ResultTable.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using R = DiscoveryRecord;
namespace Field = ProbeProtocol::SweepField;

// A fixed date, so the record compares exactly after the round trip.
const OleDate FoundAt(46000.5);

// Every field is set, which covers each slot with a value.
R Answered()
{
    return {.Address = QStringLiteral("192.0.2.7"), .Pingable = true, .IcmpStatus = std::int16_t(0), .ReplyMs = 3,
            .ReplyTTL = 64, .MAC = QStringLiteral("00-1A-2B-3C-4D-5E"), .FoundDate = FoundAt, .Found = true,
            .MACVendor = QStringLiteral("Example Networks"), .MACVendorDate = QString(), .Tries = std::int16_t(1)};
}

// This packs the record into worker arguments and reads them back. If the read fails, it returns
// nullopt so the comparison with any set record fails too.
std::optional<R> AcrossTheWorker(const std::optional<R>& record)
{
    ProbeRequest request;
    request.Discovery = record;
    const WorkerArgs args = ProbeProtocol::DefineValuesArgs(request, {});
    const auto definition = ProbeProtocol::ReadDefineValues(args);
    EXPECT_TRUE(definition);
    return definition ? definition->Discovery : std::nullopt;
}

TEST(ProbeProtocol, TheDiscoveryRecordCrossesTheWorkerUnchanged)
{
    R arpOnly = Answered();
    arpOnly.Pingable = false;
    arpOnly.IcmpStatus = R::StatusTimedOut;
    arpOnly.ReplyMs = R::NoReplyMs;
    arpOnly.ReplyTTL = std::nullopt;
    // Empty texts where the answered host has unset facts, and the other way round.
    R emptyTexts;
    emptyTexts.Address = QStringLiteral("192.0.2.9");
    emptyTexts.MAC = QString();
    emptyTexts.MACVendor = QString();
    R scannersSilent = arpOnly;
    scannersSilent.MACVendorDate = std::nullopt;
    scannersSilent.Tries = std::nullopt;
    scannersSilent.FoundDate = std::nullopt;

    struct Case {
        const char* Name;
        std::optional<R> Record;
    };
    const Case cases[] = {
        {"answered", Answered()},
        {"found only in the neighbour table", arpOnly},
        {"silent in the scanner's sweep", scannersSilent},
        {"empty texts", emptyTexts},
        {"presence check", R::ForPresenceCheck()},
        {"nothing known", R{}},
        {"no record", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The unset fields must come back unset, not as zero or empty, and a missing record must
        // come back missing.
        EXPECT_EQ(AcrossTheWorker(c.Record), c.Record);
    }
    // The other facts of this record stay unset, while MAC returns as a set empty string.
    EXPECT_FALSE(AcrossTheWorker(emptyTexts)->ReplyMs.has_value());
    EXPECT_EQ(AcrossTheWorker(emptyTexts)->MAC, QString());
}

TEST(ProbeProtocol, TheRecordTravelsInTheSweepTablesSlots)
{
    ProbeRequest request;
    request.Discovery = Answered();
    const WorkerArgs args = ProbeProtocol::DefineValuesArgs(request, {});
    // The first argument carries the record as an array of values.
    const ValueArray* array = args.at(0).Array();
    ASSERT_TRUE(array);
    ASSERT_TRUE(array->Dimensioned);
    EXPECT_EQ(array->LowerBound, 0);
    // The expected slot order and number types in the handed-over array. ReplyMs and ReplyTTL
    // travel as 32-bit integers, and IcmpStatus and Tries as 16-bit.
    const std::array<Value, Field::Count> expected{
        Value(QStringLiteral("192.0.2.7")), Value(true), Value(std::int16_t(0)), Value(std::int32_t(3)),
        Value(std::int32_t(64)), Value(QStringLiteral("00-1A-2B-3C-4D-5E")), Value(FoundAt), Value(true),
        Value(QStringLiteral("Example Networks")), Value(QString()), Value(std::int16_t(1))};
    ASSERT_EQ(array->Items.size(), expected.size());
    for (std::size_t slot = 0; slot < expected.size(); ++slot)
        EXPECT_EQ(array->Items[slot], expected[slot]) << "slot " << slot;

    // A data row of the scanner's sweep table in the same slots reads as the same host, whatever
    // number types the scanner wrote; a field it left empty stays unset.
    ResultTable::Row row;
    for (std::size_t slot = 0; slot < expected.size(); ++slot)
        row[slot] = expected[slot];
    // A sweep-table row may hold 32-bit integers where the worker arguments use 16-bit ones. The
    // read must still give the same record.
    row[Field::IcmpStatus] = Value(std::int32_t(0));
    row[Field::Tries] = Value(std::int32_t(1));
    // A row with only the address set reads as a record with every other fact unset.
    ResultTable::Row other;
    other[Field::Address] = Value(QStringLiteral("192.0.2.8"));
    const Value table = ResultTable::Make({row, other}, ResultTable::Row{});
    EXPECT_EQ(ProbeProtocol::SweepRecord(table, 0), Answered());
    EXPECT_EQ(ProbeProtocol::SweepRecord(table, 1), R{.Address = QStringLiteral("192.0.2.8")});
}

TEST(ProbeProtocol, OnlyElevenSlotsFromZeroAreARecord)
{
    // This swaps only the first argument and leaves the rest of a default request.
    const auto read = [](const Value& discovery) {
        WorkerArgs args = ProbeProtocol::DefineValuesArgs({}, {});
        args[0] = discovery;
        return ProbeProtocol::ReadDefineValues(args)->Discovery;
    };
    // Rejected here: no value, a plain string, ten slots, eleven slots starting at one, and an
    // undimensioned array.
    EXPECT_FALSE(read(Value()));
    EXPECT_FALSE(read(Value(QStringLiteral("192.0.2.1"))));
    EXPECT_FALSE(read(Value(ValueArray::Sized(0, 9))));
    EXPECT_FALSE(read(Value(ValueArray::Sized(1, 11))));
    EXPECT_FALSE(read(Value(ValueArray{})));
    // Eleven empty slots from zero form a valid record with nothing known.
    EXPECT_EQ(read(Value(ValueArray::Sized(0, Field::Count - 1))), R{});
}

TEST(ProbeProtocol, HandedOutArgumentsStayAsTheyWereWhenTheRequestIsRefilled)
{
    ProbeRequest request;
    request.Discovery = Answered();
    // The arguments hold their own copy of the record, so later edits to the request leave them as
    // they were.
    const WorkerArgs handedOver = ProbeProtocol::DefineValuesArgs(request, {});
    request.Discovery->Address = QStringLiteral("192.0.2.99");
    request.Discovery->MAC = std::nullopt;
    EXPECT_EQ(ProbeProtocol::ReadDefineValues(handedOver)->Discovery, Answered());
}

} // namespace
