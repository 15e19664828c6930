/*
 * Keeps one panel figure and its `daybok` row in step. A figure that posts is gathered in a
 * ColumnValues list, which supplies both the SQL text and the bound values, so the row is updated
 * or inserted from the same columns. A zero figure removes the row it had. Errors are thrown
 * before anything is written.
 */
#include "posting_rows.h"

namespace tarvo::stock_in {

// Marks follow the order of `columns`, so `values` must be bound in that order: columns vno,
// amount give "(vno, amount) values (?, ?)".
QString ColumnValues::insert_into(const QString& table) const
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << "?";
    return "insert into " + table + " (" + columns.join(", ") + ") values (" + marks.join(", ") + ")";
}

QString ColumnValues::update_set() const
{
    QStringList sets;
    for (const QString& c : columns) sets << c + " = ?";
    return sets.join(", ");
}

void write_posting_row(Db& d, const PostingBox& b, const PanelFigures& f, long supplier, long vno,
                       const DocumentColumns& document_columns)
{
    const Money value = f.value(b.box);
    const long code = f.code(b.box);
    // Rounding may post below zero; other boxes need a positive figure.
    const bool posts = b.round_off ? !value.is_zero() : value > Money{};
    if (!posts) {
        // The screens refuse these; a figure that reached here anyway would
        // count in the open amount without a row, so the document stops.
        if (value < Money{})
            throw DbError("22003", "a negative figure in " + ctl_name(b.box) + " has no row to post to");
        if (code > 0)
            d.run_sql("delete from daybok where code = ? and vno = ?", {qlonglong(code), qlonglong(vno)});
        return;
    }

    long other = b.account;
    // Account 0 means the user picks it on the panel.
    if (other == 0) {
        other = f.chosen_account(b.box);
        if (other <= 0)
            throw DbError("23502", "no account chosen for " + ctl_name(b.box));
    }
    bool account_debited = b.debited == Debited::account;
    // The amount is stored unsigned, so a rounding of -0.40 becomes 0.40 with debit and credit
    // swapped.
    if (b.round_off && value < Money{})
        account_debited = !account_debited;

    ColumnValues cv;
    cv.add("vno", qlonglong(vno));
    cv.add("v_type", b.returns ? "DN" : "PR");
    cv.add("amount", (value < Money{} ? -value : value).to_variant());
    // recact takes the debited side, payact the credited one.
    cv.add("recact", qlonglong(account_debited ? other : supplier));
    cv.add("payact", qlonglong(account_debited ? supplier : other));
    if (b.returns) {
        cv.add("dn_act", qlonglong(supplier));
        cv.add("pur_bill_no", f.note_no);
    }
    if (b.mrp == MrpColumn::low)
        cv.add("mrp_tot_4", (b.returns ? f.mrp_rtn_tot4 : f.mrp_tot4).to_variant());
    if (b.mrp == MrpColumn::high)
        cv.add("mrp_tot_12", (b.returns ? f.mrp_rtn_tot12 : f.mrp_tot12).to_variant());
    if (document_columns)
        document_columns(b, cv);

    if (code > 0) {
        QVariantList values = cv.values;
        // The key values come last, matching the where clause after the set list.
        values << qlonglong(code) << qlonglong(vno);
        if (d.run_sql("update daybok set " + cv.update_set() + " where code = ? and vno = ?", values) == 1)
            return;
        // The row it stood for is gone: the figure gets a new one.
    }
    d.run_sql(cv.insert_into("daybok"), cv.values);
}

}  // namespace tarvo::stock_in
