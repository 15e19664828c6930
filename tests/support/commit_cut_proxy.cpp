/*
 * Relays each client connection to a server port on loopback, message by message, so that a chosen
 * statement can be held back or its answer withheld. An acceptor thread starts one worker thread
 * per connection; the worker splits both byte streams into messages, works out which statement
 * text a client message runs, and decides before forwarding it whether the answer will be dropped.
 * The cut and before calls leave orders under m_, and the first worker to meet a matching message
 * takes a one-shot order. Only the worker closes its two sockets; other threads just shut them
 * down, which wakes its poll.
 */
#include "commit_cut_proxy.h"

#include <map>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tarvo::test {

namespace {

// A steady clock, so a change of the wall clock neither shortens nor stretches the down time set
// by restart().
long long now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool write_all(int fd, const char* p, size_t n)
{
    while (n > 0) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error return; otherwise SIGPIPE could end the whole test process.
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// The bytes go through uint8_t so that one above 127 is not sign-extended: 00 00 01 02 gives 258.
// The caller makes sure four bytes exist from `at`.
unsigned read_be32(const std::string& b, size_t at)
{
    return (unsigned(uint8_t(b[at])) << 24) | (unsigned(uint8_t(b[at + 1])) << 16) |
           (unsigned(uint8_t(b[at + 2])) << 8) | unsigned(uint8_t(b[at + 3]));
}

// Takes one whole message off the front of `b` into `out`: a start-up
// message (length first) or a typed one (type, then length). False while
// it is not all there.
bool take_message(std::string& b, bool startup, std::string& out)
{
    const size_t head = startup ? 0 : 1;
    if (b.size() < head + 4)
        return false;
    // The length counts its own four bytes but not the type byte: a typed message of length 5
    // takes 6 bytes off the buffer.
    const size_t len = read_be32(b, head);
    if (b.size() < head + len)
        return false;
    out = b.substr(0, head + len);
    b.erase(0, head + len);
    return true;
}

// The text a client's message runs: a statement's own (a query, a Parse,
// whose text is kept by its name), or a kept statement's, bound by name
// and run again without its text.
std::string statement_text(const std::string& m, std::map<std::string, std::string>& parsed)
{
    if (m.size() < 6)
        return m;
    const size_t start = 5;
    const auto cstring_at = [&m](size_t at) {
        const size_t end = m.find('\0', at);
        return end == std::string::npos ? std::string() : m.substr(at, end - at);
    };
    if (m[0] == 'P') {
        // A Parse body is the name, a NUL, then the text. With the name "s1" the text starts at 5
        // + 2 + 1 = 8. An unnamed statement is kept under the empty name until the next one
        // replaces it.
        const std::string name = cstring_at(start);
        const std::string text = cstring_at(start + name.size() + 1);
        parsed[name] = text;
        return text;
    }
    if (m[0] == 'Q') {
        // The driver keeps a statement by PREPARE and runs it by EXECUTE.
        const std::string q = cstring_at(start);
        // Both keywords with their space are 8 characters long, so the name starts there: "EXECUTE
        // s1(5)" and "EXECUTE s1 (5)" both give "s1".
        const auto word_after = [&q](size_t at) {
            const size_t end = q.find_first_of(" (", at);
            return q.substr(at, end == std::string::npos ? std::string::npos : end - at);
        };
        if (q.rfind("PREPARE ", 0) == 0) {
            const std::string name = word_after(8);
            parsed[name] = q;
            return q;
        }
        if (q.rfind("EXECUTE ", 0) == 0) {
            const auto at = parsed.find(word_after(8));
            // For a name never seen the raw message is returned, so a search still runs over
            // whatever text it carries.
            return at == parsed.end() ? m : at->second;
        }
        return m;
    }
    if (m[0] == 'B') {
        // A Bind names its portal first and the statement second; the portal's name is read only
        // to step over it.
        const std::string portal = cstring_at(start);
        const auto at = parsed.find(cstring_at(start + portal.size() + 1));
        return at == parsed.end() ? m : at->second;
    }
    return m;
}

// Only a simple query that is nothing but the word counts: " COMMIT; " passes, while "commit work"
// or several statements in one string do not.
bool is_commit(const std::string& m)
{
    if (m.empty() || m[0] != 'Q')
        return false;
    std::string q = m.substr(5);
    while (!q.empty() && (q.back() == '\0' || std::isspace(uint8_t(q.back())) || q.back() == ';')) q.pop_back();
    size_t i = 0;
    while (i < q.size() && std::isspace(uint8_t(q[i]))) ++i;
    q = q.substr(i);
    for (char& c : q) c = char(std::tolower(uint8_t(c)));
    return q == "commit" || q == "end";
}

}  // namespace

// Shared by the worker and pairs_. cut() shuts down without closing, so the descriptor numbers
// stay reserved until the worker closes them.
struct CommitCutProxy::Pair {
    int client = -1;
    int server = -1;
    void cut()
    {
        if (client >= 0)
            ::shutdown(client, SHUT_RDWR);
        if (server >= 0)
            ::shutdown(server, SHUT_RDWR);
    }
};

CommitCutProxy::CommitCutProxy(int server_port) : server_port_(server_port)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then reads back which one it was.
    a.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 64) != 0)
        throw std::runtime_error("the proxy cannot listen");
    socklen_t l = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &l);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

CommitCutProxy::~CommitCutProxy()
{
    stopping_ = true;
    // The acceptor goes first, so no pair or worker can be added after the lists are emptied
    // below.
    acceptor_.join();
    ::close(listener_);
    std::vector<std::thread> workers;
    {
        std::lock_guard g(m_);
        for (auto& p : pairs_) p->cut();
        workers.swap(workers_);
    }
    // Joined without holding m_: each worker takes that lock on its way out to remove its pair,
    // and would wait forever otherwise.
    for (std::thread& t : workers) t.join();
}

void CommitCutProxy::cut_next_commit(bool keep_session)
{
    std::lock_guard g(m_);
    cut_next_ = keep_session ? 2 : 1;
}

void CommitCutProxy::cut_next_answer_to(const std::string& text, bool keep_session)
{
    std::lock_guard g(m_);
    cut_text_ = text;
    cut_text_keeps_ = keep_session;
}

void CommitCutProxy::before_statement(const std::string& text, std::function<void()> act)
{
    std::lock_guard g(m_);
    before_text_ = text;
    before_act_ = std::move(act);
}

void CommitCutProxy::before_commit_answer(std::function<void()> act)
{
    std::lock_guard g(m_);
    answer_act_ = std::move(act);
}

void CommitCutProxy::cut_commits(int per_mille, unsigned seed)
{
    std::lock_guard g(m_);
    per_mille_ = per_mille;
    rng_.seed(seed);
}

void CommitCutProxy::restart(int down_ms)
{
    // Set before the cuts, so a client that reconnects at once already finds the server away.
    down_until_ms_ = now_ms() + down_ms;
    std::lock_guard g(m_);
    for (auto& p : pairs_) p->cut();
}

bool CommitCutProxy::cut_this_commit(bool& keep_session)
{
    std::lock_guard g(m_);
    keep_session = cut_next_ == 2;
    if (cut_next_ != 0) {
        cut_next_ = 0;
        return true;
    }
    // The draw is 0 to 999, so 250 cuts on 0 to 249 and 1000 cuts every time. A one-shot cut
    // returns earlier and uses up no draw.
    return per_mille_ > 0 && int(rng_() % 1000u) < per_mille_;
}

bool CommitCutProxy::cut_this_statement(const std::string& msg, bool& keep_session)
{
    std::lock_guard g(m_);
    if (cut_text_.empty() || msg.find(cut_text_) == std::string::npos)
        return false;
    // Cleared on the first match, so the order is spent whichever connection met it.
    cut_text_.clear();
    keep_session = cut_text_keeps_;
    return true;
}

void CommitCutProxy::accept_loop()
{
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // The timeout bounds how long the destructor waits for stopping_ to be noticed.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            continue;
        if (now_ms() < down_until_ms_) {  // the server is away
            ::close(client);
            continue;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(server_port_));
        if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(server);
            ::close(client);
            continue;
        }
        int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto pair = std::make_shared<Pair>();
        pair->client = client;
        pair->server = server;
        // Pair and worker are listed under one lock, so the destructor never finds one without the
        // other.
        std::lock_guard g(m_);
        pairs_.push_back(pair);
        workers_.emplace_back([this, pair] { serve(pair); });
    }
}

// Runs one connection to its end on its own thread. Client messages are checked against the orders
// and forwarded; server messages are passed on, held or dropped according to the flags set by
// then.
void CommitCutProxy::serve(std::shared_ptr<Pair> pair)
{
    std::string from_client, from_server, msg;
    bool startup = true;     // the client's start-up messages carry no type
    int single_answers = 0;  // the server answers an encryption request with one byte
    bool passthrough = false;
    bool cutting = false, keep_session = false, client_gone = false;
    std::function<void()> at_answer;  // run at the COMMIT's answer, which ends the connection
    std::map<std::string, std::string> parsed;  // the statements kept on the connection, by name
    char buf[65536];
    for (;;) {
        pollfd p[2] = {{pair->client, short(client_gone ? 0 : POLLIN), 0}, {pair->server, POLLIN, 0}};
        if (::poll(p, 2, 200) < 0 && errno != EINTR)
            break;
        if (stopping_)
            break;
        if (!client_gone && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::recv(pair->client, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            if (passthrough) {
                if (!write_all(pair->server, buf, size_t(n)))
                    break;
            } else {
                from_client.append(buf, size_t(n));
                bool ok = true;
                // One read may hold several messages or part of one; an unfinished tail stays in
                // from_client for the next read.
                while (ok && take_message(from_client, startup, msg)) {
                    if (startup) {
                        const unsigned code = read_be32(msg, 4);
                        if (code == 80877103u || code == 80877104u)
                            ++single_answers;
                        else
                            startup = false;
                    } else {
                        // Called for every typed message, orders or not, because it also records
                        // the statement names that later messages refer to.
                        const std::string text = statement_text(msg, parsed);
                        std::function<void()> act;
                        {
                            std::lock_guard g(m_);
                            if (!before_text_.empty() && text.find(before_text_) != std::string::npos) {
                                // Taken under the lock but run after its release, so `act` may
                                // itself call the proxy, restart() for instance, without deadlock.
                                act = std::move(before_act_);
                                before_text_.clear();
                            }
                        }
                        if (act)
                            act();
                        if (is_commit(msg)) {
                            std::lock_guard g(m_);
                            if (answer_act_)
                                at_answer = std::move(answer_act_);
                            // A moved-from function has no guaranteed state, so it is emptied
                            // explicitly to keep the order one-shot.
                            answer_act_ = nullptr;
                        }
                        // When the COMMIT order applies, the text order is not consulted and stays
                        // for a later statement.
                        if ((is_commit(msg) && cut_this_commit(keep_session)) ||
                            cut_this_statement(text, keep_session))
                            cutting = true;
                    }
                    // Forwarded even when cutting: the server must carry the statement out, and
                    // only its answer is lost.
                    ok = write_all(pair->server, msg.data(), msg.size());
                }
                if (!ok)
                    break;
            }
        }
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(pair->server, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            if (client_gone)
                continue;  // the server's side, kept: its words go nowhere
            if (passthrough) {
                if (!write_all(pair->client, buf, size_t(n)))
                    break;
                continue;
            }
            from_server.append(buf, size_t(n));
            bool ok = true;
            while (ok && !client_gone) {
                // This byte has no type or length, so it must come off before take_message could
                // misread it as a header.
                if (single_answers > 0 && !from_server.empty()) {
                    --single_answers;
                    const char answer = from_server[0];
                    from_server.erase(0, 1);
                    ok = write_all(pair->client, &answer, 1);
                    passthrough = answer != 'N';  // an encrypted session is passed as it is
                    if (passthrough && !from_server.empty())
                        ok = ok && write_all(pair->client, from_server.data(), from_server.size());
                    if (passthrough)
                        from_server.clear();
                    continue;
                }
                if (!take_message(from_server, false, msg))
                    break;
                // Earlier parts of the answer have already gone out; only the closing 'Z' waits
                // for the action. Clearing `ok` then ends the worker, which cuts the server's side
                // too.
                if (at_answer && msg[0] == 'Z') {
                    at_answer();
                    at_answer = nullptr;
                    write_all(pair->client, msg.data(), msg.size());
                    ::shutdown(pair->client, SHUT_RDWR);
                    ok = false;
                    continue;
                }
                if (!cutting) {
                    ok = write_all(pair->client, msg.data(), msg.size());
                    continue;
                }
                // The COMMIT's answer: its end ("ready for query") reached
                // the proxy, so the server is done with it; the client never
                // gets it.
                if (msg[0] == 'Z') {
                    // Answers lost through cut_next_answer_to count here as well as those of
                    // COMMITs.
                    ++cuts_;
                    ::shutdown(pair->client, SHUT_RDWR);
                    client_gone = true;
                }
            }
            if (!ok)
                break;
            if (client_gone && !keep_session)
                break;
        }
    }
    pair->cut();
    {
        std::lock_guard g(m_);
        // Removed before the closes below, so restart() cannot shut down a descriptor number that
        // has since been reused.
        std::erase(pairs_, pair);
    }
    ::close(pair->client);
    ::close(pair->server);
}

}  // namespace tarvo::test
