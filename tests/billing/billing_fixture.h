// Masters, stock and bill drafts the billing tests share, written straight
// into a fresh data file: products, batches of stock, and lines and returns
// as ADD leaves them (the user's, by slot, not yet saved).
#pragma once

#include "billing/bill_save.h"
#include "billing/bill_slots.h"
#include "billing/line_pricing.h"
#include "core/dates.h"
#include "support/print_values.h"
#include "support/test_db.h"

#include <QDate>

namespace tarvo::billing::test {

struct Product {
    long mcode = 0;
    QString name;
    int packing = 10;
    long man = 0;
    long rack = 0;
    long group = 0;
    int counter_sal = 0;
    int min_stk = 0;
    int discontinue = 0;
};

inline void add_product(Db& db, const Product& p)
{
    db.run_sql(
        "insert into medicines (mcode, mname, packing, man, rack_id, med_group, counter_sal, min_stk, "
        "discontinue) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {qlonglong(p.mcode), p.name, p.packing, qlonglong(p.man), qlonglong(p.rack), qlonglong(p.group),
         p.counter_sal, p.min_stk, p.discontinue});
}

// Cipla's two products of group 3 on rack "SHELF A": PARACETAMOL 500 in
// strips of 10 (minimum stock 20) and CALPOL by the unit.
inline void add_group_products(Db& db)
{
    db.run_sql("insert into manufactures (man_code, man_name) values (1, 'Cipla')");
    db.run_sql("insert into rak (code, name) values (4, 'SHELF A')");
    add_product(db, {.mcode = 7,
                     .name = "Paracetamol 500",
                     .packing = 10,
                     .man = 1,
                     .rack = 4,
                     .group = 3,
                     .min_stk = 20});
    add_product(db, {.mcode = 8, .name = "Calpol", .packing = 1, .man = 1, .rack = 4, .group = 3});
}

struct Batch {
    long code = 0;
    long mcode = 0;
    QString batch = "B1";
    QDate exp_dt = QDate(2026, 3, 1);
    int units = 10;
    QString rate = "10";
    QString tax_rate = "5";
    long supcode = 0;
    int op = 1;  // opening stock: units as entered
    QDate vdate = QDate(2025, 4, 1);
};

inline void add_batch(Db& db, const Batch& b)
{
    db.run_sql(
        "insert into inventory (code, mcode, batch, exp_dt, p_sqty, packing, rate, mrp_in, p_rate, tax_rate, "
        "supcode, op, vdate, pur_bill_no, pur_bill_dt) values (?, ?, ?, ?, ?, 10, ?, 50, 30, ?, ?, ?, ?, "
        "'P-1', ?)",
        {qlonglong(b.code), qlonglong(b.mcode), b.batch, b.exp_dt, b.units, b.rate, b.tax_rate,
         qlonglong(b.supcode), b.op, b.vdate, b.vdate});
}

// A sale line of a bill in progress, as ADD writes it: its key from
// sequences.bills_code in the same transaction.
struct Draft {
    int op = 2;
    int user = 5;
    int slot = 1;
    long mcode = 0;
    int qty = 1;
    QString rate = "10";
    QString disc = "0";
    QString tax_rate = "5";
    long bill_no = 0;  // the line of a saved bill
    long saved_bill = 0;  // a draft of the saved bill under modification
    long vno = 0;
    QDate inv_date = QDate(2025, 6, 15);
    long invt_ref = 0;
};

inline long write_draft(Db& db, const Draft& d)
{
    static const char* const number_column[] = {"", "counter_no", "cash_no", "credit_no"};
    const char* const column = d.op == 10 ? "debit_no" : number_column[d.op];
    // The amounts and accounts as ADD works them out from the line's figures.
    const Money disc = Money::from_text(d.disc).round2();
    const Money tax_rate = Money::from_text(d.tax_rate).round2();
    const SaleLineAmounts a = price_sale_line(d.qty, Money::from_text(d.rate), disc, tax_rate);
    long code = 0;
    const TxOutcome tx = run_in_transaction(db, retry_limit_line_add, [&](Db& t) {
        code = static_cast<long>(take_row_key(t, "bills_code"));
        t.run_sql(
            QString(
                "insert into bills (code, op, modify, userid, instance, mcode, batch, exp_dt, sqty, rate, "
                "disc, tax_rate, mrp_in, %1, vno, inv_date, invt_ref, saved_bill, tax_act, sale_act, disc_4, "
                "disc_12, disc_0, vat4_amt, vat12_amt, sale4_amt, sale12_amt, sale0_amt, row_amt) "
                "values (?, ?, ?, ?, ?, ?, 'B1', '2026-03-01', ?, ?, ?, ?, 50, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?)")
                .arg(column),
            {qlonglong(code), d.op, d.user, d.user, d.slot, qlonglong(d.mcode), d.qty, d.rate, d.disc,
             d.tax_rate, qlonglong(d.bill_no), qlonglong(d.vno), d.inv_date, qlonglong(d.invt_ref),
             qlonglong(d.saved_bill), output_vat_account(a.vat_class), sale_account(a.vat_class),
             a.dis4.to_variant(), a.dis12.to_variant(), a.dis0.to_variant(), a.vat4.to_variant(),
             a.vat12.to_variant(), a.sale4.to_variant(), a.sale12.to_variant(), a.sale0.to_variant(),
             a.amount.round2().to_variant()});
    });
    if (!tx.ok)
        throw DbError(tx.sqlstate, tx.message);
    return code;
}

// A customer return taken on a bill: an unsaved inventory row of the user,
// or one stored with a saved bill under `bills_code`.
inline void write_return(Db& db, long code, int user, long mcode, int units, const QString& rate,
                         const QString& tax_rate, long bills_code = 0)
{
    db.run_sql(
        "insert into inventory (code, op, unsaved, modify, userid, mcode, batch, exp_dt, p_sqty, packing, "
        "p_rate, rate, mrp_in, disc, p_tax, tax_rate, bills_code) "
        "values (?, 2, ?, ?, ?, ?, 'R1', '2026-01-01', ?, 10, ?, ?, 50, 0, ?, ?, ?)",
        {qlonglong(code), bills_code == 0 ? 2 : 0, bills_code == 0 ? user : 0, user, qlonglong(mcode), units,
         rate, rate, tax_rate, tax_rate, qlonglong(bills_code)});
}

// The SAVE a bill screen asks for `slot` as it shows: its lines, for
// `customer` (the party's boxes "D'Souza"), by `user`. A saved bill opened
// again keeps its number, voucher and date; a new one is dated `new_day`.
inline SaveRequest slot_save_request(const BillSlots& bill, int slot, int user, long customer,
                                     const QString& customer_text, const QDate& new_day)
{
    const SlotMark mark = bill.mark(slot);
    SaveParty party;
    party.customer_chosen = true;
    party.cuscode = customer;
    party.customer_text = customer_text;
    party.adr1 = "D'Souza";
    SaveRequest r;
    r.slot = slot;
    r.line_codes = bill.codes(slot);
    r.user_id = user;
    r.modified = mark.bill_no != 0;
    r.bill_no = mark.bill_no;
    r.vno = mark.vno;
    r.stamp = stamp_values(party, r.modified ? parse_short_date(mark.date) : new_day);
    return r;
}

}  // namespace tarvo::billing::test
