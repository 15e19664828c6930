#include "sold_items.h"

#include "core/dates.h"
#include "core/db.h"
#include "core/msgbox.h"
#include "core/saved_lines.h"
#include "core/text_order.h"
#include "core/work_tables.h"
#include "report/formula.h"
#include "report/printing.h"
#include "told_failure.h"

#include <algorithm>

namespace tarvo::stock_reports {

namespace {

const char* criterion_condition(SoldCriterion c)
{
    switch (c) {
        case SoldCriterion::zero_stock: return " and cur_stk = 0";
        case SoldCriterion::below_min: return " and cur_stk < min_stk";
        case SoldCriterion::below_half_min: return " and cur_stk < (min_stk / 2)";
        case SoldCriterion::all:
        case SoldCriterion::below_sold: break;
    }
    return "";
}

// Drops the products whose stock is not below what sold, then the
// manufacturers' headings left without a product.
void keep_below_sold(std::vector<SoldItemRow>& rows)
{
    std::erase_if(rows, [](const SoldItemRow& r) { return r.is_product() && !(r.cur_stk < r.sold); });
    std::vector<SoldItemRow> kept;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].is_product() && (i + 1 == rows.size() || !rows[i + 1].is_product()))
            continue;
        kept.push_back(rows[i]);
    }
    rows = std::move(kept);
}

}  // namespace

QStringList SoldItemRow::cells() const
{
    if (!is_product())
        return {heading, "", "", "", "", "", QString::number(man_code), "", ""};
    return {heading, mname, QString::number(packing), QString::number(sold), QString::number(cur_stk),
            QString::number(mcode), QString::number(man_code), "", ""};
}

int SoldItemList::product_count() const
{
    return int(std::count_if(rows.begin(), rows.end(), [](const SoldItemRow& r) { return r.is_product(); }));
}

QString criterion_words(SoldCriterion c)
{
    switch (c) {
        case SoldCriterion::all: return "ALL";
        case SoldCriterion::zero_stock: return "Stock ZERO";
        case SoldCriterion::below_min: return "Less than MIN Stock";
        case SoldCriterion::below_half_min: return "Less than HALF THE MIN Stock";
        case SoldCriterion::below_sold: break;
    }
    return "Less than Sold Qty";
}

SoldItemList list_sold_items(Db& db, const QString& from_text, const QString& to_text, SoldCriterion criterion,
                            SoldGrouping grouping)
{
    SoldItemList out;
    const QDate to = parse_short_date(to_text);
    const QDate from = parse_short_date(from_text);
    if (!to.isValid()) {
        out.refusal = masters::Refusal{"INVALID DATE", "TARVO : INVALID DATA", mb_information, "tex"};
        return out;
    }
    if (!from.isValid() || from > to) {
        out.refusal = masters::Refusal{"INVALID DATE", "TARVO : INVALID DATA", mb_information, "tex1"};
        return out;
    }
    // The products with their main supplier in one statement: the supplier
    // of the most units taken in (a supplier whose units are unknown before
    // all, of two with as many the first account); its name only when it
    // has an account. Each listed product's suppliers are summed from its
    // own stock-in rows, in the order of the product's and supplier's
    // index, rather than grouping and sorting the stock-in rows of every
    // product sold at once. The period's sales are summed by product first
    // (a month's 80 000 lines into some 4 000 products) with the product's
    // row, and the products of one name and manufacturer then summed into
    // one line: the same sums as the lines joined to their products and
    // grouped by name, without joining and grouping every line by its
    // texts. The period's whole months are read from each product's kept
    // months of sales, and only the days before and after them from the
    // lines; a product with no units known sums to none, as its lines do.
    const BoundRows sold_rows = sale_rows_by_product(from, to.addDays(1));
    // The rows are read from the result itself, without a map made for
    // each: a month's list of a busy shop is some 16 000 products.
    Recordset rs = db.open_query(
        "with sold as (select m.mcode, m.man, m.mname, m.packing, m.cur_stk, m.min_stk, "
        "case when sum(s.sqty_lines) > 0 then sum(s.sqty) end as sqty from (" +
            sold_rows.sql +
            ") s join medicines m on m.mcode = s.mcode group by m.mcode), "
            "g as (select max(man_name) as man_name, man_code, max(cur_stk) as cur_stk, "
            "sum(sold.sqty)::bigint as sqty, max(mname) as mname, max(packing) as packing, "
            "max(sold.mcode) as mcode from manufactures, sold where manufactures.man_code = sold.man" +
            criterion_condition(criterion) +
            " group by man_name, man_code, mname) "
            "select g.*, s.name as sname, s.ph from g left join lateral (select supcode from inventory "
            "where mcode = g.mcode and supcode > 101 group by supcode "
            "order by sum(p_sqty + p_fqty) desc, supcode limit 1) main on true "
            "left join ledger_acts s on s.code = main.supcode order by " +
            text_order_sql("g.man_name") + ", " + text_order_sql("g.mname"),
        sold_rows.params);
    if (rs.eof()) {
        out.refusal = masters::Refusal{"NO PRODUCTS SOLD DURING THE SPECIFIED DURATION.", "TARVO: INFORMATION",
                                       mb_information, QString()};
        return out;
    }
    QString last_man;
    bool first = true;
    for (; !rs.eof(); rs.move_next()) {
        SoldItemRow row;
        row.mname = rs.text("mname");
        row.packing = rs.integer("packing");
        row.sold = rs.integer("sqty");
        row.cur_stk = rs.integer("cur_stk");
        row.mcode = rs.integer("mcode");
        row.man_code = rs.integer("man_code");
        const QVariant supplier = rs.value("sname");
        if (!supplier.isNull()) {
            row.supplier = supplier.toString();
            row.phone = rs.text("ph");
        }
        const QString man = rs.text("man_name");
        if (grouping == SoldGrouping::manufacturer && (first || man != last_man)) {
            SoldItemRow heading;
            heading.heading = man;
            heading.man_code = row.man_code;
            out.rows.push_back(heading);
        }
        first = false;
        last_man = man;
        if (grouping == SoldGrouping::supplier && !supplier.isNull())
            row.heading = row.supplier + " Ph." + row.phone;
        out.rows.push_back(std::move(row));
    }
    // The names in the one order of every list (core/text_order.h).
    if (grouping == SoldGrouping::supplier)
        std::stable_sort(out.rows.begin(), out.rows.end(), [](const SoldItemRow& a, const SoldItemRow& b) {
            return compare_texts(a.heading, b.heading) < 0;
        });
    if (criterion == SoldCriterion::below_sold)
        keep_below_sold(out.rows);
    return out;
}

std::vector<std::pair<QString, QString>> product_suppliers(Db& db, long mcode)
{
    std::vector<std::pair<QString, QString>> out;
    for (const QVariantMap& r :
         db.rows("select upper(l.name) as name, l.ph from (select supcode, sum(p_sqty + p_fqty) as p_qty from "
                 "inventory where supcode > 101 and mcode = ? group by supcode) s join ledger_acts l on l.code = "
                 "s.supcode where s.p_qty is not null order by s.p_qty desc, s.supcode",
                 {qlonglong(mcode)}))
        out.emplace_back(r.value("name").toString(), r.value("ph").toString());
    return out;
}

ReportResult print_sold_items(SharedState& state, const std::vector<SoldItemRow>& rows, SoldGrouping grouping,
                              SoldCriterion criterion, bool print_sold, bool print_stock, const QString& from_text,
                              const QString& to_text)
{
    const TxOutcome tx = run_in_transaction(state.conn, retry_limit_once, [&](Db& d) {
        recreate_work_table(d, "kalmir");
        for (const SoldItemRow& r : rows) {
            const auto text_or_dash = [](const QString& s) { return s.isEmpty() ? QString("-") : s; };
            d.run_sql("insert into pg_temp.kalmir (man_name, mname, packing, s_qty, cur_stk, sname, ph_no) "
                      "values (?, ?, ?, ?, ?, ?, ?)",
                      {text_or_dash(r.heading), text_or_dash(r.mname), qlonglong(r.packing), qlonglong(r.sold),
                       qlonglong(r.cur_stk), text_or_dash(r.supplier.left(50)), text_or_dash(r.phone.left(50))});
        }
    });
    if (!tx.ok)
        return told_fill_failure(state, tx, "THE REPORT");
    ReportRun run;
    run.folder = "sal_rpts";
    run.base_name = grouping == SoldGrouping::manufacturer ? "sold_item" : "sold_item1";
    run.paper = set_paper_form_8x12;
    run.printer_ready = false;
    run.output = ReportOutput::preview;
    run.zoom = 0;
    run.formulas = {{"sold", print_sold ? "{kalmir.s_qty}" : ""},
                    {"stock", print_stock ? "{kalmir.cur_stk}" : ""},
                    {"hd1", report::formula_text("Sold item list between " + from_text + " and " + to_text + " " +
                                                 criterion_words(criterion))}};
    return run_report(state, run);
}

}  // namespace tarvo::stock_reports
