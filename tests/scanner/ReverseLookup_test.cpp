// Names of addresses from PTR records: the query a host's mDNS responder answers, and which
// records of an answer count.

#include "scanner/ReverseLookup.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t Printer = 0xC6336417; // 198.51.100.23

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// A responder's answer to the query for 198.51.100.23: the PTR with the cache-flush bit, and the
// host's address among the additional records, its owner pointing into the PTR's data.
const QByteArray MdnsAnswer = Hex(
    "0000 8400 0000 0001 0000 0001"
    // 12: 23.100.51.198.in-addr.arpa PTR, cache-flush IN, 120 s -> printer.local (data at 50)
    "02 3233 03 313030 02 3531 03 313938 07 696e2d61646472 04 61727061 00"
    "000c 8001 00000078 000f 07 7072696e746572 05 6c6f63616c 00"
    // 65: printer.local A 198.51.100.23
    "c032 0001 8001 00000078 0004 c6336417");

TEST(ReverseLookup, ReverseNamesListTheBytesBackwards)
{
    EXPECT_EQ(ReverseLookup::ReverseName(Printer), QStringLiteral("23.100.51.198.in-addr.arpa"));
    EXPECT_EQ(ReverseLookup::ReverseName(0), QStringLiteral("0.0.0.0.in-addr.arpa"));
    EXPECT_EQ(ReverseLookup::ReverseName(0x0A000102), QStringLiteral("2.1.0.10.in-addr.arpa"));
}

TEST(ReverseLookup, TheQueryAsksOnePtrQuestionForAUnicastAnswer)
{
    EXPECT_EQ(ReverseLookup::BuildMdnsQuery(Printer),
              Hex("0000 0000 0001 0000 0000 0000"
                  "02 3233 03 313030 02 3531 03 313938 07 696e2d61646472 04 61727061 00"
                  "000c 8001"));
}

TEST(ReverseLookup, ReadsTheNameAndAddressAResponderGives)
{
    const auto answer = ReverseLookup::ReadAnswer(MdnsAnswer, Printer);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Names, QStringList{"printer.local"});
    EXPECT_EQ(answer->Addresses, QStringList{"198.51.100.23"});
    // The same answer says nothing about another address.
    const auto other = ReverseLookup::ReadAnswer(MdnsAnswer, Printer + 1);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->Names.isEmpty());
    EXPECT_TRUE(other->Addresses.isEmpty());
}

TEST(ReverseLookup, ReadsADnsServersAnswer)
{
    // dnsmasq's answer to a PTR query: the question repeated, the owner a pointer to it.
    const auto answer = ReverseLookup::ReadAnswer(
        Hex("04d2 8580 0001 0001 0000 0000"
            "02 3233 03 313030 02 3531 03 313938 07 696e2d61646472 04 61727061 00 000c 0001"
            "c00c 000c 0001 00000000 0013 05 616c696173 03 6c6162 07 6578616d706c65 00"),
        Printer);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Names, QStringList{"alias.lab.example"});
    EXPECT_TRUE(answer->Addresses.isEmpty());
}

// An answer whose records follow the header as given; counts are answers and additionals.
QByteArray Message(int answers, int additionals, const QByteArray& records)
{
    return Hex("0000 8400 0000") + char(0) + char(answers) + Hex("0000") + char(0) + char(additionals) + records;
}

// The owner name of the PTR records below, written out at offset 12, and pointers to it.
const QByteArray Owner = Hex("02 3233 03 313030 02 3531 03 313938 07 696e2d61646472 04 61727061 00");
const QByteArray ToOwner = Hex("c00c");

QByteArray Record(const QByteArray& owner, const char* typeClassTtl, const QByteArray& data)
{
    return owner + Hex(typeClassTtl) + char(data.size() >> 8) + char(data.size() & 0xFF) + data;
}

TEST(ReverseLookup, OnlyPtrRecordsForTheAddressCount)
{
    const QByteArray name1 = Hex("03 6f6e65 05 6c6f63616c 00");   // one.local
    const QByteArray name2 = Hex("03 74776f 05 6c6f63616c 00");   // two.local
    const QByteArray upper = Hex("03 4f4e45 05 6c6f63616c 00");   // ONE.local
    const QByteArray other = Hex("02 3234 03 313030 02 3531 03 313938 07 696e2d61646472 04 61727061 00");
    const QByteArray upperOwner = Hex("02 3233 03 313030 02 3531 03 313938 07 494e2d41444452 04 41525041 00");
    const char* ptrIn = "000c 0001 00000078";
    struct Case {
        const char* What;
        QByteArray Bytes;
        QStringList Names;
        QStringList Addresses;
    } const cases[] = {
        {"two names, in order", Message(2, 0, Record(Owner, ptrIn, name1) + Record(ToOwner, ptrIn, name2)),
         {"one.local", "two.local"}, {}},
        {"a name repeated in another case is kept once",
         Message(2, 0, Record(Owner, ptrIn, name1) + Record(ToOwner, ptrIn, upper)), {"one.local"}, {}},
        {"owner in another case still matches",
         Message(1, 0, Record(upperOwner, ptrIn, name1)), {"one.local"}, {}},
        {"PTR for another address", Message(1, 0, Record(other, ptrIn, name1)), {}, {}},
        {"PTR of class CH", Message(1, 0, Record(Owner, "000c 0003 00000078", name1)), {}, {}},
        {"PTR among the additional records", Message(0, 1, Record(Owner, ptrIn, name1)), {}, {}},
        {"CNAME, not PTR", Message(1, 0, Record(Owner, "0005 0001 00000078", name1)), {}, {}},
        // one.local at 50; its A record in the answers, an A for another name ignored.
        {"addresses only of the names given",
         Message(3, 0, Record(Owner, ptrIn, name1) + Record(Hex("c032"), "0001 0001 00000078", Hex("c6336417"))
                          + Record(Hex("03 6f7468 c036"), "0001 0001 00000078", Hex("c6336418"))),
         {"one.local"}, {"198.51.100.23"}},
        {"an address among the additional records, cache-flush bit set",
         Message(1, 1, Record(Owner, ptrIn, name1) + Record(Hex("c032"), "0001 8001 00000078", Hex("c6336417"))),
         {"one.local"}, {"198.51.100.23"}},
        {"an address before its name's PTR",
         Message(2, 0, Record(name1, "0001 0001 00000078", Hex("c6336417")) + Record(Owner, ptrIn, name1)),
         {"one.local"}, {"198.51.100.23"}},
        {"an address among the authority records",
         Hex("0000 8400 0000 0001 0001 0000") + Record(Owner, ptrIn, name1)
             + Record(Hex("c032"), "0001 0001 00000078", Hex("c6336417")),
         {"one.local"}, {}},
        {"no records", Message(0, 0, {}), {}, {}},
    };
    for (const Case& c : cases) {
        const auto answer = ReverseLookup::ReadAnswer(c.Bytes, Printer);
        ASSERT_TRUE(answer) << c.What;
        EXPECT_EQ(answer->Names, c.Names) << c.What;
        EXPECT_EQ(answer->Addresses, c.Addresses) << c.What;
    }
}

TEST(ReverseLookup, KeepsAtMostMaxNames)
{
    QByteArray records = Record(Owner, "000c 0001 00000078", Hex("02 6130 00"));
    for (int i = 1; i < ReverseLookup::MaxNames + 4; ++i)
        records += Record(ToOwner, "000c 0001 00000078", Hex("02 61") + char('0' + i) + '\0');
    const auto answer = ReverseLookup::ReadAnswer(Message(ReverseLookup::MaxNames + 4, 0, records), Printer);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Names.size(), ReverseLookup::MaxNames);
    EXPECT_EQ(answer->Names.front(), QStringLiteral("a0"));
}

TEST(ReverseLookup, RefusesWhatIsNoAnswer)
{
    EXPECT_FALSE(ReverseLookup::ReadAnswer(ReverseLookup::BuildMdnsQuery(Printer), Printer));
    QByteArray error = MdnsAnswer;
    error[3] = char(0x03); // name error
    EXPECT_FALSE(ReverseLookup::ReadAnswer(error, Printer));
    for (qsizetype length = 0; length < MdnsAnswer.size(); ++length)
        EXPECT_FALSE(ReverseLookup::ReadAnswer(MdnsAnswer.left(length), Printer)) << length;
}

} // namespace
