// A node-status query takes in every datagram that reaches its socket while it polls: replies of
// the queried host, replies of strangers, replies to other transactions, empty and broken ones.
// fuzz_NetBIOSReply reads single replies; this target follows the texts a query keeps over a run
// of datagrams and the query itself over a loopback socket:
// - the computer and group names are set once and then kept; a reply is "the answer" exactly when
//   it set the computer name, and that name is a registered unique "00" name of that reply;
// - a user name is a registered unique "03" name of the reply that set it, never the computer's own;
// - the hardware address is the unit id of the last readable reply; unreadable replies change nothing;
// - over the socket only datagrams from the queried address, port 137, echoing our transaction id
//   are read; the query ends at the first answer, with the hardware address of the neighbour table
//   for a zero unit id, and reports a find only for a real hardware address and a group name.
// The socket part needs port 137 on loopback (root in a fresh network namespace, as scripts/fuzz
// runs it); without it only the texts are checked.

#include "FuzzInput.h"

#include "core/Clock.h"
#include "core/NodeStatusQuery.h"
#include "core/RemoteNetBIOS.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

using RemoteNetBIOS::NameEntry;

// Sleeps move time on at once.
class InstantClock final : public Clock {
public:
    std::int64_t NowMs() const override { return Now; }
    void SleepMs(std::int64_t ms) override { Now += ms; }

private:
    std::int64_t Now = 1;
};

struct Datagram {
    bool FromPeer = true; // sent from port 137 of the queried address, else from another port
    QByteArray Bytes;
};

// A few names, so replies share names with each other and with the computer's own.
QByteArray PickName(FuzzedDataProvider& input)
{
    static const char* const names[] = {"PC1", "WORKGROUP", "ALICE", "BOB", "PC1 ", " PC1", "", "ADMINISTRATOR1234"};
    if (input.ConsumeIntegralInRange(0, 9) == 0)
        return QByteArray::fromStdString(input.ConsumeRandomLengthString(16));
    return names[input.ConsumeIntegralInRange(0, 7)];
}

Datagram MakeDatagram(FuzzedDataProvider& input)
{
    Datagram datagram;
    datagram.FromPeer = input.ConsumeIntegralInRange(0, 5) != 0;
    if (input.ConsumeIntegralInRange(0, 4) == 0) {
        const std::string raw = input.ConsumeRandomLengthString(300);
        datagram.Bytes = QByteArray(raw.data(), qsizetype(raw.size()));
        return datagram;
    }
    static const quint8 suffixes[] = {0x00, 0x03, 0x20, 0x1D};
    static const quint8 flags[] = {RemoteNetBIOS::NameFlagActive,
                                   RemoteNetBIOS::NameFlagActive | RemoteNetBIOS::NameFlagGroup,
                                   RemoteNetBIOS::NameFlagPermanent, RemoteNetBIOS::NameFlagConflict, 0};
    std::vector<NameEntry> names(input.ConsumeIntegralInRange(0, 6));
    for (NameEntry& name : names) {
        name.Name = PickName(input).left(RemoteNetBIOS::NameTextSize);
        name.Suffix = input.ConsumeBool() ? suffixes[input.ConsumeIntegralInRange(0, 3)] : input.ConsumeIntegral<quint8>();
        name.Flags = input.ConsumeBool() ? flags[input.ConsumeIntegralInRange(0, 4)] : input.ConsumeIntegral<quint8>();
    }
    std::array<quint8, RemoteNetBIOS::UnitIdSize> unitId{};
    if (input.ConsumeBool()) {
        for (quint8& byte : unitId)
            byte = input.ConsumeIntegral<quint8>();
    }
    const quint16 id = input.ConsumeIntegralInRange(0, 7) != 0 ? RemoteNetBIOS::NodeStatusTransactionId
                                                                : input.ConsumeIntegral<quint16>();
    datagram.Bytes = RemoteNetBIOS::NodeStatusReply(id, names, unitId);
    // Sometimes cut short, sometimes with more after it.
    if (input.ConsumeIntegralInRange(0, 5) == 0)
        datagram.Bytes.truncate(input.ConsumeIntegralInRange<qsizetype>(0, datagram.Bytes.size()));
    return datagram;
}

struct Texts {
    QString Computer, Mac, Group, User;
    bool operator==(const Texts& o) const
    {
        return Computer == o.Computer && Mac == o.Mac && Group == o.Group && User == o.User;
    }
};

// The names of a reply under one key ("00UNIQUERegistered" and the like).
QStringList NamesWithKey(const RemoteNetBIOS::NodeStatusNameTable& table, const QString& key)
{
    QStringList names;
    for (int row = 0; row + 1 < table.RowCount(); ++row) {
        if (table.Cell(1, row) + table.Cell(2, row) + table.Cell(3, row) == key)
            names << table.Cell(0, row);
    }
    return names;
}

// A blank name (all blanks in the reply) names nothing, so a later one of the reply still may.
QString FirstNotBlank(const QStringList& names)
{
    for (const QString& name : names) {
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

// Reads one datagram into the texts and checks what it may change. True when it named the computer.
bool ReadOne(const QByteArray& bytes, Texts& texts)
{
    const Texts before = texts;
    const bool named = NodeStatusQuery::ParseNodeStatusNames(bytes, texts.Computer, texts.Mac, texts.Group, texts.User);
    const auto table = RemoteNetBIOS::ParseNodeStatusReply(bytes);
    if (!table || bytes.size() < 6) {
        FuzzInput::Require(!named && texts == before, "an unreadable datagram changes nothing");
        return false;
    }
    FuzzInput::Require(texts.Mac == table->Cell(0, table->RowCount() - 1), "the hardware address is the unit id");
    const QStringList computers = NamesWithKey(*table, QStringLiteral("00UNIQUERegistered"));
    const QStringList groups = NamesWithKey(*table, QStringLiteral("00GROUPRegistered"));
    const QStringList messengers = NamesWithKey(*table, QStringLiteral("03UNIQUERegistered"));
    if (!before.Computer.isEmpty()) {
        FuzzInput::Require(!named && texts.Computer == before.Computer, "a named computer keeps its name");
    } else {
        FuzzInput::Require(named == !computers.isEmpty(), "the answer is the reply that names the computer");
        FuzzInput::Require(texts.Computer == FirstNotBlank(computers), "the first unique 00 name that is not blank");
    }
    if (!before.Group.isEmpty())
        FuzzInput::Require(texts.Group == before.Group, "a found group keeps its name");
    else
        FuzzInput::Require(texts.Group == FirstNotBlank(groups), "the first group 00 name that is not blank");
    if (texts.User != before.User) {
        FuzzInput::Require(messengers.contains(texts.User), "a user is a unique 03 name of the reply");
        FuzzInput::Require(messengers.contains(texts.Computer), "users follow the computer's own 03 name");
        FuzzInput::Require(messengers.count(texts.Computer) >= (texts.User == texts.Computer ? 2 : 1),
                           "the computer's own 03 name is not taken as a user");
    }
    return named;
}

// The loopback peer: port 137 and a stranger's port send, the query socket receives.
struct Loopback {
    int Peer = -1;
    int Stranger = -1;
    int Query = -1;
    bool Ready = false;

    static int Bound(quint16 port)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    Loopback()
    {
        Peer = Bound(RemoteNetBIOS::NetBIOSNamePort);
        Stranger = Bound(0);
        Query = Bound(0);
        Ready = Peer >= 0 && Stranger >= 0 && Query >= 0;
        if (!Ready)
            std::fprintf(stderr, "fuzz_NodeStatusIntake: no loopback port 137, checking the texts only\n");
    }
    static void Drain(int fd)
    {
        char buffer[2048];
        while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
        }
    }
    bool Send(const Datagram& datagram) const
    {
        sockaddr_in to{};
        socklen_t length = sizeof to;
        ::getsockname(Query, reinterpret_cast<sockaddr*>(&to), &length);
        const int from = datagram.FromPeer ? Peer : Stranger;
        return ::sendto(from, datagram.Bytes.constData(), size_t(datagram.Bytes.size()), 0,
                        reinterpret_cast<sockaddr*>(&to), sizeof to)
            == datagram.Bytes.size();
    }
};

constexpr char ArpMac[] = "02-00-5E-10-00-01";

void CheckQuery(Loopback& loopback, const std::vector<Datagram>& datagrams, bool arpKnows)
{
    Loopback::Drain(loopback.Query);
    Loopback::Drain(loopback.Peer);
    for (const Datagram& datagram : datagrams) {
        if (!loopback.Send(datagram))
            return; // the loopback queue is full: nothing to check against
    }
    // What the query should end with: the accepted datagrams read in order up to the answer.
    NodeStatusQuery::Result expected;
    Texts texts;
    for (const Datagram& datagram : datagrams) {
        const bool ours = datagram.FromPeer
                          && RemoteNetBIOS::TransactionId(datagram.Bytes) == RemoteNetBIOS::NodeStatusTransactionId;
        if (!ours)
            continue;
        if (NodeStatusQuery::ParseNodeStatusNames(datagram.Bytes, texts.Computer, texts.Mac, texts.Group, texts.User)) {
            expected.Answered = true;
            break;
        }
    }
    const QString lookedUp = QString::fromLatin1(arpKnows ? ArpMac : "");
    const NodeStatusQuery::Result result = NodeStatusQuery::QueryLocalNodeStatus(
        loopback.Query, QStringLiteral("127.0.0.1"), 1, [&](const QString& ip) {
            FuzzInput::Require(ip == u"127.0.0.1", "the neighbour table is asked for the queried address");
            return lookedUp;
        });
    FuzzInput::Require(result.Answered == expected.Answered, "answered exactly by an accepted reply naming the computer");
    FuzzInput::Require(result.Computer == texts.Computer && result.Group == texts.Group && result.User == texts.User,
                       "only accepted datagrams up to the answer are read");
    QString mac = texts.Mac;
    if (result.Answered && mac == QLatin1String(NodeStatusQuery::ZeroMac))
        mac = arpKnows ? QString::fromLatin1(ArpMac) : QString::fromLatin1(NodeStatusQuery::ZeroMac);
    FuzzInput::Require(result.Mac == mac, "the hardware address of the answer, or the neighbour table's for zero");
    const bool found = result.Answered && texts.Mac.size() == 17 && !texts.Group.isEmpty()
                       && texts.Mac != QLatin1String(NodeStatusQuery::ZeroMac);
    FuzzInput::Require(result.Found == found, "a find is an answer with a real hardware address and a group");
    Loopback::Drain(loopback.Query);
    Loopback::Drain(loopback.Peer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static InstantClock* clock = [] {
        auto* c = new InstantClock;
        Clock::Install(c);
        return c;
    }();
    static Loopback loopback;
    (void)clock;

    FuzzedDataProvider input(data, size);
    const bool arpKnows = input.ConsumeBool();
    std::vector<Datagram> datagrams(input.ConsumeIntegralInRange(1, 10));
    for (Datagram& datagram : datagrams)
        datagram = MakeDatagram(input);

    // The texts a query keeps, over every datagram regardless of its sender.
    Texts texts{QString(), QString(), QString(), QString()};
    int answers = 0;
    for (const Datagram& datagram : datagrams) {
        const auto id = RemoteNetBIOS::TransactionId(datagram.Bytes);
        FuzzInput::Require(id.has_value() == (datagram.Bytes.size() >= 2), "a transaction id needs two bytes");
        if (id)
            FuzzInput::Require(*id == ((quint8(datagram.Bytes[0]) << 8) | quint8(datagram.Bytes[1])),
                               "the id is the first two bytes, high byte first");
        // A blank registered name leaves the computer unnamed, so a later reply may still answer.
        answers += ReadOne(datagram.Bytes, texts) && !texts.Computer.isEmpty();
    }
    FuzzInput::Require(answers <= 1, "one answer names the computer at most");

    if (loopback.Ready)
        CheckQuery(loopback, datagrams, arpKnows);
    return 0;
}
