#pragma once
// An HTTP/1.1 server on 127.0.0.1 that answers each connection from a script and records what it
// was sent: the request line, the headers and the body (read to its Content-Length). A script step
// may answer with a status, reason and body, send the body in chunks under a transfer coding,
// trickle the body a byte at a time, or stay silent until the client gives up. One request per
// connection; the server closes it after answering.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

class LoopbackHttpServer {
public:
    struct Answer {
        int Status = 200;
        QByteArray Reason = "OK";
        QByteArray Body;
        bool Silent = false; // never answer; hold the connection until the client closes it
        int DripMs = 0;      // when not 0: the headers at once, then one byte of the body this often
        // When set ("gzip, chunked"): sent as the Transfer-Encoding in place of a length, and the
        // body, already in that coding, in chunks of at most ChunkBytes.
        QByteArray TransferEncoding = {};
    };
    struct Request {
        QByteArray RequestLine;
        QByteArray Headers; // as sent, lines joined by CR LF
        QByteArray Body;
        std::int64_t ArrivedMs = 0; // milliseconds since the server started
    };

    explicit LoopbackHttpServer(std::deque<Answer> script) : Script(std::move(script))
    {
        Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(Listen, reinterpret_cast<sockaddr*>(&at), sizeof at);
        ::listen(Listen, 8);
        socklen_t length = sizeof at;
        ::getsockname(Listen, reinterpret_cast<sockaddr*>(&at), &length);
        Port = ntohs(at.sin_port);
        Started = std::chrono::steady_clock::now();
        Thread = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer()
    {
        Stop = true;
        ::shutdown(Listen, SHUT_RDWR);
        if (Thread.joinable())
            Thread.join();
        ::close(Listen);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    QList<Request> Requests() const
    {
        std::lock_guard lock(Guard);
        return Received;
    }
    // Whether every connection made so far was taken and is done with: the connections are taken
    // one at a time, so one a client gave up on may still wait, its request not yet in Requests().
    bool Idle() const
    {
        // The queue first: a connection leaves it only once Handling is set.
        pollfd waiting{Listen, POLLIN, 0};
        return ::poll(&waiting, 1, 0) == 0 && !Handling;
    }

    std::uint16_t Port = 0;

private:
    static constexpr qsizetype ChunkBytes = 16 * 1024;

    bool WaitReadable(int fd, int ms) const
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    void Serve()
    {
        while (!Stop) {
            if (!WaitReadable(Listen, 50))
                continue;
            Handling = true;
            const int fd = ::accept4(Listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                Handle(fd);
                ::close(fd);
            }
            Handling = false;
        }
    }

    void Handle(int fd)
    {
        Request request;
        QByteArray data;
        qsizetype headerEnd = -1;
        qsizetype wanted = -1;
        char buffer[65536];
        while (!Stop) {
            if (!WaitReadable(fd, 50))
                continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            data.append(buffer, n);
            if (headerEnd < 0 && (headerEnd = data.indexOf("\r\n\r\n")) >= 0) {
                const QByteArray head = data.left(headerEnd);
                request.RequestLine = head.left(head.indexOf("\r\n"));
                request.Headers = head.mid(head.indexOf("\r\n") + 2);
                wanted = 0;
                for (const QByteArray& line : request.Headers.split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        wanted = line.mid(15).trimmed().toLongLong();
            }
            if (headerEnd >= 0 && data.size() - headerEnd - 4 >= wanted)
                break;
        }
        if (headerEnd < 0)
            return;
        request.Body = data.mid(headerEnd + 4, wanted);
        request.ArrivedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Started).count();
        Answer answer;
        {
            std::lock_guard lock(Guard);
            Received.append(request);
            if (!Script.empty()) {
                answer = Script.front();
                Script.pop_front();
            }
        }
        if (answer.Silent) {
            // Hold on until the client closes the connection (recv gives 0) or the server stops.
            while (!Stop)
                if (WaitReadable(fd, 50) && ::recv(fd, buffer, sizeof buffer, 0) <= 0)
                    return;
            return;
        }
        const QByteArray length = answer.TransferEncoding.isEmpty() ? "Content-Length: " + QByteArray::number(answer.Body.size())
                                                                    : "Transfer-Encoding: " + answer.TransferEncoding;
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.Status) + ' ' + answer.Reason + "\r\n" + length
            + "\r\nConnection: close\r\n\r\n";
        if (!answer.TransferEncoding.isEmpty()) {
            // All of it at once; a client that leaves early ends the send.
            QByteArray chunks = head;
            for (qsizetype at = 0; at < answer.Body.size(); at += ChunkBytes) {
                const QByteArray piece = answer.Body.mid(at, ChunkBytes);
                chunks += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            }
            chunks += "0\r\n\r\n";
            ::send(fd, chunks.constData(), size_t(chunks.size()), MSG_NOSIGNAL);
            return;
        }
        if (answer.DripMs > 0) {
            // Until the body is out, the client closes the connection, or the server stops.
            bool sending = ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == ssize_t(head.size());
            for (qsizetype i = 0; sending && !Stop && i < answer.Body.size(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(answer.DripMs));
                sending = ::send(fd, answer.Body.constData() + i, 1, MSG_NOSIGNAL) == 1;
            }
            return;
        }
        const QByteArray reply = head + answer.Body;
        ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
    }

    int Listen = -1;
    std::atomic<bool> Stop{false};
    std::atomic<bool> Handling{false};
    std::thread Thread;
    mutable std::mutex Guard;
    std::deque<Answer> Script;
    QList<Request> Received;
    std::chrono::steady_clock::time_point Started;
};
