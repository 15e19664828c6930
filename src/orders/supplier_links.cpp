/*
 * Lists, adds and deletes the supplier and manufacturer links kept in sup_det. Both directions of
 * the list go through link_list, which reads the rows with entries and builds the headings from
 * what came back. Nothing is cached, so a list read before add_link or delete_link must be read
 * again to show the change.
 */
#include "supplier_links.h"

namespace tarvo::orders {

namespace {

// Columns are read by position, so each query must select the name first and the code second.
std::vector<masters::ListEntry> entries(Db& db, const QString& sql, const QVariantList& params = {})
{
    std::vector<masters::ListEntry> out;
    for (Recordset rs = db.open_query(sql, params); !rs.eof(); rs.move_next())
        out.push_back({rs.value(0).toString().trimmed(), rs.value(1).toLongLong()});
    return out;
}

// Both queries take the owner's code as their one parameter.
LinkList link_list(Db& db, const QString& owner_sql, long long owner, const QString& rows_sql,
                   const QString& code_heading, const QString& none, const QString& tail)
{
    LinkList out;
    out.rows = entries(db, rows_sql, {owner});
    // With no rows heading0 stays empty and the owner's name is not looked up.
    if (out.rows.empty()) {
        out.heading1 = none;
        return out;
    }
    out.heading0 = code_heading;
    // An owner stored as "Acme " heads its list "ACME`s Manufacturers": the tail brings the s that
    // follows the mark.
    out.heading1 = db.scalar(owner_sql, {owner}).toString().trimmed().toUpper() + "`" + tail;
    return out;
}

}  // namespace

std::vector<masters::ListEntry> link_suppliers(Db& db)
{
    // Sundry Creditors and every group under it, as the purchases take them.
    return entries(db,
                   "select a.name, a.code from ledger_acts a join ledger_grps g on g.code = a.type "
                   "where g.parent = 23 order by a.name, a.code");
}

std::vector<masters::ListEntry> link_manufacturers(Db& db)
{
    return entries(db, "select man_name, man_code from manufactures order by man_name, man_code");
}

LinkList manufacturers_of(Db& db, long long sup_code)
{
    return link_list(
        db, "select name from ledger_acts where code = ?", sup_code,
        "select m.man_name, s.man_code from sup_det s join manufactures m on m.man_code = s.man_code "
        "where s.sup_code = ? order by m.man_name, s.man_code",
        "man_code", "No Manufacturers", "s Manufacturers");
}

LinkList suppliers_of(Db& db, long long man_code)
{
    return link_list(db, "select man_name from manufactures where man_code = ?", man_code,
                     "select l.name, s.sup_code from sup_det s join ledger_acts l on l.code = s.sup_code "
                     "where s.man_code = ? order by l.name, s.sup_code",
                     "sup_code", "No Suppliers", "s Suppliers");
}

LinkAdded add_link(Db& db, long long sup_code, long long man_code, const QString& note)
{
    // The pair's key refuses a link another workstation added meanwhile.
    const int added = db.run_sql(
        "insert into sup_det (sup_code, man_code, tag) values (?, ?, ?) "
        "on conflict (sup_code, man_code) do nothing",
        {sup_code, man_code, note.trimmed()});
    // One inserted row means the link is new; a conflict inserts none and leaves the stored note
    // as it was.
    return added == 1 ? LinkAdded::added : LinkAdded::duplicate;
}

// A pair that is not linked matches no row, and the caller is not told.
void delete_link(Db& db, long long sup_code, long long man_code)
{
    db.run_sql("delete from sup_det where sup_code = ? and man_code = ?", {sup_code, man_code});
}

}  // namespace tarvo::orders
