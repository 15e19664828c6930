// The writes of the credit note screen: a returned line's ADD as the user's
// draft, and the SAVE of a note of 10 lines that takes its two numbers and
// stamps its lines in one transaction. The rows each call needs are made
// before it and taken back after it, untimed.
#include "bench_suites.h"
#include "measure.h"
#include "stock_in/stock_in_data.h"
#include "credit_note_opening/stock_lists.h"
#include "stock_in/stock_in_save.h"

namespace tarvo::bench {

namespace {

using namespace tarvo::stock_in;

constexpr int returns_user = 1;
constexpr int note_lines = 10;

// A returned batch as the screen writes it: a few units at the MRP for tax
// per unit, in turn each VAT class.
StockLine returned(long i)
{
    static const Money vat[] = {Money::whole(4), Money::from_text("12.5"), Money{}};
    const auto& codes = env().mcodes;
    StockLine l;
    l.mcode = codes[size_t(i) % codes.size()];
    l.batch = QString("CR%1").arg(i, 5, 10, QChar('0'));
    const QDate today = QDate::currentDate();
    l.exp_dt = QDate(today.year() + 1, today.month(), 1);
    l.p_sqty = 1 + int(i % 4);
    l.packing = 10;
    l.tax_rate = l.p_tax = vat[i % 3];
    l.mrp_in = Money::from_text("84.50");
    l.mrp = l.mrp_in / (Money::whole(1) + Money::whole(1).percent(l.tax_rate));
    l.rate = l.p_rate = (l.mrp / Money::whole(l.packing)).round2();
    l.tax_type = 1;
    l.stk_status = 1;
    l.line_date = today;
    return l;
}

long add_returned_line(Db& db, long i)
{
    const WriteOutcome out = add_stock_line(db, cr_note_member(), EntryHeader{}, returned(i), returns_user, false);
    if (!out.ok)
        throw std::runtime_error("ADD refused: " + out.prompt.toStdString());
    return out.code;
}

void remove_lines(Db& db, const std::vector<long>& codes)
{
    for (long code : codes)
        if (delete_stock_line(db, cr_note_member(), code, returns_user) != DeleteResult::deleted)
            throw std::runtime_error("the line " + std::to_string(code) + " was not taken back");
}

// Unposted purchase vouchers of 3 lines each beside the year's posted ones,
// numbered far above every voucher of the year and of its day book (the
// figures after them take voucher numbers from the counter, below these);
// taken back at tear-down.
void add_unposted_vouchers(Db& db, int vouchers)
{
    static bool made = false;
    if (made)
        return;
    made = true;
    const qlonglong supcode = list_suppliers(db).front().code;
    const qlonglong first =
        db.scalar(
              "select greatest((select max(vno) from inventory), (select max(vno) from daybok), "
              "(select vno from sequences), 0) + 1000000")
            .toLongLong();
    db.run_sql(
        "insert into inventory (code, op, supcode, vno, pur_bill_no, pur_bill_dt, vdate, mcode) "
        "select k, 3, ?, ? + (g - 1) / 3, 'U' || g, current_date, current_date, 0 "
        "from unnest(?::bigint[]) with ordinality as t(k, g)",
        {supcode, first, taken_row_keys(db, "inv_code", vouchers * 3)});
    at_tear_down([&db, first] { db.run_sql("delete from inventory where op = 3 and vno >= ?", {first}); });
}

}  // namespace

void register_returns()
{
    static long code = 0;
    static StockDocument note;
    static SaveOutcome saved;

    add_measured({"credit_note_opening/line_add",
                  Floor::insert,
                  500,
                  [](Db& db, long i) { code = add_returned_line(db, i); },
                  {},
                  [](Db& db, long) { remove_lines(db, {code}); }});
    add_measured({"credit_note_opening/cr_note_save_10_lines", Floor::insert, 200,
                  [](Db& db, long) {
                      saved = save_stock_entry(db, cr_note_member(), note, returns_user);
                      if (!saved.ok)
                          throw std::runtime_error("SAVE refused: " + saved.prompt.toStdString());
                  },
                  [](Db& db, long i) {
                      note = StockDocument{};
                      note.header.supcode = cr_note_member().party_code;
                      note.header.bill_no = "0";
                      note.header.bill_date = note.header.input_date = QDate::currentDate();
                      note.cust_name = "BENCH";
                      for (int k = 0; k < note_lines; ++k)
                          note.line_codes.push_back(add_returned_line(db, i * note_lines + k));
                      saved = SaveOutcome{};
                  },
                  [](Db& db, long) {
                      if (!saved.ok) {
                          remove_lines(db, note.line_codes);
                          return;
                      }
                      // The saved note taken back whole: its lines, and what
                      // its voucher number posted (its number is given back
                      // after the call).
                      QStringList codes;
                      for (long c : note.line_codes) codes << QString::number(c);
                      db.run_sql("delete from daybok where vno = ?", {qlonglong(saved.vno)});
                      db.run_sql("delete from outstandings where vno = ?", {qlonglong(saved.vno)});
                      db.run_sql("delete from inventory where code = any(?::bigint[])", {"{" + codes.join(',') + "}"});
                  }});

    // The VAT reports screen's question, on the year's posted purchases.
    add_measured({"lists/unaccounted_question", Floor::select, 200,
                  [](Db& db, long) { credit_note_opening::has_unaccounted_purchases(db); }});
    add_measured({"lists/unaccounted_list", Floor::select, 100,
                  [](Db& db, long) {
                      const size_t n = credit_note_opening::unaccounted_purchases(db).size();
                      if (n < 100)
                          throw std::runtime_error("the 100 unposted vouchers are not listed once each: " +
                                                   std::to_string(n));
                  },
                  [](Db& db, long) { add_unposted_vouchers(db, 100); }});
}

}  // namespace tarvo::bench
