// A long report's pages are made as they are shown or written, from where
// the measuring of every record found each page to begin. Asked in any
// order, every page is the page one pass over all the records makes, and a
// file written page by page can be cancelled. The rows are read in pieces
// of a cursor: every value is the value the data access reads whole, and a
// reading cancelled or failed in a piece leaves nothing open.
#include "report/layout.h"
#include "report/query.h"
#include "report/render.h"
#include "stock_fixture.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace tarvo::stock_reports {
namespace {

using namespace tarvo::report;

class PagesOnDemand : public test::StockYearTest {
protected:
    PagesOnDemand()
    {
        // A second product "P" of another maker, a product whose name has
        // apostrophes, 300 makers (some named so too) and 3,000 sale lines
        // of March: 60 cash bills of 40 lines, 20 credit bills of 30, one
        // line of 1,00,000, rates of four places less 7.5 or 2.5 per cent.
        db().run_sql(
            "insert into manufactures (man_code, man_name) select 100 + g, 'D''SOUZA''S LABS ' || g "
            "from generate_series(1, 300) g");
        db().run_sql("insert into medicines (mcode, mname, packing, man) values (3, 'P', 10, 2), "
                     "(4, 'D''SOUZA''S GRIPE WATER', 1, 101)");
        const char* stock_row =
            "insert into inventory (code, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, packing, "
            "p_rate, p_tax, tax_rate, tax_type, mrp_in, rate, un_act, stk_status, modify) "
            "values (?, 3, '2026-02-01', ?, 301, ?, '2027-03-01', 50000, 0, ?, 80.125, 5, 5, 1, ?, ?, 0, 1, 0)";
        db().run_sql(stock_row, {5, 3, "C1", 10, "100000", "100000"});
        db().run_sql(stock_row, {6, 4, "D'1", 1, "45.5", "45.5"});
        db().run_sql(
            "insert into bills (code, op, cash_no, credit_no, counter_no, debit_no, inv_date, mcode, batch, "
            "invt_ref, sqty, rate, disc, cust_name, modify) "
            "select 100 + g, case when g < 2400 then 2 else 3 end, "
            "case when g < 2400 then 10 + g / 40 else 0 end, case when g < 2400 then 0 else 10 + g / 30 end, "
            "0, 0, date '2026-03-01' + (g % 31), case when g % 2 = 0 then 3 else 4 end, "
            "case when g % 2 = 0 then 'C1' else 'D''1' end, case when g % 2 = 0 then 5 else 6 end, "
            "1 + g % 7, case when g = 7 then 100000 else 12.3457 + g % 13 end, "
            "case when g % 3 = 0 then 7.5 else 2.5 end, 'O''BRIEN', 0 from generate_series(0, 2999) g");
        // Each line's amounts as a bill saves them (exempt): the gross, the
        // discount to four places, the amount to the paisa.
        db().run_sql("update bills set sale0_amt = round(sqty * rate, 4), "
                     "disc_0 = round(round(round(sqty * rate, 4) * disc, 4) * 0.01, 4), "
                     "row_amt = round(round(sqty * rate, 4) - round(round(round(sqty * rate, 4) * disc, 4) * 0.01, 4), 2)");
    }

    // The rows as the program's data access hands a whole result over.
    DataSet read_whole(const BuiltQuery& q)
    {
        DataSet d;
        d.fields = q.fields;
        d.rollup = q.rollup;
        for (size_t i = 0; i < q.fields.size(); ++i) d.index.insert(q.fields[i], int(i));
        for (Recordset rs = db().open_query(q.sql, q.params); !rs.eof(); rs.move_next()) {
            std::vector<Value> row;
            for (size_t i = 0; i < q.fields.size(); ++i)
                row.push_back(Value::from_column(rs.value(int(i)), q.types[i]));
            d.rows.push_back(row);
        }
        return d;
    }

    LayoutInput input(const QString& relative, const QString& selection)
    {
        const auto t = std::make_shared<Template>(load_template(tarvo::test::source_dir() + "/reports/" + relative));
        std::map<QString, NodePtr> formulas = t->formulas;
        formulas["hd1"] = parse_formula("'Sales Of March'");
        formulas["co_name"] = parse_formula("''");
        const NodePtr where = parse_formula(selection);
        LayoutInput in;
        in.tmpl = t.get();
        in.keep = t;
        in.data = fetch(db(), build_query(*t, read_catalog(db(), *t), formulas, where, nullptr));
        in.formulas = formulas;
        return in;
    }
};

bool same_op(const DrawOp& a, const DrawOp& b)
{
    return a.kind == b.kind && a.rect == b.rect && a.text == b.text && a.font.size == b.font.size &&
           a.font.bold == b.font.bold && a.align == b.align && a.pen == b.pen;
}

TEST_F(PagesOnDemand, EveryPageIsThePageOfOnePass)
{
    struct Case {
        const char* tmpl;
        const char* selection;
        int least_pages;
    };
    const Case cases[] = {
        // A line per item under bill, op and day groups, a heading that grows.
        {"sal_rpts/sal_bil_det.rpt", "{bills.cash_no} > 0 or {bills.credit_no} > 0", 50},
        // Cash bills, each on new pages, lines numbered by a running sum.
        {"invoices/cash_bill.rpt", "{bills.cash_no} >= 10 and {bills.cash_no} < 20", 10},
        // Profit by bill, item by item.
        {"sal_rpts/PROFIT_BILL_itemWISE.rpt", "{bills.cash_no} > 0 or {bills.credit_no} > 0", 20},
        // A line per bill, read grouped.
        {"sal_rpts/sal_bil_sum.rpt", "{bills.cash_no} > 0 or {bills.credit_no} > 0", 2},
        // "Page n of m".
        {"mas_rpts/man_list_s.rpt", "", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpl);
        const Document whole = lay_out(input(c.tmpl, c.selection));
        const std::shared_ptr<Document> lazy = lay_out_on_demand(input(c.tmpl, c.selection));
        ASSERT_GE(int(whole.pages.size()), c.least_pages);
        ASSERT_EQ(lazy->page_count(), int(whole.pages.size()));
        EXPECT_EQ(lazy->records, whole.records);
        ASSERT_EQ(lazy->group_tree().size(), whole.group_tree().size());
        for (size_t i = 0; i < whole.group_tree().size(); ++i) {
            EXPECT_EQ(lazy->group_tree()[i].label, whole.group_tree()[i].label);
            EXPECT_EQ(lazy->group_tree()[i].page, whole.group_tree()[i].page);
        }
        // The last page first, then the first, then the rest from the end.
        const int n = lazy->page_count();
        std::vector<int> order{n - 1, 0};
        for (int i = n - 2; i > 0; --i) order.push_back(i);
        for (int i : order) {
            const Page& made = lazy->page(i);
            const Page& one_pass = whole.pages[size_t(i)];
            ASSERT_EQ(made.ops.size(), one_pass.ops.size()) << "page " << i;
            for (size_t k = 0; k < made.ops.size(); ++k)
                ASSERT_TRUE(same_op(made.ops[k], one_pass.ops[k]))
                    << "page " << i << ": " << made.ops[k].text.toStdString() << " against "
                    << one_pass.ops[k].text.toStdString();
        }
        EXPECT_TRUE(lazy->failure().isEmpty());
    }
    // The figures a shop checks are on the pages.
    const QString text = lay_out_on_demand(input("sal_rpts/sal_bil_det.rpt", "{bills.cash_no} = 10"))->plain_text();
    EXPECT_TRUE(text.contains("D'SOUZA'S GRIPE WATER"));
    const QString lakh =
        db().scalar("select to_char(row_amt - round(vat4_amt + vat12_amt, 2), 'FM9999999990.00') from bills "
                    "where code = 107")
            .toString();
    EXPECT_GT(lakh.toDouble(), 90000) << "the line of 1,00,000";
    EXPECT_TRUE(text.contains(lakh)) << lakh.toStdString();
}


bool same_value(const Value& a, const Value& b)
{
    return a.kind() == b.kind() && Value::compare(a, b) == 0 && a.as_text() == b.as_text();
}

void expect_same_rows(const DataSet& pieces, const DataSet& whole, const std::string& what)
{
    ASSERT_EQ(pieces.rows.size(), whole.rows.size()) << what;
    ASSERT_EQ(pieces.rows.columns(), whole.rows.columns()) << what;
    for (size_t r = 0; r < whole.rows.size(); ++r) {
        for (int c = 0; c < whole.rows.columns(); ++c)
            ASSERT_TRUE(same_value(pieces.rows.at(r, c), whole.rows.at(r, c)))
                << what << ", row " << r << ", " << whole.fields[size_t(c)].toStdString() << ": "
                << pieces.rows.at(r, c).as_text().toStdString() << " against "
                << whole.rows.at(r, c).as_text().toStdString();
    }
}

struct PieceSize {
    explicit PieceSize(int rows) { set_piece_rows(rows); }
    ~PieceSize() { set_piece_rows(0); }
};

// Every kind of column a template reads, with the values a shop's data
// file holds and those at the edges of a number's reading (the fifth
// decimal, fifteen whole digits, an exponent, a numeric of thirty digits,
// a fraction of a strip, a text repeated, after a null and empty, the ends
// of a bigint, days from 1900 to 9999, 12 crore and a paisa less than
// nothing), read in pieces of one row, of three, and whole: each value is
// the value the data access reads.
TEST_F(PagesOnDemand, ReadInPiecesEveryValueIsTheValueReadWhole)
{
    db().run_sql(
        "create temporary table kinds (n integer, big bigint, amount numeric(20,5), qty numeric(15,3), "
        "day date, moment timestamp, name text, code char(4), paid boolean, share real, ratio double precision, "
        "exact numeric)");
    db().run_sql(
        "insert into kinds values "
        "(1, 9000000000, 100000, 0.5, '2026-03-01', '2026-03-01 10:15:00', 'O''BRIEN', 'A1', true, 1.5, 0.1, 100000.00), "
        "(2, -7, 12.34565, 2.25, '2025-04-01', '2025-04-01 00:00:00', 'D''SOUZA''S GRIPE WATER', 'B', false, -2.25, 1e20, 120000000.0000), "
        "(3, 0, -12.34565, 1.125, null, null, '', null, null, null, null, -0.05), "
        "(4, null, 0.00004, -0.333, '2000-02-29', '1999-12-31 23:59:59.999', 'ÉCLAIR 10''S ?', 'X?', true, 1e-7, -0.000049, 0), "
        "(5, 120000000, -0.00005, 0, 'infinity', 'infinity', 'WHAT?', '', false, 'NaN', 'Infinity', null), "
        "(6, 1, 99999999999999.99994, 1000.000, '2026-12-31', '2026-12-31 12:00:00', null, 'Z', true, 3, 2, 0.0833), "
        "(7, 2, 123456789012345.5, null, '2026-01-01', null, 'P', 'P', null, 0, 0, 123456789012345678901234567890.123456789), "
        "(8, 3, null, 7.5, '2026-01-02', null, 'P', 'P', null, 0, 0, -0.00004999), "
        "(9, 3, null, 7.5, '2026-01-02', null, 'P', '', null, 0, 0, 1), "
        "(10, 3, null, 7.5, '2026-01-02', null, null, '', null, 0, 0, 1), "
        "(11, 3, null, 7.5, '2026-01-02', null, 'P', null, null, 0, 0, 1), "
        "(12, 3, null, 7.5, '2026-01-02', null, '', '', null, 0, 0, 1), "
        "(13, 3, null, 7.5, '2026-01-02', null, '', 'P', null, 0, 0, 1), "
        "(14, 9223372036854775807, -120000000.99, -0.001, '1900-01-01', '1947-08-15 00:00:00', 'O''NEIL''S', "
        "'O''N', true, 0, 0, -120000000.99), "
        "(15, -9223372036854775808, 120000000.01, 0.001, '9999-12-31', '1969-12-31 23:59:59', 'o''neil''s', null, "
        "false, 0, 0, 0.01), "
        "(16, null, -0.01, null, '1969-12-31', '9999-12-31 00:00:00', 'O''NEIL''S', 'O''N', null, 0, 0, -0.01)");
    BuiltQuery q;
    // A mark inside quotes is the text's own; the others are bound values.
    q.sql = "SELECT n, big, amount, qty, day, moment, name, code, paid, share, ratio, 'a?b' AS lit, "
            "CAST(? AS text) AS bound, exact FROM kinds WHERE n <> ? AND name IS DISTINCT FROM ? ORDER BY n";
    q.params = {QString("O'BRIEN ?"), 99, QString("nobody")};
    q.fields = {"k.n", "k.big", "k.amount", "k.qty", "k.day", "k.moment", "k.name", "k.code", "k.paid",
                "k.share", "k.ratio", "k.lit", "k.bound", "k.exact"};
    q.types = {"integer", "bigint", "numeric", "numeric", "date", "timestamp without time zone", "text",
               "character", "boolean", "real", "double precision", "text", "text", "numeric"};
    const DataSet whole = read_whole(q);
    ASSERT_EQ(whole.rows.size(), 16u);
    EXPECT_EQ(whole.rows.at(13, 1).as_int(), INT64_MAX);
    EXPECT_EQ(whole.rows.at(14, 1).as_int(), INT64_MIN);
    EXPECT_EQ(whole.rows.at(13, 4).as_date(), QDate(1900, 1, 1));
    for (const int rows : {1, 3, 4096}) {
        PieceSize size(rows);
        expect_same_rows(fetch(db(), q), whole, "pieces of " + std::to_string(rows));
    }
    EXPECT_EQ(whole.rows.at(0, 2).as_number(), Money::whole(100000));
    EXPECT_EQ(whole.rows.at(1, 2).as_number().units(), 123457) << "the fifth decimal rounds away from zero";
    EXPECT_EQ(whole.rows.at(1, 13).as_number(), Money::whole(120000000));
    EXPECT_EQ(whole.rows.at(5, 13).as_number().units(), 833);
    EXPECT_TRUE(whole.rows.at(4, 13).is_null());
}

// A report read in pieces smaller than its rows lays out the pages of the
// report read whole: a line per item, a line per bill read grouped, and
// the profits of each item of a bill.
TEST_F(PagesOnDemand, ReadInPiecesThePagesAreThoseOfTheRowsReadWhole)
{
    struct Case {
        const char* tmpl;
        const char* selection;
    };
    const Case cases[] = {
        {"sal_rpts/sal_bil_det.rpt", "{bills.cash_no} > 0 or {bills.credit_no} > 0"},
        {"sal_rpts/sal_bil_sum.rpt", "{bills.cash_no} > 0 or {bills.credit_no} > 0"},
        {"sal_rpts/PROFIT_BILL_itemWISE.rpt", "{bills.cash_no} > 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpl);
        LayoutInput in = input(c.tmpl, c.selection);
        const NodePtr where = parse_formula(c.selection);
        const BuiltQuery q = build_query(*in.tmpl, read_catalog(db(), *in.tmpl), in.formulas, where, nullptr);
        in.data = read_whole(q);
        const Document whole = lay_out(in);
        ASSERT_GE(whole.pages.size(), 2u);
        for (const int rows : {1, 7, 1000}) {
            PieceSize size(rows);
            LayoutInput again = input(c.tmpl, c.selection);
            ASSERT_GT(again.data.rows.size(), size_t(rows)) << "more rows than a piece";
            const Document pieces = lay_out(again);
            ASSERT_EQ(pieces.pages.size(), whole.pages.size());
            EXPECT_EQ(pieces.records, whole.records);
            for (size_t i = 0; i < whole.pages.size(); ++i) {
                ASSERT_EQ(pieces.pages[i].ops.size(), whole.pages[i].ops.size()) << "page " << i;
                for (size_t k = 0; k < whole.pages[i].ops.size(); ++k)
                    ASSERT_TRUE(same_op(pieces.pages[i].ops[k], whole.pages[i].ops[k]))
                        << "page " << i << ": " << pieces.pages[i].ops[k].text.toStdString() << " against "
                        << whole.pages[i].ops[k].text.toStdString();
            }
        }
    }
}

struct CancelAtRows : ReportProgress {
    int at = 0;
    int* asked = nullptr;
    bool step(int done, int) override
    {
        ++*asked;
        return done < at;
    }
};

// A reading cancelled or failed after some pieces leaves no cursor and no
// transaction of its own on the connection, and a reading in the caller's
// transaction leaves the caller's work as it was; the next report reads
// every row.
TEST_F(PagesOnDemand, ACancelledOrFailedReadingLeavesNothingBehind)
{
    struct Case {
        const char* what;
        bool in_callers_transaction;
        bool fails;  // a row of a later piece cannot be made: a division by zero
        bool refused = false;  // the server refuses the statement before any row
    };
    const Case cases[] = {
        {"cancelled", false, false},
        {"cancelled in the caller's transaction", true, false},
        {"failed", false, true},
        {"refused", false, true, true},
    };
    PieceSize size(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.in_callers_transaction) {
            db().begin();
            db().run_sql("update medicines set mname = 'O''BRIEN''S BALM' where mcode = 4");
        }
        BuiltQuery q;
        q.sql = c.refused ? "SELECT 100 / (g - 45) FROM generate_series(1, 100) no_such_name"
                : c.fails ? "SELECT 100 / (g - 45) FROM generate_series(1, 100) g"
                          : "SELECT g FROM generate_series(1, 100) g";
        q.fields = {"g"};
        q.types = {"integer"};
        int asked = 0;
        CancelAtRows cancel;
        cancel.at = c.fails ? 1000 : 30;
        cancel.asked = &asked;
        const ProgressStep step = [&](int done, int total) { return cancel.step(done, total); };
        if (c.fails)
            EXPECT_THROW(fetch(db(), q, step), DbError);
        else
            EXPECT_THROW(fetch(db(), q, step), ReportCancelled);
        if (!c.refused) {
            EXPECT_GE(asked, 4) << "stopped after some pieces";
        }
        EXPECT_EQ(db().scalar("select count(*) from pg_cursors").toInt(), 0);
        if (c.in_callers_transaction) {
            EXPECT_EQ(db().scalar("select mname from medicines where mcode = 4").toString(), "O'BRIEN'S BALM");
            db().rollback();
        }
        EXPECT_EQ(db().scalar("show transaction_read_only").toString(), "off");
        EXPECT_EQ(db().scalar("select mname from medicines where mcode = 4").toString(), "D'SOUZA'S GRIPE WATER");
        q.sql = "SELECT g FROM generate_series(1, 100) g";
        EXPECT_EQ(fetch(db(), q).rows.size(), 100u) << "the connection reads on";
    }
}

// A reading plans its statement for every row it reads, not for the tenth
// of them the server assumes of a cursor (a year's bill lines were read
// grouped through an index in the order of the groups), and rows in an
// index's order are read through it, not sorted; in the caller's
// transaction, read whole or cancelled, the caller's own settings are left
// as they were.
TEST_F(PagesOnDemand, AReadingIsPlannedForEveryRow)
{
    struct Case {
        const char* what;
        bool in_callers_transaction;
        bool cancelled;
        bool in_index_order;
    };
    const Case cases[] = {
        {"alone", false, false, false},
        {"in the caller's transaction", true, false, false},
        {"cancelled in the caller's transaction", true, true, false},
        {"in an index's order, alone", false, false, true},
        {"in an index's order, in the caller's transaction", true, false, true},
        {"in an index's order, cancelled in the caller's transaction", true, true, true},
    };
    PieceSize size(2);
    BuiltQuery q;
    q.sql =
        "SELECT current_setting('cursor_tuple_fraction'), current_setting('enable_sort'), "
        "current_setting('enable_incremental_sort') FROM generate_series(1, 9)";
    q.fields = {"fraction", "sort", "incremental_sort"};
    q.types = {"text", "text", "text"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q.in_index_order = c.in_index_order;
        if (c.in_callers_transaction) {
            db().begin();
            db().run_sql("set local cursor_tuple_fraction = 0.25");
        }
        int asked = 0;
        CancelAtRows cancel;
        cancel.at = c.cancelled ? 4 : 1000;
        cancel.asked = &asked;
        const ProgressStep step = [&](int done, int total) { return cancel.step(done, total); };
        if (c.cancelled) {
            EXPECT_THROW(fetch(db(), q, step), ReportCancelled);
        } else {
            const DataSet d = fetch(db(), q, step);
            ASSERT_EQ(d.rows.size(), 9u);
            const char* sorting = c.in_index_order ? "off" : "on";
            for (size_t r = 0; r < d.rows.size(); ++r) {
                EXPECT_EQ(d.rows.at(r, 0).as_text(), "1") << "row " << r;
                EXPECT_EQ(d.rows.at(r, 1).as_text(), sorting) << "row " << r;
                EXPECT_EQ(d.rows.at(r, 2).as_text(), sorting) << "row " << r;
            }
        }
        if (c.in_callers_transaction) {
            EXPECT_EQ(db().scalar("show cursor_tuple_fraction").toString(), "0.25");
            EXPECT_EQ(db().scalar("show enable_sort").toString(), "on");
            EXPECT_EQ(db().scalar("show enable_incremental_sort").toString(), "on");
            db().rollback();
        }
        EXPECT_EQ(db().scalar("show cursor_tuple_fraction").toString(), "0.1");
        EXPECT_EQ(db().scalar("show enable_sort").toString(), "on");
    }
}

struct CancelAtPage : ReportProgress {
    int* exporting = nullptr;
    bool step(int done, int total) override
    {
        if (total > 0 && done >= 50 && total > 50 && done < total) {
            ++*exporting;
            return false;
        }
        return true;
    }
};

// A long report written to a file is made page by page and can be
// cancelled between pages: no file is left and nothing is said. Let run,
// the file has every page.
TEST_F(PagesOnDemand, AFileWrittenPageByPageCanBeCancelled)
{
    QTemporaryDir out;
    const QString pdf = out.filePath("sales.pdf");
    ReportRun run;
    run.template_name = "sal_rpts/sal_bil_det.rpt";
    run.output = ReportOutput::pdf;
    run.pdf_path = pdf;
    run.formulas = {{"hd1", formula_text("Sales Of March")}};
    run.selection = "{bills.cash_no} > 0 or {bills.credit_no} > 0";

    int exporting = 0;
    ProgressSource kept = set_progress_source([&](SharedState&, const QString&) {
        auto p = std::make_unique<CancelAtPage>();
        p->exporting = &exporting;
        return p;
    });
    const ReportResult cancelled = run_report(state, run);
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(exporting, 1);
    EXPECT_FALSE(QFile::exists(pdf));

    set_progress_source({});
    const ReportResult r = run_report(state, run);
    set_progress_source(kept);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_GT(r.pages, 50);
    EXPECT_EQ(int(tarvo::test::pdf_page_sizes(pdf).size()), r.pages);
    EXPECT_EQ(r.records, 3002) << "the lines of the cash and credit bills";
    tarvo::test::expect_boxes_done(msg);
}

}  // namespace
}  // namespace tarvo::stock_reports
