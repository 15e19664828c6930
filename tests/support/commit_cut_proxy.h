// A TCP proxy between a test's connections and the test server that loses
// answers the way a network does: a COMMIT reaches the server, and once the
// server has answered it, the client's connection is closed without the
// answer. The client cannot tell whether its transaction committed; the
// server did commit it.
//
// It can also cut every connection at once and refuse new ones for a while,
// as a restart of the server meets the workstations (each session ended, the
// server unreachable until it is back).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <string>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace tarvo::test {

class CommitCutProxy {
public:
    // Listens on a free port of 127.0.0.1 and passes each connection on to
    // `server_port` there.
    explicit CommitCutProxy(int server_port);
    ~CommitCutProxy();
    CommitCutProxy(const CommitCutProxy&) = delete;
    CommitCutProxy& operator=(const CommitCutProxy&) = delete;

    int port() const { return port_; }

    // The next COMMIT to pass loses its answer. With `keep_session` the
    // server's side stays connected (the server has not yet seen the loss)
    // until the server ends that session.
    void cut_next_commit(bool keep_session = false);
    // The next statement whose text holds `text` loses its answer as a
    // COMMIT does (the server is done with it, the client never hears).
    void cut_next_answer_to(const std::string& text, bool keep_session = false);
    // The next statement whose text holds `text` waits, before it is passed
    // on, until `act` has run (the server stopped as a crash stops it, say):
    // `act` runs on the proxy's thread of that connection.
    void before_statement(const std::string& text, std::function<void()> act);
    // The next COMMIT's answer waits, once the server has given it, until
    // `act` has run; it is then passed on, and the connection closed after
    // it, as a server that ended the session right after its answer.
    void before_commit_answer(std::function<void()> act);
    // From now on each COMMIT loses its answer with a chance of `per_mille`
    // in a thousand (seeded, so a run replays).
    void cut_commits(int per_mille, unsigned seed);
    // Every connection closed now, both sides, and new ones refused for
    // `down_ms`.
    void restart(int down_ms);
    // COMMITs whose answer was lost so far.
    int cuts() const { return cuts_.load(); }

private:
    struct Pair;
    void accept_loop();
    void serve(std::shared_ptr<Pair> pair);
    bool cut_this_commit(bool& keep_session);
    bool cut_this_statement(const std::string& msg, bool& keep_session);

    int server_port_;
    int port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::atomic<int> cuts_{0};
    std::atomic<long long> down_until_ms_{0};
    std::thread acceptor_;
    std::mutex m_;
    std::vector<std::shared_ptr<Pair>> pairs_;
    std::vector<std::thread> workers_;
    int cut_next_ = 0;  // 1: cut, 2: cut and keep the session
    int per_mille_ = 0;
    std::mt19937 rng_;
    std::string cut_text_;  // empty: none
    std::string before_text_;
    std::function<void()> before_act_;
    std::function<void()> answer_act_;
    bool cut_text_keeps_ = false;
};

}  // namespace tarvo::test
