/*
 * Reads what a sale bill's screen shows, and puts a user's unsaved lines in order before giving
 * them back. load_drafts first repairs the stored drafts in one transaction and then reads them;
 * take_drafts places that result in the slots without touching the database. Both return loaders
 * go through read_returns and differ only in the condition and its bound values. Line and return
 * amounts are not read from the tables but worked out again by price_sale_line. number_column
 * checks the one column name that is joined into statement text.
 */
#include "sale_bill_data.h"

#include "bill_modify.h"
#include "held_lines.h"

#include "core/dates.h"
#include "figures.h"
#include "startup/datafile_list.h"

#include <QStringList>
#include <cstdlib>
#include <stdexcept>

namespace tarvo::billing {

namespace {

// "Abc" and "10s" give "ABC>>10S". A draft whose product has no medicines row arrives with nulls
// from the left join and reads ">>".
QString product_text(const QVariant& name, const QVariant& packing)
{
    return (name.toString() + ">>" + packing.toString()).toUpper();
}

// The statement must return columns named name and code. It takes no bound values, so it suits
// fixed texts only.
std::vector<ListEntry> list_of(Db& db, const QString& sql)
{
    std::vector<ListEntry> out;
    for (Recordset rs = db.open_query(sql); !rs.eof(); rs.move_next())
        out.push_back({rs.text("name"), as_long(rs["code"])});
    return out;
}

}  // namespace

// A column name cannot be a bound parameter, so load_drafts joins it into its text; this check is
// what keeps that text to four known names. A name outside the list throws, and load_drafts calls
// this before its first statement.
QString number_column(const SaleBillMember& m)
{
    static const QStringList known = {"cash_no", "counter_no", "credit_no", "debit_no"};
    if (!known.contains(m.bill_no_column))
        throw std::invalid_argument("no number column " + m.bill_no_column.toStdString());
    return m.bill_no_column;
}

// ---- Refresh ----

RefreshedLists refresh_lists(Db& db, const SaleBillMember& m, const QString& sel_datafile)
{
    RefreshedLists r;
    std::vector<ListEntry> products;
    // The code after the name in the sort gives products of the same name a steady order. A member
    // limited to counter products sees only those with counter_sal 0.
    const QString product_sql =
        m.refresh.counter_products_only
            ? "select mcode, mname, packing from medicines where counter_sal = 0 and discontinue = 0 "
              "order by mname, mcode"
            : "select mcode, mname, packing from medicines where discontinue = 0 order by mname, mcode";
    for (Recordset rs = db.open_query(product_sql); !rs.eof(); rs.move_next())
        products.push_back({product_text(rs["mname"], rs["packing"]), as_long(rs["mcode"])});
    // Returns with each list unset and finished false, which tells the caller to leave the screen
    // as it is.
    if (products.empty())
        return r;
    r.products = std::move(products);

    std::vector<ListEntry> doctors = list_of(db, "select name, code from doctors order by name, code");
    if (!doctors.empty())
        r.doctors = std::move(doctors);
    // The customer list holds supplier accounts when the member's party is a supplier, so the
    // codes in it then belong to ledger_acts and not to reg_cust.
    std::vector<ListEntry> customers =
        m.party.kind == PartyKind::supplier
            ? supplier_accounts(db)
            : list_of(db, "select name, code from reg_cust order by name, code");
    // When customers are needed and there are none, products and doctors found so far are still
    // handed back, but the data files are not read and finished stays false.
    if (!customers.empty())
        r.customers = std::move(customers);
    else if (m.refresh.needs_customers)
        return r;

    if (m.transfer.list == TransferList::at_refresh)
        r.data_files = other_data_files(db, sel_datafile);
    r.finished = true;
    return r;
}

// Looks one level down only: the account's group must have 23 as its direct parent, so accounts in
// deeper groups are not found.
std::vector<ListEntry> supplier_accounts(Db& db)
{
    return list_of(db,
                   "select a.name, a.code from ledger_acts a join ledger_grps g on a.type = g.code "
                   "where g.parent = 23 order by a.name, a.code");
}

QStringList other_data_files(Db& db, const QString& sel_datafile)
{
    QStringList others = catalog_candidates(db);
    // The name must match exactly, letter case included, for the file in use to be left out.
    others.removeAll(sel_datafile);
    return others;
}

// ---- Opening ----

std::vector<DraftLine> load_drafts(Db& db, const SaleBillMember& m, int user_id)
{
    const QString number = number_column(m);
    // A saved bill the user left under modification comes back with its
    // drafts. One an older program opened (its saved lines edited in place,
    // no drafts beside them) gets drafts of its lines as they stand, and of
    // its returns (which that program read in place); drafts whose bill is
    // no longer the user's in their slot are nobody's to save.
    const TxOutcome tx = run_in_transaction(db, retry_limit_bill_edit, [&](Db& t) {
        // A return draft points to its bill through saved_entry, which is the bill's vno plus one:
        // vno 57 is matched by 58. The sum of the four number columns is above 0 for a bill saved
        // under one of them, and there is no condition on op, so this covers the user's return
        // drafts of other bill forms too.
        t.run_sql("delete from inventory d where d.modify = ? and " + return_draft_condition("d") +
                      " and not exists (select 1 from bills s where s.modify = d.modify and s.instance = "
                      "d.instance and s.vno = d.saved_entry - 1 and s.cash_no + s.counter_no + s.credit_no + "
                      "s.debit_no > 0)",
                  {user_id});
        // Only drafts of saved bills are looked at: saved_bill above 0. A new bill's lines have 0
        // there and are kept.
        t.run_sql("delete from bills d where d.op = ? and d.modify = ? and d." + number +
                      " = 0 and d.saved_bill > 0 and not exists (select 1 from bills s where s.op = d.op and "
                      "s.modify = d.modify and s.instance = d.instance and s." +
                      number + " = d.saved_bill)",
                  {m.op, user_id});
        // Distinct gives one row per slot and bill however many lines the bill has. The last
        // condition leaves out bills that already have drafts, so opening again does not copy the
        // lines twice or overwrite changes.
        for (const QVariantMap& r :
             t.rows("select distinct s.instance, s." + number + " as bill_no from bills s where s.op = ? and "
                    "s.modify = ? and s." + number + " > 0 and not exists (select 1 from bills d where d.op = "
                    "s.op and d.modify = s.modify and d.instance = s.instance and d." + number +
                        " = 0 and d.saved_bill = s." + number + ")",
                    {m.op, user_id}))
            copy_saved_lines(t, m, as_long(r.value("bill_no")), user_id, int(as_long(r.value("instance"))));
        // Goes over each saved bill the user holds in this form, whether or not its lines were
        // just copied, and passes the same vno plus one that links return drafts to their bill.
        for (const QVariantMap& r :
             t.rows("select distinct s.instance, s.vno from bills s where s.op = ? and s.modify = ? and s." +
                        number + " > 0",
                    {m.op, user_id}))
            copy_saved_returns(t, user_id, int(as_long(r.value("instance"))), as_long(r.value("vno")) + 1);
    });
    // A failed transaction is reported in the outcome, so it is raised here; otherwise the read
    // below would go ahead on drafts that were never put in order.
    if (!tx.ok)
        throw DbError(tx.sqlstate, tx.message);
    // A draft has 0 in the member's number column. The lateral join takes vno and date from the
    // first saved line of its bill; for a new line it finds nothing, and the line keeps vno 0 and
    // its own date.
    const QString sql =
        "select b.code, b.mcode, b.batch, b.exp_dt, b.rate, b.sqty, b.mrp_in, b.disc, b.tax_rate, "
        "b.instance, b.sales_boy, b.saved_bill as bill_no, coalesce(s.vno, 0) as vno, "
        "coalesce(s.inv_date, b.inv_date) as inv_date, md.mname, md.packing "
        "from bills b left join medicines md on md.mcode = b.mcode "
        "left join lateral (select x.vno, x.inv_date from bills x where b.saved_bill > 0 and x.op = b.op and x." +
        number + " = b.saved_bill order by x.code limit 1) s on true "
        "where b.op = ? and b.modify = ? and b." + number + " = 0 order by b.code";
    std::vector<DraftLine> out;
    for (Recordset rs = db.open_query(sql, {m.op, user_id}); !rs.eof(); rs.move_next()) {
        DraftLine d;
        BillLine& l = d.line;
        l.product = product_text(rs["mname"], rs["packing"]);
        l.batch = rs.text("batch");
        l.exp_dt = rs["exp_dt"].toDate();
        l.rate = Money::from_variant(rs["rate"]);
        l.qty = as_long(rs["sqty"]);
        l.mrp_in = Money::from_variant(rs["mrp_in"]);
        l.disc = Money::from_variant(rs["disc"]);
        l.tax_rate = Money::from_variant(rs["tax_rate"]);
        l.code = as_long(rs["code"]);
        l.slot = static_cast<int>(as_long(rs["instance"]));
        l.sales_boy = static_cast<int>(as_long(rs["sales_boy"]));
        // Comes from saved_bill and not from the number column, which is 0 in these rows.
        // take_drafts tells a saved bill from a new one by it.
        d.bill_no = as_long(rs["bill_no"]);
        d.vno = as_long(rs["vno"]);
        d.inv_date = rs["inv_date"].toDate();
        out.push_back(std::move(d));
    }
    return out;
}

void take_drafts(BillSlots& bill, const std::vector<DraftLine>& drafts)
{
    for (const DraftLine& d : drafts) {
        BillLine l = d.line;
        l.amounts = price_sale_line(l.qty, l.rate, l.disc, l.tax_rate);
        // The range test comes before the mark is fetched, so a slot outside 1 to slot_count
        // touches no mark; the line is still appended. Lines with bill_no 0 leave the mark alone.
        // Several lines of one bill write the same mark again.
        if (l.slot >= 1 && l.slot <= slot_count && d.bill_no > 0) {
            SlotMark& mark = bill.mark(l.slot);
            mark.modified = true;
            mark.bill_no = d.bill_no;
            mark.vno = d.vno;
            mark.date = fmt_short_date(d.inv_date);
        }
        // Has to come last, since the line is moved away and its slot is read above.
        bill.append(std::move(l));
    }
}

namespace {

// The condition is joined into the statement, so it must be fixed text that uses the alias i, with
// values passed in params in placeholder order. The left join keeps a return whose product is
// gone.
std::vector<ReturnLine> read_returns(Db& db, const QString& where, const QVariantList& params)
{
    Recordset rs = db.open_query(
        "select i.code, i.batch, i.exp_dt, i.p_sqty, i.p_rate, i.mrp_in, i.disc, i.p_tax, i.incl, i.packing, "
        "md.mname, md.packing as product_packing from inventory i left join medicines md on md.mcode = "
        "i.mcode where " + where + " order by i.code",
        params);
    std::vector<ReturnLine> out;
    for (; !rs.eof(); rs.move_next()) {
        ReturnLine r;
        r.product = rs.text("mname") + ">>" + rs.text("product_packing");
        r.batch = rs.text("batch");
        r.exp_dt = rs["exp_dt"].toDate();
        // The sign is dropped, so a stored -5 is listed and priced as 5.
        r.qty = std::labs(as_long(rs["p_sqty"]));
        r.rate = Money::from_variant(rs["p_rate"]);
        r.mrp_in = Money::from_variant(rs["mrp_in"]);
        r.disc = Money::from_variant(rs["disc"]);
        r.tax_rate = Money::from_variant(rs["p_tax"]);
        // Return amounts are rounded to two decimals here, while take_drafts keeps what
        // price_sale_line gives.
        r.amount = price_sale_line(r.qty, r.rate, r.disc, r.tax_rate).amount.round2();
        r.code = as_long(rs["code"]);
        r.incl = as_long(rs["incl"]) == 1;
        // This is the packing on the stock row itself; the product's packing, under its own alias,
        // goes only into the text above.
        r.packing = static_cast<int>(as_long(rs["packing"]));
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

std::vector<ReturnLine> load_returns(Db& db, int user_id, long returns_key, int slot)
{
    // Key 0 means returns not yet tied to a saved bill, so the slot is ignored in this branch.
    if (returns_key == 0)
        return read_returns(db, pending_returns_condition("i"), {user_id});
    // The condition and its values come from a matching pair of functions; changing the
    // placeholders of one means changing the other.
    return read_returns(db, held_returns_condition("i"), held_returns_params(user_id, slot, returns_key));
}

std::vector<ReturnLine> load_saved_returns(Db& db, long returns_key)
{
    // Rows with a saved_entry above 0 are working copies made for a modification; leaving them out
    // keeps a return from being listed twice.
    return read_returns(db, "i.bills_code = ? and coalesce(i.saved_entry, 0) = 0", {qlonglong(returns_key)});
}

// ---- Party ----

std::optional<CustomerAddress> read_customer(Db& db, long code)
{
    // The limit keeps one row per customer even if several cities share the code. city_found is
    // asked for separately so that a city on file with an empty name differs from one not on file.
    const std::vector<QVariantMap> rows = db.rows(
        "select c.addr1, c.addr2, c.phone, t.name as city_name, t.code is not null as city_found "
        "from reg_cust c left join lateral (select code, name from city where code = c.city order by name "
        "limit 1) t "
        "on true where c.code = ?",
        {qlonglong(code)});
    if (rows.empty())
        return std::nullopt;
    const QVariantMap& r = rows.front();
    CustomerAddress a;
    a.addr1 = r.value("addr1").toString();
    a.addr2 = r.value("addr2").toString();
    a.phone = r.value("phone").toString();
    if (r.value("city_found").toBool())
        a.city = r.value("city_name").toString();
    return a;
}

// ---- Bar code ----

ScannedLabel scan_label(Db& db, const QString& typed, bool names_product)
{
    ScannedLabel s;
    // Text that val reads as 0 ends here with kind not_a_code and no prompt, so the caller has
    // nothing to show.
    const Money n = val(typed);
    if (n.is_zero())
        return s;
    // Set in advance as the answer for both failures below, a fraction and a number without a
    // stock row; later steps replace it.
    s.kind = ScannedLabel::wrong_code;
    s.prompt = "WRONG BAR CODE";
    // Stock rows are numbered by whole numbers; a number with a fraction
    // names none.
    if (n.units() % Money::scale != 0)
        return s;
    // Filled before the lookup, so an unknown number is still handed back with wrong_code.
    s.code = whole(n);
    const std::vector<QVariantMap> rows = db.rows(
        "select i.mcode, i.a_sqty, md.mname, md.packing from inventory i left join medicines md on md.mcode "
        "= i.mcode "
        "where i.code = ?",
        {qlonglong(s.code)});
    if (rows.empty())
        return s;
    const QVariantMap& r = rows.front();
    s.mcode = as_long(r.value("mcode"));
    // Zero and negative stock are treated alike, and mcode is already set, so the caller knows the
    // product. Expiry is not looked at.
    if (as_long(r.value("a_sqty")) <= 0) {
        s.kind = ScannedLabel::no_stock;
        // The name is raised to capitals but the packing stays as stored: "Abc" with "10s" gives
        // "NO STOCK FOR ABC >> 10s".
        s.prompt = names_product ? "NO STOCK FOR " + r.value("mname").toString().toUpper() + " >> " +
                                       r.value("packing").toString()
                                 : QString("NO STOCK");
        return s;
    }
    s.kind = ScannedLabel::in_stock;
    // Without this the "WRONG BAR CODE" text set in advance would go out with a good scan.
    s.prompt.clear();
    return s;
}

}  // namespace tarvo::billing
