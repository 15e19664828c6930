// A piece asked for ahead is the piece the reading goes on with, and a
// reading given up while the server is still making one leaves the
// connection as it found it: no cursor, no transaction of its own, the
// caller's work in the caller's transaction untouched.
#include "core/cursor.h"
#include "support/test_db.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

class CursorReadAhead : public DataFileTest {};

}  // namespace

TEST_F(CursorReadAhead, APieceAskedAheadIsTheNextAndAReadingGivenUpLeavesNothingBehind)
{
    db().run_sql("insert into medicines (mcode, mname) values (1, 'D''SOUZA SYRUP')");
    struct Case {
        const char* what;
        bool in_callers_transaction;
        bool taken;  // the piece asked ahead is waited for before the reading is given up
    };
    const Case cases[] = {
        {"given up with a piece on its way", false, false},
        {"in the caller's transaction, a piece on its way", true, false},
        {"given up with a piece taken", false, true},
        {"in the caller's transaction, a piece taken", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.in_callers_transaction) {
            db().begin();
            db().run_sql("update medicines set mname = 'O''BRIEN''S BALM' where mcode = 1");
        }
        {
            CursorReader reader(db(), "select g from generate_series(1, ?) g", {100000});
            EXPECT_EQ(reader.next(3).text(2, 0), "3");
            reader.read_ahead(3);
            if (c.taken)
                reader.take_ahead();
            const CursorReader::Piece ahead = reader.next(3);
            ASSERT_EQ(ahead.rows(), 3);
            EXPECT_EQ(ahead.text(0, 0), "4");
            EXPECT_EQ(reader.next(2).text(1, 0), "8") << "the reading goes on after the piece asked ahead";
            reader.read_ahead(40000);
            if (c.taken)
                reader.take_ahead();
        }
        EXPECT_EQ(db().scalar("select count(*) from pg_cursors").toInt(), 0);
        if (c.in_callers_transaction) {
            EXPECT_EQ(db().scalar("select mname from medicines where mcode = 1").toString(), "O'BRIEN'S BALM");
            db().rollback();
        }
        EXPECT_EQ(db().scalar("show transaction_read_only").toString(), "off");
        EXPECT_EQ(db().scalar("select mname from medicines where mcode = 1").toString(), "D'SOUZA SYRUP");
    }

    // A piece the server cannot make is refused where it is taken, and the
    // reading ends as any failed reading does.
    {
        CursorReader reader(db(), "select 100 / (g - 5) from generate_series(1, 10) g", {});
        EXPECT_EQ(reader.next(3).rows(), 3);
        reader.read_ahead(3);
        EXPECT_THROW(reader.take_ahead(), DbError);
    }
    EXPECT_EQ(db().scalar("select count(*) from pg_cursors").toInt(), 0);
    EXPECT_EQ(db().scalar("select mname from medicines where mcode = 1").toString(), "D'SOUZA SYRUP");
}
