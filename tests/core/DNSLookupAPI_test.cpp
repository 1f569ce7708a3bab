/*
 * Tests the DNS message parsers and the resolver against hand-built wire messages. Small helpers
 * encode big-endian fields, dotted names as length-prefixed labels and IPv4 addresses, and
 * assemble responses whose answers name their owner by a compression pointer to the question at
 * offset 12. ParseARecords and ParseResponseRecords get good messages, every truncation of one,
 * and names that loop, point forward or break length limits. ResolveARecords is run against
 * TinyDnsServer, a UDP server on a loopback address at port 53 that answers from a name table on
 * its own thread and counts the queries it gets, so tests can tell whether a query was sent at
 * all.
 */
#include "core/DNSLookupAPI.h"

#include <QMap>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace DNSLookupAPI;

namespace {

struct Record {
    quint16 Type;
    QByteArray Data;
};

// Network byte order puts the high byte first: 0x8180 becomes the bytes 0x81 then 0x80.
QByteArray U16(quint16 v)
{
    return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v & 0xFF));
}

// Each dot-separated label gets its length byte in front and the name ends in a zero byte: "a.bc"
// becomes 1 a 2 b c 0.
QByteArray EncodedName(const QByteArray& name)
{
    QByteArray out;
    for (const QByteArray& label : name.split('.'))
        out += char(label.size()) + label;
    return out + '\0';
}

// inet_pton writes the address in network order, so these four bytes are the record data as sent;
// a text it can't parse leaves the zeroed address.
QByteArray AData(const char* address)
{
    in_addr a{};
    inet_pton(AF_INET, address, &a);
    return QByteArray(reinterpret_cast<const char*>(&a), 4);
}

// A response to a query whose question section is given: answers point back at the question's
// name (compression pointer to offset 12).
QByteArray Response(quint16 id, const QByteArray& question, const QList<Record>& answers, int rcode = 0)
{
    // Header: the id, response flags with rcode in the low bits, one question, the answer count,
    // and no authority or additional records.
    QByteArray m = U16(id) + U16(quint16(0x8180 | rcode)) + U16(1) + U16(quint16(answers.size())) + U16(0) + U16(0);
    m += question;
    for (const Record& r : answers)
        m += QByteArray::fromHex("C00C") + U16(r.Type) + U16(1) + QByteArray::fromHex("0000012C") + U16(quint16(r.Data.size())) + r.Data;
    return m;
}

QByteArray Question(const char* name)
{
    // Type 1 and class 1 ask for A records of class IN.
    return EncodedName(name) + U16(1) + U16(1);
}

TEST(DNSLookupAPI, ReadsTheARecordsOfAnAnswerInOrder)
{
    const QByteArray cname = EncodedName("host.example");
    // The CNAME and the type-28 record are skipped; the two type-1 records become addresses in the
    // order they appear.
    const QByteArray message = Response(7, Question("www.example"),
                                        {{5, cname}, {1, AData("192.0.2.1")}, {28, QByteArray(16, '\1')}, {1, AData("192.0.2.2")}});
    EXPECT_EQ(ParseARecords(message), std::optional<QStringList>({"192.0.2.1", "192.0.2.2"}));
    // A response with answers but no A record gives an empty list, which is distinct from the
    // failure result nullopt.
    EXPECT_EQ(ParseARecords(Response(7, Question("x.example"), {{5, cname}})), std::optional<QStringList>(QStringList()));
}

TEST(DNSLookupAPI, RefusesMalformedOrFailedResponses)
{
    const QByteArray good = Response(7, Question("www.example"), {{1, AData("192.0.2.1")}, {1, AData("192.0.2.2")}});
    // Every cut of a good message is refused.
    for (qsizetype length = 0; length < good.size(); ++length)
        EXPECT_FALSE(ParseARecords(good.left(length))) << length;

    struct Case {
        const char* What;
        QByteArray Bytes;
    };
    // Byte 6 and 7 hold the answer count and byte 4 the high byte of the question count, so these
    // headers promise more than the bytes hold; clearing the top bit of byte 2 turns the response
    // flag off.
    QByteArray manyAnswers = good;
    manyAnswers[6] = char(0xFF);
    manyAnswers[7] = char(0xFF);
    QByteArray manyQuestions = good;
    manyQuestions[4] = char(0xFF);
    QByteArray query = good;
    query[2] = char(query[2] & 0x7F);
    // An A record's data must be exactly 4 bytes, so 16 and 3 are both refused.
    QByteArray longA = Response(7, Question("a.example"), {{1, QByteArray(16, '\1')}});
    QByteArray shortA = Response(7, Question("a.example"), {{1, QByteArray(3, '\1')}});
    QByteArray dataBeyondEnd = good;
    dataBeyondEnd[dataBeyondEnd.size() - 5] = char(0x40); // rdlength 0x40 where 4 bytes remain
    // A question label claiming 63 bytes with only three following.
    QByteArray labelBeyondEnd = U16(7) + U16(0x8180) + U16(1) + U16(0) + U16(0) + U16(0) + QByteArray("\x3Fwww", 4);
    // 0x80 sets the top two bits to a label kind that is neither a length nor a pointer.
    QByteArray reservedLabel = U16(7) + U16(0x8180) + U16(1) + U16(0) + U16(0) + U16(0) + QByteArray("\x80\x01x\0\0\1\0\1", 9);
    const Case cases[] = {
        {"answer count beyond the message", manyAnswers},
        {"question count beyond the message", manyQuestions},
        {"a query, not a response", query},
        {"name error", Response(7, Question("a.example"), {}, 3)},
        {"server failure", Response(7, Question("a.example"), {{1, AData("192.0.2.1")}}, 2)},
        {"A record of 16 bytes", longA},
        {"A record of 3 bytes", shortA},
        {"record data beyond the end", dataBeyondEnd},
        {"label beyond the end", labelBeyondEnd},
        {"reserved label kind", reservedLabel},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ParseARecords(c.Bytes)) << c.What;
}

// ---- every record of a response, names followed through compression pointers

// A response with no question and the given records, each as owner name bytes, type and data.
struct RawRecord {
    QByteArray Owner;
    quint16 Type;
    QByteArray Data;
    quint16 Class = 1;
};

// Flags 0x8400 mark a response, with no question; records past the first `answers` are counted as
// additional, none as authority.
QByteArray RawResponse(const QList<RawRecord>& records, quint16 answers)
{
    QByteArray m = U16(0) + U16(0x8400) + U16(0) + U16(answers) + U16(0)
        + U16(quint16(records.size() - answers));
    for (const RawRecord& r : records)
        m += r.Owner + U16(r.Type) + U16(r.Class) + QByteArray::fromHex("00000078") + U16(quint16(r.Data.size()))
            + r.Data;
    return m;
}

TEST(DNSLookupAPI, ReadsEveryRecordOfAServersPtrAnswer)
{
    // dnsmasq's answer for 23.100.51.198.in-addr.arpa: the owner points back at the question.
    const QByteArray answer = QByteArray::fromHex(
        "04d2 8580 0001 0001 0000 0000"
        "02 3233 03 313030 02 3531 03 313938 07 696e2d61646472 04 61727061 00 000c 0001"
        "c00c 000c 0001 00000000 0013 05 616c696173 03 6c6162 07 6578616d706c65 00");
    // Each record comes back with its section, owner name, type, class, TTL and data as text.
    const auto records = ParseResponseRecords(answer);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1);
    const ResourceRecord& ptr = records->front();
    EXPECT_EQ(ptr.In, ResourceRecord::Section::Answer);
    EXPECT_EQ(ptr.Name, QStringLiteral("23.100.51.198.in-addr.arpa"));
    EXPECT_EQ(ptr.Type, 12);
    EXPECT_EQ(ptr.Class, 1);
    EXPECT_EQ(ptr.Ttl, 0u);
    EXPECT_EQ(ptr.Data, QStringLiteral("alias.lab.example"));
}

TEST(DNSLookupAPI, FollowsPointersIntoRecordDataAndAcrossSections)
{
    const QByteArray message = QByteArray::fromHex(
        "1234 8180 0001 0001 0000 0001"
        // 12: www.example.com, A, IN
        "03 777777 07 6578616d706c65 03 636f6d 00 0001 0001"
        // 33: www.example.com CNAME host + -> 16 (example.com)
        "c00c 0005 0001 0000012c 0007 04 686f7374 c010"
        // 52: additional, owner -> 45 (host + -> 16): two pointers deep
        "c02d 0001 8001 0000012c 0004 c6336417");
    const auto records = ParseResponseRecords(message);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2);
    // The CNAME data ends in a pointer into the question, so its text joins "host" with the
    // question's tail.
    EXPECT_EQ((*records)[0].Name, QStringLiteral("www.example.com"));
    EXPECT_EQ((*records)[0].Data, QStringLiteral("host.example.com"));
    EXPECT_EQ((*records)[1].In, ResourceRecord::Section::Additional);
    EXPECT_EQ((*records)[1].Name, QStringLiteral("host.example.com"));
    EXPECT_EQ((*records)[1].Class, 0x8001);
    EXPECT_EQ((*records)[1].Data, QStringLiteral("198.51.100.23")); // the cache-flush bit does not hide an address
    // ParseARecords keeps to answers of class IN.
    EXPECT_EQ(ParseARecords(message), std::optional<QStringList>(QStringList()));
}

TEST(DNSLookupAPI, NamesWithOddBytesReadAsEscapedText)
{
    struct Case {
        const char* What;
        QByteArray Wire;
        const char* Text;
    } const cases[] = {
        {"dot inside a label", QByteArray::fromHex("03 612e62 00"), "a\\.b"},
        {"backslash", QByteArray::fromHex("03 615c62 00"), "a\\\\b"},
        {"blank and control", QByteArray::fromHex("03 612001 00"), "a\\032\\001"},
        {"UTF-8 bytes", QByteArray::fromHex("04 42c3bc72 05 6c6f63616c 00"), "B\\195\\188r.local"},
        {"case kept", QByteArray::fromHex("04 4e415331 00"), "NAS1"},
        {"root", QByteArray::fromHex("00"), "."},
    };
    // Dots and backslashes inside a label get a backslash, other bytes outside printable ASCII
    // become a backslash and three decimal digits, so each UTF-8 byte gets its own escape; letter
    // case is kept and the root alone reads as a dot.
    for (const Case& c : cases) {
        // A PTR record owned by the root name carries the name under test as its data.
        const auto records = ParseResponseRecords(RawResponse({{QByteArray::fromHex("00"), 12, c.Wire}}, 1));
        ASSERT_TRUE(records) << c.What;
        EXPECT_EQ(records->front().Data, QString::fromLatin1(c.Text)) << c.What;
    }
}

// Names parked in the data of a record type nobody reads, for pointers to lead to: "a" at
// offset 23, then count pointers, each to the one before it. The second record is a PTR whose
// target points at the last of them.
QByteArray PointerChain(int count)
{
    // The parked data starts with the 3-byte name "a"; pointer i sits at parkedAt + 3 + 2i and
    // points at the one before it, the first at "a" itself.
    QByteArray parked = QByteArray::fromHex("01 61 00");
    constexpr int parkedAt = 12 + 1 + 10; // header, root owner, fixed fields
    for (int i = 0; i < count; ++i) {
        const int previous = i == 0 ? parkedAt : parkedAt + 3 + (i - 1) * 2;
        parked += char(0xC0) + QByteArray(1, char(previous));
    }
    // last is the offset of the final pointer, or of "a" when count is 0. For count 2: "a" at 23,
    // pointers at 26 to 23 and at 28 to 26, and the PTR points at 28. Offsets go in one byte after
    // C0, so this holds while they stay below 256, up to count 115.
    const int last = count == 0 ? parkedAt : parkedAt + 3 + (count - 1) * 2;
    // Both records are counted as answers, the parked one first so that its offsets start at 23.
    return RawResponse({{QByteArray::fromHex("00"), 0xFF00, parked},
                        {QByteArray::fromHex("00"), 12, QByteArray::fromHex("c0") + QByteArray(1, char(last))}},
                       2);
}

TEST(DNSLookupAPI, NameLimitsHoldAtTheirEdges)
{
    // The PTR's own pointer counts: 1 + 15 pointers is the most.
    const auto longest = ParseResponseRecords(PointerChain(MaxNamePointers - 1));
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->back().Data, QStringLiteral("a"));
    EXPECT_FALSE(ParseResponseRecords(PointerChain(MaxNamePointers)));

    // 255 bytes on the wire: three labels of 63 and one of 61, with their length bytes and the root.
    const QByteArray label63 = char(63) + QByteArray(63, 'x');
    const QByteArray longestName = label63 + label63 + label63 + char(61) + QByteArray(61, 'y') + '\0';
    // Each 63-byte label takes 64 bytes with its length byte: 3 × 64 + 62 + the root byte is 255,
    // and tooLong is 256.
    ASSERT_EQ(longestName.size(), MaxNameBytes);
    EXPECT_TRUE(ParseResponseRecords(RawResponse({{longestName, 1, AData("192.0.2.1")}}, 1)));
    const QByteArray tooLong = label63 + label63 + label63 + char(62) + QByteArray(62, 'y') + '\0';
    EXPECT_FALSE(ParseResponseRecords(RawResponse({{tooLong, 1, AData("192.0.2.1")}}, 1)));
}

TEST(DNSLookupAPI, RefusesNamesThatLoopPointAheadOrOverrun)
{
    struct Case {
        const char* What;
        QByteArray Bytes;
    };
    const QByteArray a = AData("192.0.2.1");
    auto ptrTo = [](const char* hex) { return QByteArray::fromHex(hex); };
    // A header announcing one answer, then the bytes given.
    auto oneAnswerThen = [](const char* hex) {
        // Byte 7, the low byte of the answer count, is set to 1, so the header promises an answer
        // the appended bytes must supply.
        return RawResponse({}, 0).replace(7, 1, "\x01") + QByteArray::fromHex(hex);
    };
    // The first owner starts at 12, so c00c points at itself, c004 into the header, and c018 (24)
    // ahead into that record's own data, which follows the 2-byte owner and 10 fixed bytes.
    const Case cases[] = {
        {"owner points at itself", RawResponse({{ptrTo("c00c"), 1, a}}, 1)},
        {"label then a pointer back to its start", RawResponse({{ptrTo("0161 c00c"), 1, a}}, 1)},
        // 12: label "\0a", then a pointer to 13, where a root label would end the name.
        {"pointer into the middle of its own name", RawResponse({{ptrTo("020061 c00d"), 1, a}}, 1)},
        {"pointer ahead into the record data", RawResponse({{ptrTo("c018"), 12, ptrTo("0161 00")}}, 1)},
        {"pointer into the header", RawResponse({{ptrTo("c004"), 1, a}}, 1)},
        {"pointer cut after its first byte", oneAnswerThen("c0")},
        // Parked at 23: "a" -> 27. The owner at 27 points back to 23, whose pointer leads up again.
        {"pointer loop through two names",
         RawResponse({{ptrTo("00"), 0xFF00, ptrTo("0161 c01b")}, {ptrTo("c017"), 1, a}}, 2)},
        {"pointer from data to a later name",
         RawResponse({{ptrTo("00"), 12, ptrTo("c019")}, {ptrTo("0162 00"), 1, a}}, 2)},
        {"label of 64 (reserved kind 0x40)", RawResponse({{char(0x40) + QByteArray(64, 'x') + '\0', 1, a}}, 1)},
        {"reserved label kind 0x80", RawResponse({{ptrTo("8161 00"), 1, a}}, 1)},
        {"label past the end", oneAnswerThen("05 6162")},
        {"name without its root label", oneAnswerThen("01 61")},
        {"PTR data longer than its name", RawResponse({{ptrTo("00"), 12, ptrTo("0161 00 00")}}, 1)},
        {"PTR name running past its data", RawResponse({{ptrTo("00"), 12, ptrTo("0161")}}, 1) + ptrTo("00")},
        {"CNAME without a name", RawResponse({{ptrTo("00"), 5, {}}}, 1)},
        {"A of class IN with cache-flush bit and 3 bytes", RawResponse({{ptrTo("00"), 1, ptrTo("010203"), 0x8001}}, 1)},
        {"not a standard query (opcode 2)", [] {
             // Byte 2 holds the response bit and then the 4-bit opcode; 0x10 makes the opcode 2.
             QByteArray m = RawResponse({}, 0);
             m[2] = char(0x84 | 0x10);
             return m;
         }()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ParseResponseRecords(c.Bytes)) << c.What;
}

TEST(DNSLookupAPI, ResolverListsKeepOnlyDottedQuadsAndAtMostThree)
{
    struct Case {
        const char* List;
        QStringList Servers;
    } const cases[] = {
        {"8.8.8.8", {"8.8.8.8"}},
        {"1.1.1.1 8.8.8.8", {"1.1.1.1", "8.8.8.8"}},
        {"1.1.1.1  8.8.8.8", {"1.1.1.1", "8.8.8.8"}}, // two blanks: the empty entry is skipped
        {" 1.1.1.1 ", {"1.1.1.1"}},
        {"", {}},
        {"  ", {}},
        {"dns.example 10.0.0.300 10.1 0x7f.0.0.1 1.2.3.4", {"1.2.3.4"}},
        {"1.1.1.1 2.2.2.2 3.3.3.3 4.4.4.4", {"1.1.1.1", "2.2.2.2", "3.3.3.3"}},
    };
    // Entries are split on blanks; anything but a dotted quad of decimal parts up to 255 is
    // dropped, so names, 300, two-part and hex forms go, and after three servers the rest are
    // ignored.
    for (const Case& c : cases)
        EXPECT_EQ(ParseResolverList(QString::fromLatin1(c.List)), c.Servers) << c.List;
}

// A DNS server on <address>:53 that answers from a table: a name with records gets them, any
// other name a name error.
class TinyDnsServer {
public:
    // Stop is set before the join so Run's loop, which polls every 20 ms, notices it and returns;
    // the socket is closed after the thread is gone.
    ~TinyDnsServer()
    {
        Stop = true;
        if (Worker.joinable())
            Worker.join();
        if (Fd >= 0)
            close(Fd);
    }

    bool Start(const char* address)
    {
        // SOCK_CLOEXEC keeps the socket from passing into child processes.
        Fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        inet_pton(AF_INET, address, &at.sin_addr);
        // Binding port 53 needs privilege; false lets SetUp skip the test, and an Fd opened before
        // a failed bind is still closed by the destructor.
        if (Fd < 0 || bind(Fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
            return false;
        Worker = std::thread([this] { Run(); });
        return true;
    }

    // Keyed by lower-case dotted name, since Run lowercases the query's name before the lookup.
    QMap<QByteArray, QList<Record>> Names;
    // Atomic because Run counts on the worker thread while tests read it on theirs.
    std::atomic<int> Queries{0};

private:
    void Run()
    {
        while (!Stop) {
            pollfd p{Fd, POLLIN, 0};
            // The 20 ms timeout bounds how long a set Stop goes unseen.
            if (poll(&p, 1, 20) <= 0)
                continue;
            char buffer[1500];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = recvfrom(Fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            // 17 bytes is the 12-byte header plus the shortest question: the root byte and four
            // bytes of type and class.
            if (n < 17)
                continue;
            ++Queries;
            const QByteArray query(buffer, int(n));
            // The question: labels from offset 12 up to the root label, then type and class.
            QByteArray name;
            int at = 12;
            // Labels are read as a length byte and its text and joined with dots up to the zero
            // byte.
            while (at < query.size() && query[at] != 0) {
                const int len = quint8(query[at]);
                name += (name.isEmpty() ? "" : ".") + query.mid(at + 1, len);
                at += 1 + len;
            }
            // The question is echoed back: from offset 12 through the zero byte plus the 4 bytes
            // of type and class.
            const QByteArray question = query.mid(12, at + 1 + 4 - 12);
            const quint16 id = quint16((quint8(query[0]) << 8) | quint8(query[1]));
            // Unknown names get rcode 3, a name error, with no answers.
            const QByteArray reply = Names.contains(name.toLower()) ? Response(id, question, Names[name.toLower()])
                                                                   : Response(id, question, {}, 3);
            sendto(Fd, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    }

    int Fd = -1;
    std::atomic<bool> Stop{false};
    std::thread Worker;
};

class DnsOnLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int index = ::testing::UnitTest::GetInstance()->current_test_info()->line() % 200 + 10;
        Address = QStringLiteral("127.0.53.%1").arg(index);
        // alias.test answers with a CNAME to two.test followed by its own A record; v6only.test
        // has just a type-28 record and no A.
        Server.Names["two.test"] = {{1, AData("192.0.2.1")}, {1, AData("192.0.2.2")}};
        Server.Names["alias.test"] = {{5, EncodedName("two.test")}, {1, AData("192.0.2.7")}};
        Server.Names["v6only.test"] = {{28, QByteArray(16, '\1')}};
        // Start fails without privilege; GTEST_SKIP in SetUp skips the test body.
        if (!Server.Start(Address.toLatin1().constData()))
            GTEST_SKIP() << "cannot bind " << Address.toStdString() << ":53 (" << std::strerror(errno)
                         << "); run as root inside a network namespace";
    }

    QString Address;
    TinyDnsServer Server;
};

TEST_F(DnsOnLoopback, AnswersComeFromTheGivenServerJoinedByBlanks)
{
    EXPECT_EQ(ResolveARecords(QStringLiteral("two.test"), Address), QStringLiteral("192.0.2.1 192.0.2.2"));
    EXPECT_EQ(ResolveARecords(QStringLiteral("alias.test"), Address), QStringLiteral("192.0.2.7"));
    EXPECT_EQ(ResolveARecords(QStringLiteral("missing.test"), Address), QString());
    EXPECT_EQ(ResolveARecords(QStringLiteral("v6only.test"), Address), QString());
    // Four calls make four queries: each name is sent once, and names without an A answer give
    // empty text.
    EXPECT_EQ(Server.Queries, 4);
}

TEST_F(DnsOnLoopback, NameInTheHostsFileIsStillAskedOfTheServer)
{
    // "localhost" is in every hosts file; the server does not know it.
    EXPECT_EQ(ResolveARecords(QStringLiteral("localhost"), Address), QString());
    EXPECT_EQ(Server.Queries, 1);
}

TEST_F(DnsOnLoopback, InvalidResolverEntriesAreSkippedNotUsed)
{
    // Blanks before the address and a hostname entry are skipped, and the valid address after them
    // is used.
    EXPECT_EQ(ResolveARecords(QStringLiteral("two.test"), QStringLiteral("  ") + Address),
              QStringLiteral("192.0.2.1 192.0.2.2"));
    EXPECT_EQ(ResolveARecords(QStringLiteral("two.test"), QStringLiteral("resolver.example ") + Address),
              QStringLiteral("192.0.2.1 192.0.2.2"));
    EXPECT_EQ(Server.Queries, 2);
    // Nothing valid: no query at all, rather than the system's servers.
    EXPECT_EQ(ResolveARecords(QStringLiteral("two.test"), QStringLiteral("  x ")), QString());
    EXPECT_EQ(Server.Queries, 2);
}

TEST_F(DnsOnLoopback, ServersAreAskedInOrder)
{
    // Nobody listens on the first address; the second one answers.
    const QString silent = QStringLiteral("127.0.53.251");
    EXPECT_EQ(ResolveARecords(QStringLiteral("two.test"), silent + QLatin1Char(' ') + Address),
              QStringLiteral("192.0.2.1 192.0.2.2"));
    // One query reached the server, so the answer came from the second address after the first was
    // tried.
    EXPECT_EQ(Server.Queries, 1);
}

TEST(DNSLookupAPI, EmptyNameGivesNothing)
{
    // An empty name gives empty text even with a resolver address that parses.
    EXPECT_EQ(ResolveARecords(QString(), QStringLiteral("127.0.0.1")), QString());
}

} // namespace
