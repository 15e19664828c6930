/*
 * Drives several libpq connections from one thread. Each session is sent a statement without
 * waiting for its answer; a poll loop then collects the answers and gives a session its next
 * statement once the last has ended. `next`, `under_way` and `failed` are shared by the sending
 * lambda and the loop, which runs until nothing is under way.
 */
#include "side_by_side.h"

#include "pq_connection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <optional>

namespace tarvo {

std::vector<QVariant> run_side_by_side(std::vector<Db>& sessions, const QStringList& statements)
{
    std::vector<QVariant> values(size_t(statements.size()));
    if (statements.isEmpty())
        return values;
    // With no session nothing would start, and the empty values would look like a finished run.
    if (sessions.empty())
        throw DbError("08003", "no session to run the statements on");
    struct Session {
        PGconn* conn = nullptr;
        int running = -1;  // the statement under way, -1 for none
    };
    std::vector<Session> on;
    for (Db& db : sessions) on.push_back({pq_connection(db), -1});
    // Holds the first failure and also stops `begin_next` from sending more.
    std::optional<DbError> failed;
    qsizetype next = 0;
    int under_way = 0;
    auto begin_next = [&](Session& s) {
        if (failed || next >= statements.size())
            return;
        if (PQsendQuery(s.conn, statements[next].toUtf8().constData()) != 1) {
            failed = pq_error(s.conn, nullptr);
            return;
        }
        // The statement's position is kept as its slot in `values`, so results follow the order
        // given, not the order of finishing. With two sessions and three statements, 0 and 1
        // start, and whichever session ends first takes 2.
        s.running = int(next++);
        ++under_way;
    };
    for (Session& s : on) begin_next(s);
    while (under_way > 0) {
        std::vector<pollfd> waits;
        std::vector<Session*> of;
        for (Session& s : on)
            if (s.running >= 0) {
                // `waits` and `of` grow together, so `waits[i]` always belongs to `of[i]`.
                waits.push_back({PQsocket(s.conn), POLLIN, 0});
                of.push_back(&s);
            }
        if (::poll(waits.data(), nfds_t(waits.size()), -1) < 0) {
            if (errno == EINTR)
                continue;
            // Nothing can be waited for: the sessions are left to their
            // owner, who drops them with what they ran.
            throw DbError("08006", "the sessions' answers cannot be waited for");
        }
        for (size_t i = 0; i < waits.size(); ++i) {
            // Any event counts, not just POLLIN: a hang-up or socket error must also reach
            // PQconsumeInput, which reports it.
            if (waits[i].revents == 0)
                continue;
            Session& s = *of[i];
            if (PQconsumeInput(s.conn) != 1) {
                if (!failed)
                    failed = pq_error(s.conn, nullptr);
                s.running = -1;
                --under_way;
                continue;
            }
            bool ended = false;
            // While PQisBusy is false PQgetResult does not block. Its null marks the statement's
            // end, and libpq accepts no new statement on the connection before that.
            while (!PQisBusy(s.conn)) {
                PGresult* r = PQgetResult(s.conn);
                if (!r) {
                    ended = true;
                    break;
                }
                const ExecStatusType status = PQresultStatus(r);
                if (status == PGRES_TUPLES_OK) {
                    if (PQntuples(r) > 0 && PQnfields(r) > 0 && !PQgetisnull(r, 0, 0))
                        values[size_t(s.running)] = QString::fromUtf8(PQgetvalue(r, 0, 0));
                } else if (status != PGRES_COMMAND_OK && !failed) {
                    // The error is taken from `r` before PQclear frees it.
                    failed = pq_error(s.conn, r);
                }
                PQclear(r);
            }
            if (ended) {
                s.running = -1;
                --under_way;
                begin_next(s);
            }
        }
    }
    if (failed)
        throw *failed;
    return values;
}

}  // namespace tarvo
