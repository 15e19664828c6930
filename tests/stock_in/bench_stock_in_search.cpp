// Speed of the stock-in screen per keystroke on a large data file: 50 000
// products, 500 000 stock rows. Prints the product search (logic and
// screen), the plan the server chooses, and the item grid's refresh for a
// long entry. Run by hand; it fails nothing.
#include "stock_in/forms/purchase.h"
#include "stock_in/stock_in_data.h"
#include "support/test_db.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <cstdio>

using namespace tarvo;
using namespace tarvo::stock_in;

namespace {

// Fills the file in bulk with every key computed from the row number g, so it expects empty tables
// and supplier 201 already entered. Every 97th product is marked discontinued, which the search
// plan's query leaves out.
void load(Db& db)
{
    // In PostgreSQL this also turns off the internal triggers behind foreign keys, and turning
    // them on again does not recheck rows. The formulas below must therefore yield valid keys
    // themselves: 1 + g % 50000 stays within the product codes 1 to 50000.
    db.run_sql("alter table inventory disable trigger all");
    db.run_sql(
        "insert into manufactures (man_code, man_name) select g, 'MAKER ' || g from generate_series(1, 500) "
        "g");
    // Names from syllables, so that three letters match a few hundred products.
    db.run_sql(
        "insert into medicines (mcode, mname, packing, man, discontinue) "
        "select g, (array['PA','RA','CE','TA','MO','LI','NE','XI','DO','BU'])[1 + g % 10] || "
        "(array['RA','CE','TA','MO','LI','NE','XI','DO','BU','PA'])[1 + (g / 10) % 10] || "
        "(array['CE','TA','MO','LI','NE','XI','DO','BU','PA','RA'])[1 + (g / 100) % 10] || ' ' || g, "
        "10, 1 + g % 500, case when g % 97 = 0 then 1 else 0 end from generate_series(1, 50000) g");
    // Each product gets ten rows: product 2 has g = 1, 50001 and so on up to 450001. The status
    // cycles through 1 to 12, so the query's "stk_status < 6" has rows to reject.
    db.run_sql(
        "insert into inventory (code, mcode, op, supcode, p_sqty, p_fqty, packing, a_sqty, stk_status, "
        "p_rate, "
        "rate, mrp, mrp_in, tax_rate, vdate, pur_bill_dt) "
        "select g, 1 + g % 50000, 3, 201, 2, 0, 10, g % 21, 1 + g % 12, 80, 10, 100, 105, 5, "
        "date '2025-04-01' + g % 300, date '2025-04-01' + g % 300 from generate_series(1, 500000) g");
    // The rows carry explicit codes up to 500000, so the counter is brought level with them; left
    // behind, it could lead to a code already in use.
    db.run_sql("update sequences set inv_code = 500000");
    db.run_sql("alter table inventory enable trigger all");
    // Gives the planner statistics on the new rows; without them its plans, and so the times,
    // could differ.
    db.run_sql("analyze");
}

// Mean wall time of one call in milliseconds, a slow first call included: 40 000 000 ns over 20
// runs gives 2.0. `runs` must be above zero.
double average_ms(int runs, const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i) f();
    return double(t.nsecsElapsed()) / 1e6 / runs;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform when constructed. A platform set
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        test::TestDataFile file;
        Db db = file.open_another();
        db.run_sql("insert into ledger_acts (code, name, type) values (201, 'ACME PHARMA', 23)");
        std::printf("loading 50 000 products and 500 000 stock rows...\n");
        load(db);

        // By the syllable formula "PAR" and "PARA" both fit the 500 names whose number is a
        // multiple of 100, "PARAC" only the 50 multiples of 1000, "BUP" the 500 numbers ending in
        // 99, and "ZZZ" none.
        const char* prefixes[] = {"PAR", "PARA", "PARAC", "BUP", "ZZZ"};
        // The pass without the index has to come first: nothing drops the index afterwards, so the
        // plan and the screen timings below run with it in place.
        for (int with_index = 0; with_index < 2; ++with_index) {
            if (with_index) {
                // The expression and collation must match the query's for its range to use the
                // index; mcode follows as the second sort key.
                db.run_sql(
                    "create index medicines_name_search on medicines ((upper(mname) collate \"C\"), mcode)");
                db.run_sql("analyze medicines");
            }
            std::printf("\nproduct search, %s the name index:\n", with_index ? "with" : "without");
            for (const char* p : prefixes) {
                size_t n = 0;
                const double ms = average_ms(20, [&] { n = list_matching_products(db, p, 0).size(); });
                std::printf("  %-6s %3zu rows  %7.2f ms\n", p, n, ms);
            }
        }
        std::printf("\nplan of one search:\n");
        // A prefix becomes a half-open range: from 'PAR' up to but excluding 'PAS', its last
        // letter advanced by one. "explain analyze" really runs the query.
        for (Recordset rs = db.open_query(
                 "explain analyze select m.mname, m.mcode, m.packing, m.box, f.man_name, "
                 "(select sum(i.a_sqty) from inventory i where i.mcode = m.mcode and i.stk_status < 6) as "
                 "sqty "
                 "from medicines m join manufactures f on m.man = f.man_code "
                 "where upper(m.mname) collate \"C\" >= 'PAR' and upper(m.mname) collate \"C\" < 'PAS' "
                 "and m.discontinue = 0 order by upper(m.mname) collate \"C\", m.mcode limit 100");
             !rs.eof(); rs.move_next())
            std::printf("  %s\n", rs.value(0).toString().toStdString().c_str());

        // The screen: each keystroke of the product field, list filled.
        ScriptedMsgBox msg;
        msg.set_lenient(true);
        SharedState state;
        state.conn = file.open_another();
        state.msg = &msg;
        state.cur_user_id = 1;
        // A long entry of 200 draft lines to reload, total and redraw.
        state.conn.run_sql(
            "insert into inventory (code, mcode, op, unsaved, modify, supcode, p_sqty, p_fqty, packing, "
            "stk_status, "
            "p_rate, rate, mrp, mrp_in, p_tax, tax_rate, tax_type, disc, schm_disc) "
            "select 600000 + g, g, 3, 3, 1, 201, 10, 1, 10, 1, 80, 10, 100, 105, 5, 5, 1, 2, 1 "
            "from generate_series(1, 200) g");
        // Started before the form is built, so that the constructor's work is what gets timed.
        QElapsedTimer t;
        t.start();
        purchase form(state);
        std::printf("\nopening with 200 draft lines: %.1f ms\n", double(t.nsecsElapsed()) / 1e6);
        form.show();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            std::printf("the form never became active\n");
        form.txt_product->setFocus();
        // "\b" is sent as Backspace: the typed text grows to PARAC, shrinks to PAR, then grows to
        // PARACE.
        for (const char* typed : {"P", "A", "R", "A", "C", "\b", "\b", "A", "C", "E"}) {
            t.restart();
            QTest::keyClicks(form.txt_product, typed);
            QApplication::processEvents();
            std::printf("  keystroke '%s' (field \"%s\"): %6.2f ms\n", typed,
                        form.txt_product->text().toStdString().c_str(), double(t.nsecsElapsed()) / 1e6);
        }
        form.txt_product->setText("PA");
        for (const char* typed : {"PAR", "PARA", "PAR", "PARA"}) {
            t.restart();
            // With signals blocked, setText cannot set off a search through textChanged, so the
            // explicit call below is the fill being timed.
            form.txt_product->blockSignals(true);
            form.txt_product->setText(typed);
            form.txt_product->blockSignals(false);
            form.list_matching_products();
            const double fill = double(t.nsecsElapsed()) / 1e6;
            t.restart();
            QApplication::processEvents();
            std::printf("  list of \"%s\": filled in %6.2f ms, drawn in %6.2f ms\n", typed, fill,
                        double(t.nsecsElapsed()) / 1e6);
        }
        std::printf("class totals of 200 lines: %.2f ms\n",
                    average_ms(20, [&] { form.refresh_class_totals(); }));
        // One run makes two clicks, hence the halving: 8 ms a run prints as 4 ms.
        std::printf("sort and redraw of 200 lines: %.2f ms\n", average_ms(20, [&] {
                                                                   form.Label27_Click();
                                                                   form.Label30_Click();
                                                               }) / 2);
        form.hide();
        state.conn.close();
    }
    // Comes after the inner block, whose end has already destroyed the form, the connections and
    // the data file.
    test::shutdown_own_server();
    return 0;
}
