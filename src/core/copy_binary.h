// Rows for a COPY … FROM STDIN (FORMAT binary) of the program's own
// statement: each value in the server's own form, so that the server reads
// no text (a quarter of a year's summary rows' COPY went on reading their
// numbers and days from text).
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo {

class Db;

class BinaryRows {
public:
    // A row of `fields` values; each value is one of the calls below.
    void begin_row(int fields);
    void null();
    void small(std::int16_t v);
    void whole(std::int32_t v);
    // A day, as a count of days after `QDate` 1 January 2000 may give it.
    void day(std::int32_t days_from_2000);
    // A text cut to `chars` characters when given, as `left` cuts it.
    void text(std::string_view t, int chars = -1);
    // An amount given in hundredths (`places` 2) or ten-thousandths (4).
    void decimal(__int128 v, int places);
    // A numeric as the server writes it ("-12.50", "7"); throws DbError
    // (22P02) for a text that is none.
    void decimal_text(std::string_view t);

    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    // Runs `statement` (a COPY … FROM STDIN (FORMAT binary) naming the
    // rows' columns in order) on `db`'s connection, in the caller's
    // transaction, with the rows made so far, and forgets them; throws
    // DbError as the server refuses them.
    void send(Db& db, const QString& statement);

    static std::int32_t days_from_2000(const QDate& d) { return std::int32_t(d.toJulianDay() - 2451545); }

private:
    void numeric(bool negative, const std::int16_t* digits, int n, int weight, int scale);
    std::string bytes_;
};

}  // namespace tarvo
