/*
 * Writes the masters and bill lines that the report tests read, by SQL and without the bill
 * screens. add_masters goes first, since the bill lines name its products by code. add_bill_line
 * works out one line's amounts in Money, puts them in the columns of the line's tax class and
 * inserts the row; add_cash_bills calls it with a single BillLine that it changes from line to
 * line.
 */
#include "bill_fixture.h"

#include "core/money.h"

namespace tarvo::test {

void add_masters(Db& db)
{
    // An update, so the super row must already exist; on an empty table it would change nothing.
    db.run_sql(
        "update super set co_name = ?, addr1 = ?, addr2 = ?, city = ?, pin = ?, phone = ?, kst = ?, lis1 = "
        "?, "
        "lis2 = ?, wish = ?, package1 = ?",
        {"SHANTI MEDICALS", "12 MARKET ROAD", "NEAR BUS STAND", "THRISSUR", "680001", "0487-2420000",
         "TIN32070001", "DL-20-1234", "DL-21-1234", "GET WELL SOON", 22});
    db.run_sql("insert into manufactures (man_code, man_name, shortname) values (1, 'CIPLA LTD', 'CIP')");
    const char* products[][2] = {{"1", "PARACETAMOL 500"},
                                 {"2", "AMOXYCILLIN 250"},
                                 {"3", "COTTON ROLL"},
                                 {"4", "DOLO 650"},
                                 {"5", "CROCIN ADVANCE"}};
    for (const auto& p : products)
        db.run_sql("insert into medicines (mcode, mname, packing, man) values (?, ?, 10, 1)",
                   {QString(p[0]).toInt(), QString(p[1])});
    db.run_sql(
        "insert into ledger_acts (code, name, type, addr1, tin) values (150, 'RAVI KUMAR', 24, 'MG ROAD', "
        "'-')");
    db.run_sql(
        "insert into ledger_acts (code, name, type, addr1, tin) values (160, 'PHARMA DISTRIBUTORS', 25, "
        "'FORT ROAD', 'TIN32079999')");
}

QString add_bill_line(Db& db, const BillLine& l)
{
    // Counts on for the whole test process, across data files, so a line's code depends on the
    // lines added before it.
    static int code = 1000;
    const Money rate = *Money::parse(l.rate);
    const Money d = *Money::parse(l.disc);
    const Money t = *Money::parse(l.tax_rate);
    // Discount comes off before VAT, and the row amount is rounded to two places at the end: 3 at
    // 10.00 less 10 % is 27.00, VAT at 13.5 % is 3.645, and 30.645 becomes 30.65.
    const Money gross = rate * l.sqty;
    const Money disc = gross.percent(d);
    const Money vat = (gross - disc).percent(t);
    const Money row = (gross - disc + vat).round2();
    Money s4, s12, s0, d4, d12, d0, v4, v12;
    const double tr = t.to_double();
    // Rates 4 and 5 share a class, 0 has no VAT column, and the rest, such as 13.5, go to the 12
    // class.
    if (tr == 4 || tr == 5) {
        s4 = gross, d4 = disc, v4 = vat;
    } else if (tr == 0) {
        s0 = gross, d0 = disc;
    } else {
        s12 = gross, d12 = disc, v12 = vat;
    }
    // A column name can't be bound as a value, so it goes into the SQL text. An op not listed
    // here, 2 included, is numbered as cash.
    const char* number_column = l.op == 1    ? "counter_no"
                                : l.op == 3  ? "credit_no"
                                : l.op == 10 ? "debit_no"
                                             : "cash_no";
    db.run_sql(
        QString(
            "insert into bills (code, op, %1, inv_date, mcode, batch, exp_dt, sqty, rate, disc, tax_rate, "
            "sale4_amt, sale12_amt, sale0_amt, disc_4, disc_12, disc_0, vat4_amt, vat12_amt, row_amt, "
            "cust_name, cuscode, doc_name, modify) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)")
            .arg(number_column),
        {++code,
         l.op,
         l.number,
         l.date,
         l.mcode,
         l.batch,
         l.exp,
         l.sqty,
         rate.to_variant(),
         d.to_variant(),
         t.to_variant(),
         s4.to_variant(),
         s12.to_variant(),
         s0.to_variant(),
         d4.to_variant(),
         d12.to_variant(),
         d0.to_variant(),
         v4.to_variant(),
         v12.to_variant(),
         row.to_variant(),
         l.cust_name,
         l.cuscode,
         l.doc_name});
    return row.fmt2();
}

void add_cash_bills(Db& db)
{
    BillLine l;
    l.cust_name = "MEERA NAIR";
    l.doc_name = "DR. JOSE";

    l.number = 16;
    l.mcode = 4;
    add_bill_line(db, l);

    l.number = 17;
    l.mcode = 1, l.batch = "B1", l.sqty = 10, l.rate = "1.50", l.disc = "0", l.tax_rate = "5";
    add_bill_line(db, l);  // 15.00 + 0.75 VAT = 15.75
    l.mcode = 2, l.batch = "A7", l.exp = QDate(2010, 12, 1), l.sqty = 3, l.rate = "10.00", l.disc = "10",
    l.tax_rate = "13.5";
    add_bill_line(db, l);  // 30.00 - 3.00 + 3.645 VAT = 30.65
    l.mcode = 3, l.batch = "C3", l.sqty = 2, l.rate = "12.00", l.disc = "0", l.tax_rate = "0";
    add_bill_line(db, l);  // 24.00

    // Fields not set here carry over from the line above, so bill 18 has batch C3 and 2 at 12.00
    // without tax, not the defaults.
    l.number = 18;
    l.mcode = 5;
    add_bill_line(db, l);
}

}  // namespace tarvo::test
