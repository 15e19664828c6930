// The writes of the purchase screen: a line's ADD, MODIFY and DELETE as the
// user's drafts, and the SAVE of a bill of 20 lines with its day-book rows
// and the supplier's open bill. Each call is the one operation; the rows it
// needs are made before it and taken back after it, untimed, so the data
// file stays the generated year.
#include "bench_suites.h"
#include "measure.h"
#include "stock_in/class_totals.h"
#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_save.h"

namespace tarvo::bench {

namespace {

using namespace tarvo::stock_in;

constexpr int user_id = 1;
constexpr int bill_lines = 20;

const StockInMember& member()
{
    return purchase_member();
}

EntryHeader header(long i)
{
    const gen::Summary& s = env().summary;
    EntryHeader h;
    h.supcode = s.first_supplier + i % s.suppliers;
    h.bill_no = QString("BENCH-%1").arg(i);
    h.bill_date = QDate::currentDate();
    h.input_date = h.bill_date;
    return h;
}

// The generated data file's tax regime (package 2: 4 % and 12.5 %).
constexpr int vat_scheme = 0;

// A line as the screen makes it: ten strips and one free, in turn each of
// the VAT classes of the regime's summary (4 %, 12.5 %, exempt), a tenth
// off two lines in five.
StockLine line(long i, int qty = 10)
{
    static const Money vat[] = {Money::whole(4), Money::from_text("12.5"), Money{}};
    const auto& codes = env().mcodes;
    StockLine l;
    l.mcode = codes[size_t(i) % codes.size()];
    l.batch = QString("BN%1").arg(i, 5, 10, QChar('0'));
    const QDate today = QDate::currentDate();
    l.exp_dt = QDate(today.year() + 2, today.month(), 1);
    l.p_sqty = qty;
    l.p_fqty = 1;
    l.packing = 10;
    l.tax_rate = l.p_tax = vat[i % 3];
    l.mrp_in = Money::from_text("84.50");
    l.mrp = l.mrp_in / (Money::whole(1) + Money::whole(1).percent(l.tax_rate));
    l.p_rate = Money::from_text("61.20");
    l.rate = l.mrp / Money::whole(l.packing);
    l.disc = i % 5 < 2 ? Money::whole(10) : Money{};
    l.tax_type = 1;
    l.stk_status = 1;
    l.line_date = today;
    return l;
}

long add_line(Db& db, long i)
{
    const WriteOutcome out = add_stock_line(db, member(), header(i), line(i), user_id, false);
    if (!out.ok)
        throw std::runtime_error("ADD refused: " + out.prompt.toStdString());
    return out.code;
}

void delete_line(Db& db, long code)
{
    if (delete_stock_line(db, member(), code, user_id) != DeleteResult::deleted)
        throw std::runtime_error("DELETE of line " + std::to_string(code) + " failed");
}

// The accounts panel as "&Copy to accounts" fills it from the entry's class
// summary, with the round off to the whole rupee the user types in.
PanelFigures copied_panels(const std::vector<StoredLine>& lines)
{
    ItemGrid grid;
    for (const StoredLine& s : lines) grid.append(row_for_draft_line(member(), s));
    const SummaryCells cells = refresh_class_totals(grid, vat_scheme);
    SummaryTexts texts;
    for (int r = 0; r < summary_rows; ++r)
        for (int c = 0; c < summary_columns; ++c) texts[r][c] = cells[r][c].value_or(QString());
    PanelFigures f;
    const FieldUpdates copied = copy_class_totals_to_accounts(texts);
    for (const auto& [box, text] : copied.texts) {
        if (box == Ctl::txt_mrp_tot4)
            f.mrp_tot4 = box_amount(text);
        else if (posting_box(box))
            f.amount[box] = box_amount(text);
    }
    const Money gross = panel_total(f);
    f.amount[Ctl::txt_round] = gross.round0() - gross;
    return f;
}

// A bill of 20 draft lines as it stands when SAVE is pressed.
StockDocument draft_bill(Db& db, long i)
{
    StockDocument d;
    d.header = header(i);
    d.due_date = d.header.bill_date.addDays(30);
    for (int k = 0; k < bill_lines; ++k)
        if (!add_stock_line(db, member(), d.header, line(i * bill_lines + k), user_id, false).ok)
            throw std::runtime_error("ADD of a bill line refused");
    const std::vector<StoredLine> lines = load_unsaved_lines(db, member(), user_id, member().op);
    if (lines.size() != bill_lines)
        throw std::runtime_error("the bill holds " + std::to_string(lines.size()) + " draft lines");
    for (const StoredLine& s : lines) d.line_codes.push_back(s.code);
    d.panels = copied_panels(lines);
    return d;
}

// Takes a saved bill out again: its lines, day-book rows and open bill. A
// bill saved without the rows of its three VAT classes, its open bill or
// all its lines was not the SAVE this figure is about.
void remove_saved_bill(Db& db, long vno)
{
    int bills = 0, postings = 0, lines = 0;
    const TxOutcome tx = run_in_transaction(db, retry_limit_once, [&](Db& d) {
        bills = d.run_sql("delete from outstandings where vno = ? and v_type = 'PR'", {qlonglong(vno)});
        postings = d.run_sql("delete from daybok where vno = ? and v_type = 'PR'", {qlonglong(vno)});
        lines = d.run_sql("delete from inventory where vno = ? and op = ?", {qlonglong(vno), member().op});
    });
    if (!tx.ok)
        throw DbError(tx.sqlstate, tx.message);
    if (bills != 1 || postings < 5 || lines != bill_lines)
        throw std::runtime_error("the saved bill had " + std::to_string(postings) + " day-book rows, " +
                                 std::to_string(bills) + " open bills and " + std::to_string(lines) +
                                 " lines");
}

}  // namespace

void register_stock_in()
{
    // The key of the line each call works on, from its set-up step.
    static long code = 0;
    static StockDocument bill;
    static long saved_vno = 0;

    add_measured({"stock_in/line_add",
                  Floor::insert,
                  500,
                  [](Db& db, long i) { code = add_line(db, i); },
                  {},
                  [](Db& db, long) { delete_line(db, code); }});
    // The quantity corrected on a line just added.
    add_measured({"stock_in/line_modify", Floor::insert, 500,
                  [](Db& db, long i) {
                      const WriteOutcome out =
                          modify_stock_line(db, member(), header(i), line(i, 12), code, user_id, false);
                      if (!out.ok)
                          throw std::runtime_error("MODIFY refused: " + out.prompt.toStdString());
                  },
                  [](Db& db, long i) { code = add_line(db, i); },
                  [](Db& db, long) { delete_line(db, code); }});
    add_measured({"stock_in/line_delete", Floor::insert, 500, [](Db& db, long) { delete_line(db, code); },
                  [](Db& db, long i) { code = add_line(db, i); }});
    add_measured({"stock_in/purchase_save_20_lines", Floor::insert, 200,
                  [](Db& db, long) {
                      const SaveOutcome out = save_stock_entry(db, member(), bill, user_id);
                      if (!out.ok)
                          throw std::runtime_error("SAVE refused: " + out.prompt.toStdString());
                      saved_vno = out.vno;
                  },
                  [](Db& db, long i) { bill = draft_bill(db, i); },
                  [](Db& db, long) { remove_saved_bill(db, saved_vno); }});
}

}  // namespace tarvo::bench
