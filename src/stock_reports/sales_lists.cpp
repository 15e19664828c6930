#include "sales_lists.h"

#include "core/db.h"

namespace tarvo::stock_reports {

namespace {

// The masters, then the names typed on the bills in capitals and trimmed,
// as the selection matches them. The first entry is "ALL": " ALL" when
// masters were listed, else `bare_all` before the typed names.
std::vector<masters::ListEntry> party_list(Db& db, const QString& masters_sql, const QString& typed_sql,
                                           const QString& bare_all)
{
    std::vector<masters::ListEntry> out;
    for (Recordset rs = db.open_query(masters_sql); !rs.eof(); rs.move_next()) {
        if (out.empty())
            out.push_back({" ALL", -1});
        out.push_back({rs.text("name"), rs.integer("code")});
    }
    for (Recordset rs = db.open_query(typed_sql); !rs.eof(); rs.move_next()) {
        if (out.empty())
            out.push_back({bare_all, -1});
        out.push_back({rs.text("name"), 0});
    }
    return out;
}

}  // namespace

ProductSalesLists product_sales_lists(Db& db)
{
    ProductSalesLists l;
    for (Recordset rs = db.open_query("select mname, mcode, packing from medicines order by mname"); !rs.eof();
         rs.move_next())
        l.products.push_back({(rs.text("mname") + " >> " + rs.text("packing")).toUpper(), rs.integer("mcode")});
    l.doctors = party_list(db, "select name, code from doctors order by name",
                           "select distinct upper(trim(doc_name)) as name from bills where op in (1, 2, 3) "
                           "and doc_name is not null order by 1",
                           "ALL");
    l.customers = party_list(db, "select name, code from ledger_acts where type = 24 order by name",
                             "select distinct upper(trim(cust_name)) as name from bills where op in (1, 2) "
                             "and cust_name is not null order by 1",
                             " ALL");
    return l;
}

}  // namespace tarvo::stock_reports
