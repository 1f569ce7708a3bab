// Name servers from resolv.conf, the unicast PTR question, and UDP exchanges on loopback with a
// service of the test's own.

#include "scanner/NameProbe.h"

#include "scanner/ProbeContext.h"
#include "scanner/UdpExchange.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace {

TEST(NameProbe, NameServersComeFromNameserverLinesInOrder)
{
    const struct {
        const char* Conf;
        std::vector<std::uint32_t> Servers;
    } cases[] = {
        {"nameserver 10.0.0.1\n", {0x0A000001}},
        {"# nameserver 10.0.0.9\nsearch lab\n  nameserver   10.0.0.2  # comment\n", {0x0A000002}},
        {"nameserver ::1\nnameserver 10.0.0.3\n", {0x0A000003}},
        {"nameserver 1.1.1.1\nnameserver 2.2.2.2\nnameserver 3.3.3.3\nnameserver 4.4.4.4\n",
         {0x01010101, 0x02020202, 0x03030303}},
        {"nameserver 300.1.1.1\nnameserverx 5.5.5.5\nnameserver\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameProbe::NameServersOf(QString::fromLatin1(c.Conf)), c.Servers) << c.Conf;
}

TEST(NameProbe, TheUnicastQuestionAsksForRecursionWithItsIdentifier)
{
    const QByteArray query = ReverseLookup::BuildDnsQuery(0x0A000005, 0xBEEF);
    ASSERT_GE(query.size(), 12);
    EXPECT_EQ(std::uint8_t(query[0]), 0xBE);
    EXPECT_EQ(std::uint8_t(query[1]), 0xEF);
    EXPECT_EQ(std::uint8_t(query[2]), 0x01); // recursion desired, a query
    EXPECT_TRUE(query.contains("\x01" "5\x01" "0\x01" "0\x02" "10\x07in-addr\x04" "arpa"));
    EXPECT_EQ(query.right(2), QByteArray("\x00\x01", 2)); // class IN, no unicast-response bit
    EXPECT_FALSE(ReverseLookup::ResponseIdentifier(query).has_value());
    QByteArray response = query;
    response[2] = char(0x81);
    EXPECT_EQ(ReverseLookup::ResponseIdentifier(response), std::uint16_t(0xBEEF));
    EXPECT_FALSE(ReverseLookup::IsNoSuchName(response));
    response[3] = char(0x83);
    EXPECT_TRUE(ReverseLookup::IsNoSuchName(response));
}

// A UDP service on 127.0.0.1 that answers the first datagram with the given replies, in order, or
// with what `answer` makes of it.
class Replier {
public:
    explicit Replier(std::vector<QByteArray> replies)
        : Replier(FromQuery{}, [replies = std::move(replies)](const QByteArray&) { return replies; })
    {
    }
    struct FromQuery {};
    Replier(FromQuery, std::function<std::vector<QByteArray>(const QByteArray&)> answer)
    {
        Fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(Fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t length = sizeof at;
        ::getsockname(Fd, reinterpret_cast<sockaddr*>(&at), &length);
        Port = ntohs(at.sin_port);
        Thread = std::thread([this, answer = std::move(answer)] {
            char buffer[512];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(Fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0)
                return;
            for (const QByteArray& reply : answer(QByteArray(buffer, n)))
                ::sendto(Fd, reply.constData(), std::size_t(reply.size()), 0, reinterpret_cast<sockaddr*>(&from),
                         fromLength);
        });
    }
    ~Replier()
    {
        ::shutdown(Fd, SHUT_RDWR);
        Thread.join();
        ::close(Fd);
    }
    std::uint16_t Port = 0;

private:
    int Fd = -1;
    std::thread Thread;
};

// How long an exchange waits for an answer that comes: the replying thread answers as soon as it
// runs, which a busy machine may put off; the wait ends with the answer.
constexpr int AnswerWaitMs = 30000;

TEST(UdpExchange, TheFirstAcceptedDatagramIsTheAnswer)
{
    Replier service({"noise", "answer"});
    const UdpExchange::Result r = UdpExchange::Exchange(
        INADDR_LOOPBACK, service.Port, "question", [](QByteArrayView d) { return d == QByteArrayView("answer"); },
        AnswerWaitMs, ProbeContext(nullptr, 2 * AnswerWaitMs));
    EXPECT_EQ(r.Kind, UdpExchange::Outcome::Answered);
    EXPECT_EQ(r.Answer, QByteArray("answer"));
}

TEST(UdpExchange, AClosedPortRefusesAndASilentOneTimesOut)
{
    std::uint16_t closed = 0;
    {
        Replier gone({});
        closed = gone.Port;
    }
    EXPECT_EQ(UdpExchange::Exchange(INADDR_LOOPBACK, closed, "q", [](QByteArrayView) { return true; }, AnswerWaitMs,
                                    ProbeContext(nullptr, 2 * AnswerWaitMs))
                  .Kind,
              UdpExchange::Outcome::Refused);
    Replier wrongOnly({"wrong"});
    EXPECT_EQ(UdpExchange::Exchange(INADDR_LOOPBACK, wrongOnly.Port, "q", [](QByteArrayView) { return false; }, 100,
                                    ProbeContext(nullptr, 5000))
                  .Kind,
              UdpExchange::Outcome::Silent);
}

// A name server's answer to a PTR question may carry A records along: for the name it gives, in
// the answer and among the additional records. They are the server's word, not the device's, and
// an address a host never claimed must not become one of its addresses (nor a network to scan).
TEST(NameProbe, ANameServersAnswerGivesNamesButNoAddresses)
{
    const std::uint32_t asked = 0xC6336417; // 198.51.100.23
    const QByteArray name = QByteArray::fromHex("03 683233 03 6c6162 04 74657374 00"); // h23.lab.test
    const auto record = [&](const QByteArray& owner, const char* typeClassTtl, const QByteArray& data) {
        return owner + QByteArray::fromHex(typeClassTtl) + char(0) + char(data.size()) + data;
    };
    Replier server(Replier::FromQuery{}, [&](const QByteArray& query) {
        const QByteArray reply = query.left(2) + QByteArray::fromHex("8580 0001 0002 0000 0001") + query.mid(12)
                                 + record(QByteArray::fromHex("c00c"), "000c 0001 00000000", name)
                                 + record(name, "0001 0001 00000000", QByteArray::fromHex("cb007163"))  // 203.0.113.99
                                 + record(name, "0001 0001 00000000", QByteArray::fromHex("c633644d")); // 198.51.100.77
        return std::vector<QByteArray>{reply};
    });
    const NameProbe::Lookup lookup =
        NameProbe::ReverseDns(asked, {INADDR_LOOPBACK}, AnswerWaitMs, ProbeContext(nullptr, 2 * AnswerWaitMs), server.Port);
    EXPECT_EQ(lookup.Kind, UdpExchange::Outcome::Answered);
    EXPECT_EQ(lookup.Names.Names, QStringList{u"h23.lab.test"_qs});
    EXPECT_TRUE(lookup.Names.Addresses.isEmpty()) << lookup.Names.Addresses.join(u' ').toStdString();
}

} // namespace
