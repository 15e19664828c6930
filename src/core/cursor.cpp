#include "cursor.h"

#include "db.h"
#include "pq_connection.h"

#include <QDate>
#include <charconv>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <optional>
#include <vector>

namespace tarvo {

namespace {

// The statement with its marks numbered ($1, $2, …) as the server's own
// protocol binds them; marks inside quotes are left alone.
QByteArray numbered_marks(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int mark = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$' + QString::number(++mark);
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

// A bound value as the server reads a parameter's text; its type is left
// for the server to find from where it stands, as with every statement the
// program prepares.
std::optional<QByteArray> parameter_text(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    switch (v.metaType().id()) {
        case QMetaType::QDate:
            return v.toDate().toString(Qt::ISODate).toUtf8();
        case QMetaType::QDateTime:
            return v.toDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz").toUtf8();
        case QMetaType::Bool:
            return QByteArray(v.toBool() ? "t" : "f");
        case QMetaType::Double:
        case QMetaType::Float:
            return QByteArray::number(v.toDouble(), 'g', 17);
        default:
            return v.toString().toUtf8();
    }
}

// The connection, to read a cursor's pieces each as one result.
PGconn* connection_of(Db& db)
{
    PGconn* conn = pq_connection(db);
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE || PQisBusy(conn))
        throw DbError("55000", "another statement is still being read on the connection");
    return conn;
}

}  // namespace

PGconn* pq_connection(Db& db)
{
    db.ensure_connection();
    const QSqlDatabase c = QSqlDatabase::database(db.connection_name(), false);
    if (!c.isValid() || !c.isOpen() || !c.driver())
        throw DbError("08003", "no connection");
    const QVariant h = c.driver()->handle();
    // Qt names the handle's type by libpq's own name of the structure.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        throw DbError("08003", "no connection");
    PGconn* conn = *static_cast<PGconn* const*>(h.constData());
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        throw DbError("08003", "no connection");
    return conn;
}

DbError pq_error(PGconn* conn, const PGresult* res)
{
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString text = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return DbError(state ? QString::fromLatin1(state) : QString("08006"), text);
}

void CursorReader::Piece::Free::operator()(pg_result* r) const
{
    PQclear(r);
}

int CursorReader::Piece::rows() const
{
    return PQntuples(result_.get());
}

int CursorReader::Piece::columns() const
{
    return PQnfields(result_.get());
}

bool CursorReader::Piece::is_null(int row, int column) const
{
    return PQgetisnull(result_.get(), row, column);
}

std::string_view CursorReader::Piece::text(int row, int column) const
{
    return {PQgetvalue(result_.get(), row, column), size_t(PQgetlength(result_.get(), row, column))};
}

long long CursorReader::Piece::whole(int row, int column) const
{
    long long v = 0;
    if (!is_null(row, column)) {
        const std::string_view t = text(row, column);
        std::from_chars(t.data(), t.data() + t.size(), v);
    }
    return v;
}

namespace {

// The texts of `params` and the pointers libpq takes (null for SQL null).
struct BoundTexts {
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    explicit BoundTexts(const QVariantList& params)
    {
        texts.reserve(size_t(params.size()));
        for (const QVariant& v : params) {
            const std::optional<QByteArray> t = parameter_text(v);
            texts.push_back(t.value_or(QByteArray()));
            values.push_back(t ? texts.back().constData() : nullptr);
        }
    }
};

}  // namespace

CursorReader::Piece CursorReader::whole(Db& db, const QString& sql, const QVariantList& params)
{
    PGconn* conn = connection_of(db);
    const BoundTexts bound(params);
    Piece p;
    p.result_.reset(PQexecParams(conn, numbered_marks(sql).constData(), int(bound.values.size()), nullptr,
                                 bound.values.data(), nullptr, nullptr, 0));
    if (!p.result_ || PQresultStatus(p.result_.get()) != PGRES_TUPLES_OK)
        throw pq_error(conn, p.result_.get());
    return p;
}

CursorReader::CursorReader(Db& db, const QString& sql, const QVariantList& params, bool in_index_order)
    : conn_(connection_of(db))
{
    own_transaction_ = PQtransactionStatus(conn_) == PQTRANS_IDLE;
    if (own_transaction_)
        run("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    // A statement the server refuses ends the reading's own transaction
    // with it, so the connection is left as it was found; in the caller's
    // transaction the failure is the caller's to roll back.
    try {
        const BoundTexts bound(params);
        // Every row is read: the server would plan a cursor for a tenth of its
        // rows and read a year's bill lines grouped by an index, in the order of
        // the groups, rather than by one pass over the table. Rows in an
        // index's order are not sorted: the server would take a month's bills
        // by a bitmap of their days and sort them, a sort that grows faster
        // than the month and holds back the first piece. In the caller's
        // transaction the caller's own settings come back when the reading ends.
        std::vector<const char*> names{"cursor_tuple_fraction"};
        QByteArray set = "SET LOCAL cursor_tuple_fraction = 1";
        if (in_index_order) {
            names.insert(names.end(), {"enable_sort", "enable_incremental_sort"});
            set += "; SET LOCAL enable_sort = off; SET LOCAL enable_incremental_sort = off";
        }
        if (!own_transaction_) {
            for (const char* name : names) {
                const char* values[] = {name};
                std::unique_ptr<pg_result, Piece::Free> before(
                    PQexecParams(conn_, "SELECT current_setting($1)", 1, nullptr, values, nullptr, nullptr,
                                 0),
                    Piece::Free());
                check(before.get(), PGRES_TUPLES_OK);
                callers_settings_.emplace_back(name, PQgetvalue(before.get(), 0, 0));
            }
        }
        run(set.constData());
        const QByteArray declare = "DECLARE tarvo_report_rows NO SCROLL CURSOR FOR " + numbered_marks(sql);
        Piece::Free free;
        std::unique_ptr<pg_result, Piece::Free> r(
            PQexecParams(conn_, declare.constData(), int(bound.values.size()), nullptr, bound.values.data(), nullptr,
                         nullptr, 0),
            free);
        check(r.get(), PGRES_COMMAND_OK);
    } catch (...) {
        if (own_transaction_)
            PQclear(PQexec(conn_, "ROLLBACK"));
        throw;
    }
    open_ = true;
}

CursorReader::~CursorReader()
{
    if (asked_ahead_)
        PQclear(drain());
    if (!open_ && !own_transaction_)
        return;
    if (own_transaction_) {
        PQclear(PQexec(conn_, "ROLLBACK"));
    } else if (PQtransactionStatus(conn_) == PQTRANS_INTRANS) {
        if (open_)
            PQclear(PQexec(conn_, "CLOSE tarvo_report_rows"));
        give_back_settings();
    }
}

namespace {

QByteArray fetch_statement(int rows)
{
    return "FETCH FORWARD " + QByteArray::number(rows) + " FROM tarvo_report_rows";
}

}  // namespace

CursorReader::Piece CursorReader::next(int rows)
{
    take_ahead();
    if (has_ahead_) {
        has_ahead_ = false;
        return std::move(ahead_);
    }
    Piece p;
    p.result_.reset(PQexec(conn_, fetch_statement(rows).constData()));
    check(p.result_.get(), PGRES_TUPLES_OK);
    return p;
}

void CursorReader::each_piece(int rows, const std::function<bool(const Piece&)>& take)
{
    read_ahead(rows);
    for (;;) {
        const Piece p = next(rows);
        if (p.rows() == 0)
            return;
        // The server writes the next piece while this one is taken in.
        read_ahead(rows);
        if (!take(p))
            return;
    }
}

void CursorReader::read_ahead(int rows)
{
    if (asked_ahead_ || has_ahead_ || !open_)
        return;
    if (!PQsendQuery(conn_, fetch_statement(rows).constData()))
        throw pq_error(conn_, nullptr);
    asked_ahead_ = true;
}

void CursorReader::take_ahead()
{
    if (!asked_ahead_)
        return;
    ahead_.result_.reset(drain());
    check(ahead_.result_.get(), PGRES_TUPLES_OK);
    has_ahead_ = true;
}

pg_result* CursorReader::drain()
{
    asked_ahead_ = false;
    pg_result* first = PQgetResult(conn_);
    while (pg_result* more = PQgetResult(conn_)) PQclear(more);
    return first;
}

void CursorReader::finish()
{
    take_ahead();
    run("CLOSE tarvo_report_rows");
    open_ = false;
    if (own_transaction_) {
        run("COMMIT");
        own_transaction_ = false;
    } else {
        give_back_settings();
    }
}

void CursorReader::give_back_settings()
{
    for (const auto& [name, value] : callers_settings_) {
        const char* values[] = {name, value.constData()};
        std::unique_ptr<pg_result, Piece::Free> r(
            PQexecParams(conn_, "SELECT set_config($1, $2, true)", 2, nullptr, values, nullptr, nullptr, 0),
            Piece::Free());
    }
    callers_settings_.clear();
}

void CursorReader::run(const char* sql)
{
    std::unique_ptr<pg_result, Piece::Free> r(PQexec(conn_, sql));
    check(r.get(), PGRES_COMMAND_OK);
}

void CursorReader::check(const pg_result* r, int wanted)
{
    if (!r || PQresultStatus(r) != ExecStatusType(wanted))
        throw pq_error(conn_, r);
}

}  // namespace tarvo
