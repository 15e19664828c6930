// A statement's rows read in pieces of a server-side cursor, each piece one
// result, so a report of a year holds one piece of text at a time instead
// of the whole result. Outside a transaction of the caller the cursor opens
// its own, read only and repeatable, so every piece is of one snapshot.
// The next piece can be asked for ahead, so that the server makes it while
// the caller takes in the last.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tarvo {

class Db;

class CursorReader {
public:
    // One piece of rows, each value the server's text of it.
    class Piece {
    public:
        int rows() const;
        int columns() const;
        bool is_null(int row, int column) const;
        std::string_view text(int row, int column) const;
        // A whole-number column (a null, or a text that is none, is 0).
        long long whole(int row, int column) const;

    private:
        friend class CursorReader;
        struct Free {
            void operator()(pg_result* r) const;
        };
        std::unique_ptr<pg_result, Free> result_;
    };

    // `sql` with `?` marks, bound to `params` as every statement of the
    // program is; throws DbError. `in_index_order`: an index of the rows is
    // in the statement's order (a report's bills by day, kind and number),
    // and the server walks it rather than sorting a month's rows before it
    // hands over the first; each next piece is then made while the last is
    // taken in.
    CursorReader(Db& db, const QString& sql, const QVariantList& params, bool in_index_order = false);
    // Every row of a statement no cursor can take (one that also writes, as
    // a work table's fill returning its lines), as one piece, in the
    // caller's transaction or none; bound and thrown as above. For results
    // of some thousand rows, which the driver would hand over a row and a
    // value at a time.
    static Piece whole(Db& db, const QString& sql, const QVariantList& params);
    // A reading stopped early (cancelled, failed) closes the cursor and, if
    // it was the cursor's own, ends its transaction.
    ~CursorReader();
    CursorReader(const CursorReader&) = delete;
    CursorReader& operator=(const CursorReader&) = delete;

    // The next piece of at most `rows` rows; no rows at the end. A piece
    // asked for ahead is that piece, of the rows it was asked with.
    Piece next(int rows);
    // Asks the server for the next piece of `rows` rows and returns at once.
    // Until `take_ahead`, `next` or `finish` the connection is the
    // reading's: nothing else may run on it.
    void read_ahead(int rows);
    // Waits for the piece asked for ahead and keeps it for `next`; the
    // connection is free again. Throws DbError when the server refused it.
    void take_ahead();
    // Closes the cursor and commits its own transaction.
    void finish();
    // Hands `take` each piece of at most `rows` rows, the next asked for
    // before it is called, until the rows end or `take` returns false.
    // `take` may call `take_ahead` to have the connection for a statement of
    // its own.
    void each_piece(int rows, const std::function<bool(const Piece&)>& take);

private:
    void run(const char* sql);
    void check(const pg_result* r, int wanted);
    // Sets the caller's planning settings back (a reading in the caller's transaction).
    void give_back_settings();

    // Waits for every result of the statement sent ahead; returns the first.
    pg_result* drain();

    pg_conn* conn_;
    bool asked_ahead_ = false;  // a FETCH sent and not yet taken
    Piece ahead_;               // the piece taken, not yet handed out
    bool has_ahead_ = false;
    bool own_transaction_ = false;
    bool open_ = false;
    std::vector<std::pair<const char*, QByteArray>> callers_settings_;
};

}  // namespace tarvo
