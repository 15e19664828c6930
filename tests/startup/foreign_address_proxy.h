// A log-in from another workstation, on this machine alone.
#pragma once

#include "core/db.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tarvo::test {

// Hands connections on to a server on 127.0.0.1 from the loopback address
// 127.0.0.2, so that the server sees a log-in from an address that is not
// 127.0.0.1, as it sees one from another workstation.
class ForeignAddressProxy {
public:
    explicit ForeignAddressProxy(int server_port) : server_port_(server_port)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The port in `a` is still 0 here, so the system picks a free one; `getsockname` writes it
        // back into `a` for `port()`.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("no socket for the proxy");
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { accept_loop(); });
    }
    ~ForeignAddressProxy()
    {
        // Must be set before the join: both loops run until they see it, and poll for at most 50
        // ms at a time so that they look at it again soon.
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    void accept_loop()
    {
        std::vector<std::thread> pumps;
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                continue;
            const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(uint16_t(server_port_));
            ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
            if (::bind(upstream, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
                ::connect(upstream, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                ::close(upstream);
                ::close(client);
                continue;
            }
            // The two sockets are captured by value, as they are locals of this turn of the loop;
            // from here `pump` owns and closes them.
            pumps.emplace_back([this, client, upstream] { pump(client, upstream); });
        }
        // Joined here, so that the destructor's one join also waits for each pump, which reads
        // `stop_`.
        for (std::thread& t : pumps) t.join();
    }

    void pump(int a, int b)
    {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        char buffer[16384];
        while (!stop_) {
            if (::poll(fds, 2, 50) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                // A hang-up is read too: bytes still waiting are passed on first, and the read
                // that returns 0 ends the pump.
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                // `1 - i` is the other side: what is read from 0 goes to 1, and from 1 to 0.
                if (n <= 0 || ::write(fds[1 - i].fd, buffer, size_t(n)) != n) {
                    ::close(a);
                    ::close(b);
                    return;
                }
            }
        }
        ::close(a);
        ::close(b);
    }

    int server_port_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Logs in with `p` (a server on this machine) from 127.0.0.2: an empty
// text when let in, else the server's refusal.
inline QString log_in_from_elsewhere(ConnParams p)
{
    // Made before `p.port` is overwritten, since it needs the server's real port, and outside the
    // try block, so that it outlives `db`.
    ForeignAddressProxy proxy(p.port);
    p.host = "127.0.0.1";
    p.port = proxy.port();
    try {
        Db db = Db::open(p);
        const QString from = db.scalar("select host(inet_client_addr())").toString();
        // A session seen from another address gives a text as well, so an empty result proves the
        // log-in came from 127.0.0.2.
        return from == "127.0.0.2" ? QString() : "let in from " + from;
    } catch (const DbError& e) {
        return e.message();
    }
}

}  // namespace tarvo::test
