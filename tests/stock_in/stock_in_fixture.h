// Masters and helpers the stock-in tests share: a supplier, manufacturers,
// racks and products written straight into a fresh data file.
#pragma once

#include "stock_in/item_grid.h"
#include "stock_in/line_fields.h"
#include "support/print_values.h"
#include "support/test_db.h"

#include <QDate>

namespace tarvo::stock_in::test {

// An amount as read from a row, or as written in a test.
inline Money amt(const QVariant& v)
{
    return Money::from_variant(v);
}
inline Money amt(const char* text)
{
    return Money::from_text(text);
}

inline void add_supplier(Db& db, long code, const QString& name, const QString& disc = "0",
                         const QString& contact = "-")
{
    db.run_sql("insert into ledger_acts (code, name, type, disc, contact) values (?, ?, 23, ?, ?)",
               {qlonglong(code), name, disc, contact});
}

// One of the user's accounts under an expense (33 "Direct Expenses") or
// income (39 "Indirect Incomes") group: additions and deductions post to them.
inline void add_panel_account(Db& db, long code, const QString& name, long group = 33)
{
    db.run_sql("insert into ledger_acts (code, name, type) values (?, ?, ?)",
               {qlonglong(code), name, qlonglong(group)});
}

inline void add_manufacturer(Db& db, long code, const QString& name)
{
    db.run_sql("insert into manufactures (man_code, man_name) values (?, ?)", {qlonglong(code), name});
}

inline void add_rack(Db& db, long code, const QString& name)
{
    db.run_sql("insert into rak (code, name) values (?, ?)", {qlonglong(code), name});
}

inline void add_product(Db& db, long mcode, const QString& name, int packing, long man = 0, long rack = 0,
                        int discontinue = 0)
{
    db.run_sql(
        "insert into medicines (mcode, mname, packing, man, rack_id, discontinue) values (?, ?, ?, ?, ?, ?)",
        {qlonglong(mcode), name, packing, qlonglong(man), qlonglong(rack), discontinue});
}

// A line of `qty` + `fqty` packs of `packing` units at 100.00 a pack, VAT 5.
inline StockLine stock_line(long mcode, int qty, int fqty, int packing, const QString& batch = "B1")
{
    StockLine l;
    l.mcode = mcode;
    l.batch = batch;
    l.exp_dt = QDate(2026, 2, 1);
    l.p_sqty = qty;
    l.p_fqty = fqty;
    l.packing = packing;
    l.p_rate = Money::whole(100);
    l.rate = Money::from_text("10.5");
    l.mrp = Money::whole(100);
    l.mrp_in = Money::whole(105);
    l.p_tax = Money::whole(5);
    l.tax_rate = Money::whole(5);
    l.tax_type = 1;
    l.stk_status = 1;
    l.line_date = QDate(2025, 5, 2);
    l.note = "FIRST BILL";
    return l;
}

inline EntryHeader entry_header(long supcode, const QString& bill_no = "INV-1")
{
    EntryHeader h;
    h.supcode = supcode;
    h.bill_no = bill_no;
    h.bill_date = QDate(2025, 5, 1);
    h.input_date = QDate(2025, 5, 3);
    return h;
}

// Another workstation holding a counter of `sequences` in an open
// transaction, and a connection of this one that waits at most 20 ms for a
// lock: every try of a write that needs the counter times out.
struct HeldCounter {
    Db holder;
    Db impatient;
};
inline HeldCounter hold_counter(const tarvo::test::TestDataFile& file, const char* counter)
{
    HeldCounter h{file.open_another(), Db()};
    h.holder.begin();
    h.holder.scalar(QString("select %1 from sequences for update").arg(counter));
    ConnParams quick = file.params();
    quick.lock_timeout_ms = 20;
    h.impatient = Db::open(quick);
    return h;
}

// Another workstation holding a product's row (a sale from one of its
// batches does, to its commit), and an impatient connection as above: every
// try of a stock line of that product times out.
inline HeldCounter hold_product(const tarvo::test::TestDataFile& file, long mcode)
{
    HeldCounter h{file.open_another(), Db()};
    h.holder.begin();
    h.holder.scalar("select 1 from medicines where mcode = ? for update", {qlonglong(mcode)});
    ConnParams quick = file.params();
    quick.lock_timeout_ms = 20;
    h.impatient = Db::open(quick);
    return h;
}

// A sale of `units` from a stock row, through a bill line as billing writes it.
inline void sell(Db& db, long inventory_code, int units)
{
    const long long code = db.scalar("select coalesce(max(code), 0) + 1 from bills").toLongLong();
    db.run_sql(
        "insert into bills (code, op, mcode, invt_ref, sqty) "
        "select ?, 2, mcode, code, ? from inventory where code = ?",
        {code, units, qlonglong(inventory_code)});
}

}  // namespace tarvo::stock_in::test
