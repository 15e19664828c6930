/*
 * Streams row data to the server through a libpq COPY: the constructor starts it, put sends bytes,
 * and end closes it and collects the result. The open flag records whether the destructor still
 * has a copy to cancel.
 */
#include "copy_in.h"

#include "db.h"
#include "pq_connection.h"

#include <libpq-fe.h>
#include <algorithm>
#include <optional>

namespace tarvo {

namespace {

// The statement's last result, and the rows it took; the first failure
// among them thrown.
qint64 finish_copy_results(PGconn* conn)
{
    std::optional<DbError> failed;
    qint64 rows = 0;
    // Read to the null result even after a failure; libpq accepts no new command on the connection
    // before that.
    while (PGresult* r = PQgetResult(conn)) {
        const ExecStatusType s = PQresultStatus(r);
        if (!failed && s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            failed = pq_error(conn, r);
        if (s == PGRES_COMMAND_OK)
            rows = QByteArray(PQcmdTuples(r)).toLongLong();
        PQclear(r);
    }
    if (failed)
        throw *failed;
    return rows;
}

}  // namespace

CopyIn::CopyIn(Db& db, const QString& statement) : conn_(pq_connection(db))
{
    PGresult* r = PQexec(conn_, statement.toUtf8().constData());
    const bool copying = PQresultStatus(r) == PGRES_COPY_IN;
    if (!copying) {
        const DbError e = pq_error(conn_, r);
        PQclear(r);
        open_ = false;
        throw e;
    }
    PQclear(r);
}

CopyIn::~CopyIn()
{
    if (!open_)
        return;
    // The message makes the server fail the COPY instead of keeping the rows.
    PQputCopyEnd(conn_, "the rows were not all read");
    while (PGresult* r = PQgetResult(conn_)) PQclear(r);
}

void CopyIn::put(const char* data, qsizetype size)
{
    while (size > 0) {
        // libpq takes the length as an int, so large data goes in pieces of at most 1 MiB.
        const int piece = int(std::min<qsizetype>(size, 1 << 20));
        if (PQputCopyData(conn_, data, piece) != 1) {
            open_ = false;
            const DbError e("08006", QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
            while (PGresult* r = PQgetResult(conn_)) PQclear(r);
            throw e;
        }
        data += piece;
        size -= piece;
    }
}

qint64 CopyIn::end()
{
    // Cleared first, so a throw below does not make the destructor cancel again.
    open_ = false;
    if (PQputCopyEnd(conn_, nullptr) != 1)
        throw DbError("08006", QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    return finish_copy_results(conn_);
}

}  // namespace tarvo
