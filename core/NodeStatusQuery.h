#pragma once
// Asks a host for its NetBIOS name table over the program's UDP socket and picks the computer,
// group and user names and the hardware address out of the reply.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

namespace NodeStatusQuery {

// A hardware address that stands for "none".
inline constexpr char ZeroMac[] = "00-00-00-00-00-00";

// Each attempt waits this long before sending, then polls PollsPerAttempt times, this long apart.
constexpr int AttemptPauseMs = 100;
constexpr int PollsPerAttempt = 10;
constexpr int DefaultAttempts = 5;
// Datagrams read per poll at most, so a flood of foreign datagrams cannot hold the query.
constexpr int DatagramsPerPoll = 64;

// Reads a reply into the caller's texts, which persist over the polls of one query: computer
// takes the first "00" unique registered name (when still empty), group the first "00" group
// registered name (when still empty), user the last "03" unique registered name that follows the
// "03" name of the computer itself; mac always takes the unit id. True exactly when this reply set
// the computer name. A datagram shorter than 6 bytes, or one that cannot be read, gives false and
// changes nothing.
bool ParseNodeStatusNames(const QByteArray& bytes, QString& computer, QString& mac, QString& group,
                          QString& user);

// The hardware address of an address from the neighbour table, or "" when it is not there.
using MacLookup = std::function<QString(const QString& ipText)>;

struct Result {
    bool Answered = false; // a reply from the host was taken
    bool Found = false;    // it carried a hardware address and a group name
    QString Mac;           // when answered, the hardware address to keep (the caller's LocalMAC)
    QString Computer;
    QString Group;
    QString User;
};

// Sends the node-status request to ipText port 137 over udpSocket and polls for the reply:
// attempts (0 means 5) rounds of a 100 ms pause, the request, and 10 polls 100 ms apart. Only a
// datagram from ipText, port 137, echoing our transaction id, is read; others, and replies that
// cannot be read, are passed over. A reply with a zero unit id takes the hardware address from
// macFromArp ("00-00-00-00-00-00" when it knows none). The query ends at the first reply that names
// the computer, when a send fails, or when the socket fails. Waits go through Clock; blocks the
// calling thread for up to attempts x 1.1 s. When `stop` is given and becomes true, the query ends
// before its next send or poll (within 100 ms), so its owner can close the socket after it.
Result QueryLocalNodeStatus(int udpSocket, const QString& ipText, int attempts, const MacLookup& macFromArp = {},
                            const std::atomic<bool>* stop = nullptr);

} // namespace NodeStatusQuery
