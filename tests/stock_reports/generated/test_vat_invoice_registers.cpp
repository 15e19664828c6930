// The registers of "VAT Reports ( Inv )" over a generated year, as an
// accountant ticks them off against the books: every cash, credit and
// counter bill, every customer return and every supplier debit note
// printed bill by bill and day by
// day, in both layouts, against each document's own figures (its VAT of a
// class rounded once, as its print), each credit bill's voucher, each
// day's cash-sales and returns voucher, and the output-VAT accounts over
// the year. The generated lines' VAT rounds line by line otherwise than a
// document's sum does on most documents and days.
#include "small_year.h"
#include "account_reports/vat_invoices.h"
#include "core/dates.h"
#include "core/day_postings.h"
#include "core/vat_classes.h"
#include "credit_sales/daily_vouchers.h"
#include "report/document.h"
#include "report/report_test_support.h"
#include "support/test_db.h"

#include <QRegularExpression>
#include <map>
#include <gtest/gtest.h>

namespace tarvo::account_reports {
namespace {

// A printed row's figures: VAT 4, VAT 12, Goods, Amount.
struct Figures {
    Money vat4, vat12, goods, amount;
    bool operator==(const Figures&) const = default;
    QString text() const
    {
        return vat4.fmt2() + " / " + vat12.fmt2() + " / " + goods.fmt2() + " / " + amount.fmt2();
    }
};

Figures figures_of(const QVariantMap& r)
{
    const Money amount = Money::from_variant(r["amount"]);
    const Money vat4 = Money::from_variant(r["vat4"]);
    const Money vat12 = Money::from_variant(r["vat12"]);
    const Money goods = r.contains("goods") ? Money::from_variant(r["goods"]) : amount - vat4 - vat12;
    return {vat4, vat12, goods, amount};
}

// The register's rows by their first column (a document's number, a day)
// and its grand total under ""; the rows read, the total not counted.
struct Printed {
    std::map<QString, Figures> rows;
    int rows_seen = 0;
};

class VatInvoiceRegisters : public tarvo::test::DataFileTest {
protected:
    VatInvoiceRegisters()
    {
        gen::Sizes s = tarvo::test::small_generated_year(700, 31);
        sum_ = gen::generate_year(db(), s);
        state.app_path = tarvo::test::source_dir();
        state.fin_yr_start = sum_.dt1;
        state.fin_yr_end = sum_.dt2;
        // Supplier debit notes, which the year has none of: the lines of
        // the first cash bills, of batches with stock enough, taken back
        // four bills to a note and two notes a day, each line's VAT with
        // 0.0015 more than whole paise: a note of four lines of a class
        // rounds its 0.006 to 0.01, a day of two such notes its 0.012 to
        // 0.01.
        db().run_sql("create temporary table taken as select b.* from bills b join inventory i on i.code = "
                     "b.invt_ref where b.cash_no between 1 and 80 and i.a_sqty >= 40 and b.sqty <= 4");
        db().run_sql("update taken t set inv_date = (select min(x.inv_date) from taken x "
                     "where (x.cash_no + 3) / 4 = (t.cash_no + 3) / 4)");
        db().run_sql("update taken set op = 10, debit_no = (cash_no + 3) / 4, cash_no = 0, "
                     "code = code + (select max(code) from bills), vat4_amt = case when vat4_amt <> 0 then "
                     "round(vat4_amt, 2) + 0.0015 else 0 end, vat12_amt = case when vat12_amt <> 0 then "
                     "round(vat12_amt, 2) + 0.0015 else 0 end");
        db().run_sql("update taken t set inv_date = (select min(x.inv_date) from taken x "
                     "where (x.debit_no + 1) / 2 = (t.debit_no + 1) / 2)");
        db().run_sql("insert into bills select * from taken");
        // More customer returns than the year's few, three lines a note and
        // two notes a day, each line's VAT to four places: copies of the
        // year's returns, and the days' vouchers made again by "Create
        // Vouchers".
        db().run_sql("create temporary table copied as select r.*, g.n from inventory r, generate_series(1, 12) "
                     "as g(n) where r.op = 2 and r.cr_note_no > 0");
        db().run_sql("update copied c set code = (select max(code) from inventory) + x.k, "
                     "cr_note_no = 1000 + (x.k + 2) / 3, vat4_amt = case when c.vat4_amt <> 0 then c.vat4_amt "
                     "+ c.n * 0.0013 else 0 end, vat12_amt = case when c.vat12_amt <> 0 then c.vat12_amt + c.n * "
                     "0.0027 else 0 end from (select code, n, row_number() over (order by code, n) as k "
                     "from copied) x where x.code = c.code and x.n = c.n");
        db().run_sql("update copied c set vdate = (select min(x.vdate) from copied x where (x.cr_note_no - 1001) / 2 "
                     "= (c.cr_note_no - 1001) / 2)");
        db().run_sql("alter table copied drop column n");
        db().run_sql("insert into inventory select * from copied");
        const credit_sales::VoucherRun run = credit_sales::create_day_vouchers(db(), sum_.dt1, sum_.dt2, false);
        EXPECT_TRUE(run.ok) << run.message.toStdString();
    }

    Printed print(int kind, bool billwise, Display display)
    {
        VatInvoiceRequest r;
        r.kind = kind;
        r.from_text = fmt_short_date(sum_.dt1);
        r.to_text = fmt_short_date(sum_.dt2);
        r.billwise = billwise;
        r.display = display;
        const VatInvoicePlan plan = plan_vat_invoice_report(state, r);
        EXPECT_FALSE(plan.refusal);
        const size_t before = previews_.requests().size();
        const ReportResult result = print_vat_invoice_report(state, plan);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        Printed out;
        if (!result.ok || previews_.requests().size() != before + 1)
            return out;
        // The text holds each printed field on a line of its own: a row is
        // its four figures after its number, date and party, or its day and
        // number of bills, or "GRAND TOTAL".
        static const QRegularExpression money(R"(^-?[0-9]+\.[0-9]{2}$)");
        static const QRegularExpression date(R"(^[0-9]{2}/[0-9]{2}/[0-9]{2}$)");
        QStringList t;
        for (const QString& line : previews_.requests().back().document->plain_text().split('\n'))
            if (!line.trimmed().isEmpty())
                t << line.trimmed();
        const auto is_money = [&](qsizetype i) { return i >= 0 && i < t.size() && money.match(t[i]).hasMatch(); };
        for (qsizetype i = 1; i + 3 < t.size(); ++i) {
            if (is_money(i - 1) || !is_money(i) || !is_money(i + 1) || !is_money(i + 2) || !is_money(i + 3))
                continue;
            QString key;
            if (t[i - 1] != "GRAND TOTAL") {
                qsizetype d = i - 1;
                while (d >= i - 3 && d > 0 && !date.match(t[d]).hasMatch()) --d;
                if (!date.match(t[d]).hasMatch())
                    continue;
                key = billwise ? t[d - 1] : t[d];
                ++out.rows_seen;
            }
            out.rows[key] = {Money::from_text(t[i]), Money::from_text(t[i + 1]), Money::from_text(t[i + 2]),
                             Money::from_text(t[i + 3])};
        }
        return out;
    }

    // Each document's figures as its print takes them, by its number and by
    // its day, and the year's.
    std::map<QString, Figures> documents(const QString& sql, bool billwise)
    {
        std::map<QString, Figures> out;
        const QString by = billwise ? "doc::text" : "to_char(day, 'DD/MM/YY')";
        for (const QVariantMap& r :
             db().rows("select " + by + " as k, sum(vat4)::text as vat4, sum(vat12)::text as vat12, "
                       "sum(amount)::text as amount from (" + sql + ") d group by 1 "
                       "union all select null, sum(vat4)::text, sum(vat12)::text, sum(amount)::text from (" +
                       sql + ") d"))
            out[r["k"].toString()] = figures_of(r);
        return out;
    }

    // The vouchers' figures by `key` (an expression on the day-book row d),
    // and the year's under "": the VAT the output-VAT accounts take, the
    // sales the sales accounts take, and the two together. `side` is the
    // column the accounts stand in.
    std::map<QString, Figures> vouchers(const QString& key, const QString& which, const QString& side)
    {
        const QString sales = QString("(%1, %2, %3)")
                                  .arg(sale_account(VatClass::low))
                                  .arg(sale_account(VatClass::high))
                                  .arg(sale_account(VatClass::exempt));
        const QString select =
            QString("sum(d.amount) filter (where d.%1 = %2)::text as vat4, "
                    "sum(d.amount) filter (where d.%1 = %3)::text as vat12, "
                    "sum(d.amount) filter (where d.%1 in %4)::text as goods, "
                    "sum(d.amount) filter (where d.%1 in %4 or d.%1 in (%2, %3))::text as amount")
                .arg(side)
                .arg(output_vat_account(VatClass::low))
                .arg(output_vat_account(VatClass::high))
                .arg(sales);
        std::map<QString, Figures> out;
        for (const QVariantMap& r : db().rows("select " + key + " as k, " + select + " from daybok d where " + which +
                                              " group by 1 union all select null, " + select +
                                              " from daybok d where " + which))
            out[r["k"].toString()] = figures_of(r);
        return out;
    }

    gen::Summary sum_;
    tarvo::test::CatchPreviews previews_;
};

// Each row against what it must be; every row foots.
void expect_rows(const Printed& printed, const std::map<QString, Figures>& want, const char* against)
{
    QStringList differ, unfooted;
    for (const auto& [key, f] : want) {
        const auto it = printed.rows.find(key);
        if (it == printed.rows.end() || !(it->second == f))
            differ << (key.isEmpty() ? QString("GRAND TOTAL") : key) + ": " + f.text() + " in " + against + ", " +
                          (it == printed.rows.end() ? QString("none") : it->second.text()) + " printed";
    }
    for (const auto& [key, f] : printed.rows)
        if (f.goods + f.vat4 + f.vat12 != f.amount)
            unfooted << (key.isEmpty() ? QString("GRAND TOTAL") : key) + ": " + f.text();
    EXPECT_EQ(printed.rows.size(), want.size()) << against;
    EXPECT_EQ(printed.rows_seen + 1, int(printed.rows.size())) << "each document or day on one row, and one total";
    EXPECT_TRUE(differ.isEmpty()) << "rows that differ from " << against << " (" << differ.size()
                                  << "): " << differ.mid(0, 6).join("; ").toStdString();
    EXPECT_TRUE(unfooted.isEmpty()) << "rows whose Goods and VAT are not their Amount (" << unfooted.size()
                                    << "): " << unfooted.mid(0, 6).join("; ").toStdString();
}

TEST_F(VatInvoiceRegisters, EveryRowIsItsDocumentsItsVouchersAndFoots)
{
    ASSERT_FALSE(counter_sales_hidden(state));
    // The fixture: on many days the day's VAT of a class rounded once is
    // not the sum of its bills' VAT each rounded once.
    EXPECT_GT(db().scalar("select count(*) from (select d.inv_date, round(sum(d.v4), 2) - sum(round(d.v4, 2)) as a, "
                          "round(sum(d.v12), 2) - sum(round(d.v12, 2)) as b from (select cash_no, inv_date, "
                          "sum(vat4_amt) as v4, sum(vat12_amt) as v12 from bills where cash_no > 0 group by 1, 2) d "
                          "group by 1) x where x.a <> 0 or x.b <> 0")
                  .toInt(),
              10);
    const QString day_vouchers = "d.v_type = '%1' and d.%2 = " + QString::number(day_voucher_mark);
    // The sale bills: each document's VAT of a class rounded once.
    const auto bills = [](const char* number) {
        return QString("select b.%1 as doc, min(b.inv_date) as day, round(sum(b.vat4_amt), 2) as vat4, "
                       "round(sum(b.vat12_amt), 2) as vat12, round(sum(b.row_amt), 2) as amount "
                       "from bills b where b.%1 > 0 group by b.%1")
            .arg(number);
    };
    const QString returns =
        "select i.cr_note_no as doc, min(i.vdate) as day, round(sum(i.vat4_amt), 2) as vat4, "
        "round(sum(i.vat12_amt), 2) as vat12, round(sum(i.row_amt), 2) as amount "
        "from inventory i where i.op = 2 and i.cr_note_no > 0 group by i.cr_note_no";
    const struct Kind {
        const char* what;
        int index;
        QString documents;
        // The vouchers the register's days (and, for the credit bills, its
        // bills) must equal: their key by bill and by day, which rows, and
        // the column the sales and VAT accounts stand in.
        QString voucher_bill_key, voucher_day_key, voucher_rows, voucher_side;
    } kinds[] = {
        {"cash sales", 0, bills("cash_no"), "", "to_char(d.vdate, 'DD/MM/YY')",
         day_vouchers.arg("SR", "p_act"), "payact"},
        {"credit sales", 1, bills("credit_no"),
         "(select min(b.credit_no) from bills b where b.vno = d.vno and b.credit_no > 0)::text",
         "to_char(d.vdate, 'DD/MM/YY')", "d.vno in (select b.vno from bills b where b.credit_no > 0)", "payact"},
        {"sales returns", 3, returns, "", "to_char(d.vdate, 'DD/MM/YY')", day_vouchers.arg("CN", "cn_act"),
         "recact"},
        {"counter sales", 4, bills("counter_no"), "", "", "", ""},
        {"purchase returns", 2, bills("debit_no"), "", "", "", ""},
    };
    for (const Kind& k : kinds) {
        for (const bool billwise : {true, false}) {
            const std::map<QString, Figures> docs = documents(k.documents, billwise);
            ASSERT_GT(docs.size(), 3u) << k.what;
            const QString voucher_key = billwise ? k.voucher_bill_key : k.voucher_day_key;
            const std::map<QString, Figures> books =
                voucher_key.isEmpty() ? std::map<QString, Figures>{}
                                      : vouchers(voucher_key, k.voucher_rows, k.voucher_side);
            for (const Display display : {Display::draft_preview, Display::screen}) {
                SCOPED_TRACE(std::string(k.what) + (billwise ? ", bill by bill" : ", day by day") +
                             (display == Display::screen ? ", screen layout" : ", draft layout"));
                const Printed printed = print(k.index, billwise, display);
                expect_rows(printed, docs, "the documents");
                if (!books.empty())
                    expect_rows(printed, books, "the vouchers");
            }
        }
    }
}

}  // namespace
}  // namespace tarvo::account_reports
