// Rows sent to the server by a COPY … FROM STDIN of the program's own
// statement: the rows travel as data alone, never as statement text.
#pragma once

#include <QByteArray>
#include <QString>

struct pg_conn;

namespace tarvo {

class Db;

class CopyIn {
public:
    // Runs `statement` (a COPY … FROM STDIN the caller wrote) on `db`'s
    // connection, in the caller's transaction; throws DbError when the
    // server refuses it.
    CopyIn(Db& db, const QString& statement);
    // A copy not ended is cancelled: the server refuses it, and with it the
    // caller's transaction.
    ~CopyIn();
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    // Sends rows in the server's text form, whole lines or parts of them.
    void put(const char* data, qsizetype size);
    // Ends the rows; throws DbError when the server refused any of them.
    // Returns how many rows the server took.
    qint64 end();

private:
    pg_conn* conn_;
    bool open_ = true;
};

}  // namespace tarvo
