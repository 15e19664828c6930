/*
 * Copies whole tables from one data file into another and then brings the target's derived state
 * into line with the new rows. The source is only read, inside one snapshot that also supplies the
 * list of products touched. The work on the target runs as a single run_tool job: first the rows,
 * table by table, then the row-key counters, then the kept figures of those products. That order
 * matters, since the counters and figures are worked out from rows already in place.
 */
#include "data_file_copies.h"

#include "table_copy.h"
#include "core/kept_summaries.h"

namespace tarvo {

namespace {

// The columns each copy writes, in its order; a column the target lacks
// takes no value, and a column left out takes the target's default.
const QStringList& columns_of(const QString& table)
{
    static const QStringList inventory{
        "code",      "vno",       "mcode",      "supcode",   "vdate",         "pur_bill_no", "pur_bill_dt",
        "del_note_no", "del_note_dt", "cr_note_no", "p_sqty",  "p_fqty",        "exp_dt",      "batch",
        "a_sqty",    "p_rate",    "rate",       "mrp",       "mrp_in",        "incl",        "op",
        "modify",    "userid",    "time_stamp", "p_tax",     "disc",          "tax_rate",    "tax_act",
        "sale_act",  "tag",       "l_cost_tax", "l_cost_no_tax", "tax_type",  "checked",     "stk_status",
        "link",      "schm_disc", "rak_id",     "un_act",    "old_vno",       "unsaved",     "instance",
        "vat4_pur",  "vat12_pur", "te_pur",     "vat4_amt",  "vat12_amt",     "tax_col_on",  "out_state",
        "bar_code",  "tarvo_code", "packing",   "bills_code", "cust_name",    "cur_user",    "l_cost",
        "l_cost_shm", "row_amt",  "cuscode"};
    static const QStringList bills{
        "code",       "cash_no",    "credit_no",  "counter_no", "debit_no",   "inv_date",  "cuscode",
        "mcode",      "batch",      "exp_dt",     "sqty",       "rate",       "disc",      "mrp",
        "mrp_in",     "invt_ref",   "tax_act",    "tax_rate",   "sale_act",   "op",        "modify",
        "vno",        "del_boy",    "sales_boy",  "userid",     "time_stamp", "checked",   "tax_type",
        "convert",    "cust_name",  "tag",        "disc_4",     "disc_12",    "disc_0",    "vat4_amt",
        "vat12_amt",  "incl",       "link",       "stk_status", "eff_sal_price_no_tax", "eff_sal_price_tax",
        "tax_col_on", "l_cost_no_tax", "l_cost_tax", "un_acc",  "unsaved",    "instance",  "sale4_amt",
        "sale12_amt", "sale0_amt",  "cur_user",   "inv_type",   "doc_name",   "doc_code",  "cust_adr1",
        "cust_adr2",  "cust_ph",    "cust_city",  "doc_adr",    "row_amt",    "vat_share"};
    static const QStringList medicines{"mcode",    "mname",       "packing",   "man",         "discontinue",
                                       "box",      "min_stk",     "ord_level", "category",    "item_cre",
                                       "rack_id",  "old_code",    "link",      "med_group",   "disc_not_app",
                                       "counter_sal", "cur_stk",  "avg_sale",  "avg_pur",     "exp_app"};
    // Static because the function returns a reference; a table without a list of its own gets this
    // empty one.
    static const QStringList none;
    if (table == "inventory")
        return inventory;
    if (table == "bills")
        return bills;
    if (table == "medicines")
        return medicines;
    return none;
}

// The product codes found in the given tables, each once and in ascending order: union and
// distinct drop repeats, and rows without a code are skipped. The list of tables must not be
// empty, or the inner select would have no text.
QList<long long> products_of(Db& source, const QStringList& tables)
{
    QStringList parts;
    for (const QString& t : tables) parts << "select mcode from " + quote_identifier(t);
    QList<long long> out;
    for (const QVariantMap& r : source.rows("select distinct mcode from (" + parts.join(" union ") + ") p "
                                            "where mcode is not null order by 1"))
        out << r.value("mcode").toLongLong();
    return out;
}

}  // namespace

QStringList tables_of(DataFileCopy copy)
{
    if (copy == DataFileCopy::inventory)
        return {"inventory"};
    return {"inventory", "bills", "medicines"};
}

bool copied_at_super_users_asking(Db& target_user)
{
    // The answer is for the log-on behind the connection passed in. copy_into_data_file does not
    // ask this itself, so it is for the caller to do first.
    return target_user.scalar("select public.tarvo_session_is_super()").toBool();
}

Changes copy_into_data_file(Db& source, Db& target, DataFileCopy copy)
{
    const QStringList tables = tables_of(copy);
    Changes copied;
    begin_snapshot(source);
    try {
        // Read within the snapshot, so the list matches the rows copied below even if others write
        // to the source meanwhile.
        const QList<long long> products = products_of(source, tables);
        run_tool(target, [&](Db& to) {
            // Counts start from nothing on each run of this work, so a repeated run would not add
            // to an earlier one's.
            copied = {};
            // As they stand in the source, past the target's triggers,
            // through the target's owner.
            for (const QString& t : tables) {
                TableCopy c;
                c.table = t;
                c.columns = columns_of(t);
                c.past_triggers = true;
                try {
                    copied.add(t, copy_table(source, to, c));
                } catch (const DbError& e) {
                    // The server's code is kept for callers that tell errors apart; only the text
                    // gains the table, as in "BILLS: ...".
                    throw DbError(e.sqlstate(), t.toUpper() + ": " + e.message());
                }
            }
            // The target's row keys go on past the copied rows: its next
            // stock line or bill line takes a key no copied row holds.
            to.run_sql("update sequences set inv_code = greatest(inv_code, "
                       "(select coalesce(max(code), 0) from inventory))");
            // Only a copy that brought bill lines moves this counter, and never backwards: at 500
            // with a highest copied code of 740 it becomes 740, at 900 it stays 900.
            if (tables.contains("bills"))
                to.run_sql("update sequences set bills_code = greatest(bills_code, "
                           "(select coalesce(max(code), 0) from bills))");
            raise_row_keys(to);
            // A set of flags: stock in either copy, monthly sales with bill lines, plus the scope
            // of each summary built from a copied table.
            int kept = KeptScope::product_stock;
            if (tables.contains("bills"))
                kept |= KeptScope::monthly_sales;
            for (const KeptSummary& k : kept_summaries)
                if (tables.contains(k.rows))
                    kept |= k.scope;
            restore_kept_figures(to, {kept, products, {}});
        });
    } catch (...) {
        // Closes the snapshot on failure too, so the source connection is handed back with no
        // transaction open.
        source.rollback();
        throw;
    }
    // Nothing was written to the source, so a rollback is enough to end its snapshot.
    source.rollback();
    return copied;
}

}  // namespace tarvo
