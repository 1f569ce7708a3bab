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

QByteArray U16(quint16 v)
{
    return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v & 0xFF));
}

QByteArray EncodedName(const QByteArray& name)
{
    QByteArray out;
    for (const QByteArray& label : name.split('.'))
        out += char(label.size()) + label;
    return out + '\0';
}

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
    QByteArray m = U16(id) + U16(quint16(0x8180 | rcode)) + U16(1) + U16(quint16(answers.size())) + U16(0) + U16(0);
    m += question;
    for (const Record& r : answers)
        m += QByteArray::fromHex("C00C") + U16(r.Type) + U16(1) + QByteArray::fromHex("0000012C") + U16(quint16(r.Data.size())) + r.Data;
    return m;
}

QByteArray Question(const char* name)
{
    return EncodedName(name) + U16(1) + U16(1);
}

TEST(DNSLookupAPI, ReadsTheARecordsOfAnAnswerInOrder)
{
    const QByteArray cname = EncodedName("host.example");
    const QByteArray message = Response(7, Question("www.example"),
                                        {{5, cname}, {1, AData("192.0.2.1")}, {28, QByteArray(16, '\1')}, {1, AData("192.0.2.2")}});
    EXPECT_EQ(ParseARecords(message), std::optional<QStringList>({"192.0.2.1", "192.0.2.2"}));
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
    QByteArray manyAnswers = good;
    manyAnswers[6] = char(0xFF);
    manyAnswers[7] = char(0xFF);
    QByteArray manyQuestions = good;
    manyQuestions[4] = char(0xFF);
    QByteArray query = good;
    query[2] = char(query[2] & 0x7F);
    QByteArray longA = Response(7, Question("a.example"), {{1, QByteArray(16, '\1')}});
    QByteArray shortA = Response(7, Question("a.example"), {{1, QByteArray(3, '\1')}});
    QByteArray dataBeyondEnd = good;
    dataBeyondEnd[dataBeyondEnd.size() - 5] = char(0x40); // rdlength 0x40 where 4 bytes remain
    QByteArray labelBeyondEnd = U16(7) + U16(0x8180) + U16(1) + U16(0) + U16(0) + U16(0) + QByteArray("\x3Fwww", 4);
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
    for (const Case& c : cases)
        EXPECT_EQ(ParseResolverList(QString::fromLatin1(c.List)), c.Servers) << c.List;
}

// A DNS server on <address>:53 that answers from a table: a name with records gets them, any
// other name a name error.
class TinyDnsServer {
public:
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
        Fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        inet_pton(AF_INET, address, &at.sin_addr);
        if (Fd < 0 || bind(Fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
            return false;
        Worker = std::thread([this] { Run(); });
        return true;
    }

    QMap<QByteArray, QList<Record>> Names;
    std::atomic<int> Queries{0};

private:
    void Run()
    {
        while (!Stop) {
            pollfd p{Fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char buffer[1500];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = recvfrom(Fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 17)
                continue;
            ++Queries;
            const QByteArray query(buffer, int(n));
            // The question: labels from offset 12 up to the root label, then type and class.
            QByteArray name;
            int at = 12;
            while (at < query.size() && query[at] != 0) {
                const int len = quint8(query[at]);
                name += (name.isEmpty() ? "" : ".") + query.mid(at + 1, len);
                at += 1 + len;
            }
            const QByteArray question = query.mid(12, at + 1 + 4 - 12);
            const quint16 id = quint16((quint8(query[0]) << 8) | quint8(query[1]));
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
        Server.Names["two.test"] = {{1, AData("192.0.2.1")}, {1, AData("192.0.2.2")}};
        Server.Names["alias.test"] = {{5, EncodedName("two.test")}, {1, AData("192.0.2.7")}};
        Server.Names["v6only.test"] = {{28, QByteArray(16, '\1')}};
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
    EXPECT_EQ(Server.Queries, 1);
}

TEST(DNSLookupAPI, EmptyNameGivesNothing)
{
    EXPECT_EQ(ResolveARecords(QString(), QStringLiteral("127.0.0.1")), QString());
}

} // namespace
