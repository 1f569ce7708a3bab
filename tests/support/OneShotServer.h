#pragma once
// A TCP server on 127.0.0.1 for one connection: it accepts once and hands the connection to
// `serve`, which owns it until it returns. Join() waits for that; the destructor stops a server
// still waiting for its connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <thread>

class OneShotServer {
public:
    explicit OneShotServer(std::function<void(int)> serve)
    {
        Listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(Listen, reinterpret_cast<sockaddr*>(&at), sizeof at);
        ::listen(Listen, 1);
        socklen_t length = sizeof at;
        ::getsockname(Listen, reinterpret_cast<sockaddr*>(&at), &length);
        Port = ntohs(at.sin_port);
        Thread = std::thread([this, serve = std::move(serve)] {
            const int fd = ::accept(Listen, nullptr, nullptr);
            if (fd >= 0) {
                serve(fd);
                ::close(fd);
            }
        });
    }
    ~OneShotServer()
    {
        ::shutdown(Listen, SHUT_RDWR);
        if (Thread.joinable())
            Thread.join();
        ::close(Listen);
    }
    OneShotServer(const OneShotServer&) = delete;
    OneShotServer& operator=(const OneShotServer&) = delete;

    void Join()
    {
        if (Thread.joinable())
            Thread.join();
    }

    std::uint16_t Port = 0;

private:
    int Listen = -1;
    std::thread Thread;
};
