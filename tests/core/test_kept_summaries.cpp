// The one list of kept summaries (core/kept_summaries.h) against the data
// file the schema files make: each entry's table, files and functions are
// there as the entry names them, and the data file keeps no summary the
// list leaves out, so that the upgrade, the checker, the repair, the copies
// and the report engine, which all loop over the list, reach every one.
#include "core/datafile.h"
#include "core/kept_summaries.h"
#include "support/test_db.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

class KeptSummaries : public DataFileTest {};

}  // namespace

TEST_F(KeptSummaries, EachListedSummaryIsInTheDataFileAsItsEntryNamesIt)
{
    for (const KeptSummary& k : kept_summaries) {
        SCOPED_TRACE(k.table);
        EXPECT_TRUE(schema_file_text(k.file).contains(QString("CREATE TABLE %1 (").arg(k.table)));
        EXPECT_TRUE(schema_file_text(QString("code/") + k.file).contains(QString("FUNCTION %1()").arg(k.refill)));
        // What it should hold comes in the order of the entry's columns,
        // which the checker and the repair compare the table's with.
        EXPECT_EQ(db().scalar("select string_agg(n, ', ' order by i) from pg_proc p, "
                              "unnest(p.proargnames) with ordinality as a(n, i) "
                              "where p.oid = to_regprocedure(?)",
                              {QString("public.%1()").arg(k.of_rows)})
                      .toString(),
                  k.columns);
        // A table whose keys may be kept in parts has the part last.
        EXPECT_EQ(db().scalar("select string_agg(attname, ', ' order by attnum) from pg_attribute "
                              "where attrelid = to_regclass(?) and attnum > 0 and not attisdropped",
                              {QString("public.") + k.table})
                      .toString(),
                  QString(k.columns) + (k.summed_parts ? ", part" : ""));
        EXPECT_TRUE(db().scalar("select to_regclass(?) is not null", {QString("public.") + k.rows}).toBool());
        // The repair may take it.
        db().begin();
        EXPECT_NO_THROW(db().scalar("select public.tarvo_lock_kept_summary(?)", {QString(k.table)}));
        db().rollback();
    }
}

TEST_F(KeptSummaries, TheDataFileRefillsNoSummaryTheListLeavesOut)
{
    QStringList listed;
    for (const KeptSummary& k : kept_summaries) listed << k.refill;
    listed.sort();
    EXPECT_EQ(db().scalar("select string_agg(proname, ', ' order by proname) from pg_proc "
                          "where pronamespace = 'public'::regnamespace and proname like '%\\_refill'")
                  .toString(),
              listed.join(", "));
}
