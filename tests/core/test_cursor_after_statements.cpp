// A reading in pieces follows whatever the connection ran before it: a kept
// statement with bound values, a single value, rows read whole.
#include "core/cursor.h"
#include "support/test_db.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

class CursorAfterStatements : public DataFileTest {};

}  // namespace

TEST_F(CursorAfterStatements, APieceIsReadAfterEveryKindOfStatement)
{
    // Codes 1 and 2 both pass the reading's `mcode > 0`, and the cases' updates touch only
    // packing, so two rows are due every time.
    db().run_sql("insert into medicines (mcode, mname) values (1, 'D''SOUZA SYRUP'), (2, 'D''SOUZA SYRUP')");
    struct Case {
        const char* what;
        std::function<void(Db&)> before;
    };
    // All cases run in order on one connection, so a later reading also follows the earlier cases'
    // statements and readings.
    const Case cases[] = {
        {"a statement with bound values",
         [](Db& d) {
             d.run_sql("update medicines set packing = ? where mcode = ?", {10, 1});
         }},
        {"a statement without",
         [](Db& d) { d.run_sql("update medicines set packing = 15 where mcode = 2"); }},
        {"a single value with bound values",
         [](Db& d) { d.scalar("select mname from medicines where mcode = ?", {1}); }},
        {"rows with bound values", [](Db& d) { d.rows("select * from medicines where mcode > ?", {0}); }},
    };
    for (const Case& c : cases) {
        c.before(db());
        int rows = 0;
        try {
            // Declared inside the try, so the reader is gone before the next case's statement,
            // even when a read throws.
            CursorReader reader(db(), "select mcode from medicines where mcode > ? order by mcode", {0});
            // Ten are asked for and two exist, so one piece holds them all.
            rows = reader.next(10).rows();
            reader.finish();
        } catch (const DbError& e) {
            // A failure is noted under its case and the loop goes on; if the piece itself failed,
            // `rows` is still 0 and the count below fails too.
            ADD_FAILURE() << c.what << ": " << e.message().toStdString();
        }
        EXPECT_EQ(rows, 2) << c.what;
    }
}
