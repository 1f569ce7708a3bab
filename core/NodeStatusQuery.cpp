/*
 * Runs one node-status exchange with a host. QueryLocalNodeStatus sends the request that
 * RemoteNetBIOS builds, then polls the UDP socket after each fixed pause. Poll drains the waiting
 * datagrams and drops any that did not come from the host's name port with the query's transaction
 * id. It hands the rest to ParseNodeStatusNames, which writes into the one Result that lasts the
 * whole query. The first reply that sets the computer name ends the query, and TakeReply then
 * settles the hardware address and the Found flag.
 */
#include "core/NodeStatusQuery.h"

#include "core/Clock.h"
#include "core/RemoteNetBIOS.h"
#include "core/modWinsockAPI.h"

namespace NodeStatusQuery {

namespace {

constexpr int MinimumReplySize = 6;
constexpr int MacTextLength = 17;

// Nothing lets the caller poll again; SocketFailed and Answered both end the query.
enum class PollOutcome { Nothing, Answered, SocketFailed };

// Reads every datagram waiting (up to DatagramsPerPoll) and keeps the first good reply.
PollOutcome Poll(int udpSocket, const QString& ipText, Result& result)
{
    for (int i = 0; i < DatagramsPerPoll; ++i) {
        QByteArray datagram;
        int length = 0;
        QString from;
        quint16 fromPort = 0;
        const int received = modWinsockAPI::ReceiveDatagram(udpSocket, datagram, length, &from, &fromPort);
        if (received == 0)
            return PollOutcome::Nothing;
        if (received < 0) {
            // An empty datagram names its sender and is passed over; a failure of the socket does not.
            if (!from.isEmpty())
                continue;
            return PollOutcome::SocketFailed;
        }
        const bool fromPeer = from == ipText && fromPort == RemoteNetBIOS::NetBIOSNamePort
                              && RemoteNetBIOS::TransactionId(datagram) == RemoteNetBIOS::NodeStatusTransactionId;
        if (!fromPeer)
            continue;
        // A reply that reads but names no computer may still fill the group, user and hardware
        // address in result; the loop goes on and later replies add to those texts.
        if (ParseNodeStatusNames(datagram, result.Computer, result.Mac, result.Group, result.User))
            return PollOutcome::Answered;
    }
    return PollOutcome::Nothing;
}

void TakeReply(const QString& ipText, const MacLookup& macFromArp, Result& result)
{
    // A zero unit id takes the neighbour-table address instead, and Found stays false on this
    // branch even when that lookup succeeds.
    if (result.Mac == QLatin1String(ZeroMac)) {
        const QString fromArp = macFromArp ? macFromArp(ipText) : QString();
        result.Mac = fromArp.isEmpty() ? QString::fromLatin1(ZeroMac) : fromArp;
    } else if (result.Mac.size() == MacTextLength && !result.Group.isEmpty()) {
        result.Found = true;
    }
    result.Answered = true;
}

} // namespace

bool ParseNodeStatusNames(const QByteArray& bytes, QString& computer, QString& mac, QString& group, QString& user)
{
    if (bytes.size() < MinimumReplySize)
        return false;
    const std::optional<RemoteNetBIOS::NodeStatusNameTable> table = RemoteNetBIOS::ParseNodeStatusReply(bytes);
    if (!table)
        return false;

    bool result = false;
    bool ownUserNameSeen = false;
    int count = 0;
    for (int row = 0; row < table->RowCount(); ++row) {
        const QString& name = table->Cell(0, row);
        // The key joins suffix, type and state: a row HOST, 00, UNIQUE, Registered gives
        // 00UNIQUERegistered, and the closing unit-id row has empty cells, so it matches nothing.
        // Rows HOST 00 unique, WORK 00 group, HOST 03, ALICE 03 give computer HOST, group WORK and
        // user ALICE.
        const QString key = table->Cell(1, row) + table->Cell(2, row) + table->Cell(3, row);
        if (computer.isEmpty() && key == QLatin1String("00UNIQUERegistered")) {
            computer = name;
            result = true;
        } else if (group.isEmpty() && key == QLatin1String("00GROUPRegistered")) {
            group = name;
        } else if (!ownUserNameSeen && !computer.isEmpty() && key == QLatin1String("03UNIQUERegistered")
                   && name == computer) {
            // The messenger name of the computer itself comes first; user names follow it. A blank
            // name is no computer's, or the computer's own name after it would be taken for a user.
            ownUserNameSeen = true;
            ++count;
        } else if (key == QLatin1String("03UNIQUERegistered") && ownUserNameSeen && count > 0) {
            // Every later matching row overwrites user, so the last one wins. A second 03 row
            // named like the computer also lands here, because the flag is already set.
            user = name;
        }
    }
    // The unit id is always the table's last row, so mac is set even when this reply names no
    // computer.
    mac = table->Cell(0, table->RowCount() - 1);
    return result;
}

Result QueryLocalNodeStatus(int udpSocket, const QString& ipText, int attempts, const MacLookup& macFromArp,
                            const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop && stop->load(); };
    Result result;
    const QByteArray request = RemoteNetBIOS::NodeStatusRequest(RemoteNetBIOS::NodeStatusTransactionId);
    // A negative count runs no rounds and returns an unanswered result.
    const int rounds = attempts == 0 ? DefaultAttempts : attempts;
    for (int attempt = 0; attempt < rounds; ++attempt) {
        Clock::Current().SleepMs(AttemptPauseMs);
        if (stopped() || !modWinsockAPI::SendDatagram(udpSocket, ipText, RemoteNetBIOS::NetBIOSNamePort, request))
            return result;
        for (int poll = 0; poll < PollsPerAttempt; ++poll) {
            Clock::Current().SleepMs(AttemptPauseMs);
            if (stopped())
                return result;
            switch (Poll(udpSocket, ipText, result)) {
            case PollOutcome::Nothing:
                break;
            case PollOutcome::SocketFailed:
                return result;
            case PollOutcome::Answered:
                TakeReply(ipText, macFromArp, result);
                return result;
            }
        }
    }
    return result;
}

} // namespace NodeStatusQuery
