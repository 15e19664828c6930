/*
 * Builds pick lists from the master tables and from names typed on bills. Entries carry their
 * meaning in the key: -1 for the "all" heading, 0 for a typed name, which only its text
 * identifies, and otherwise the code from the query. product_sales_lists goes through party_list,
 * which heads masters and typed names as one list, while sales_lists joins separate with_all
 * results with append. Each call queries the database anew and keeps nothing between calls.
 */
#include "sales_lists.h"

#include "core/db.h"
#include "core/master_pattern.h"

namespace tarvo::stock_reports {

namespace {

// The masters, then the names typed on the bills in capitals and trimmed,
// as the selection matches them. The first entry is "ALL": " ALL" when
// masters were listed, else `bare_all` before the typed names.
std::vector<masters::ListEntry> party_list(Db& db, const QString& masters_sql, const QString& typed_sql,
                                           const QString& bare_all)
{
    // Both queries must name their column "name", and the masters' also "code". If neither returns
    // a row the list stays empty, without a heading.
    std::vector<masters::ListEntry> out;
    for (Recordset rs = db.open_query(masters_sql); !rs.eof(); rs.move_next()) {
        if (out.empty())
            out.push_back({" ALL", -1});
        out.push_back({rs.text("name"), rs.integer("code")});
    }
    for (Recordset rs = db.open_query(typed_sql); !rs.eof(); rs.move_next()) {
        // True only when no master was listed, so the list never gets two headings. With two
        // masters and one typed name the keys run -1, code, code, 0.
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
    // Discontinued products are listed here too, unlike in input_products.
    for (Recordset rs = db.open_query("select mname, mcode, packing from medicines order by mname"); !rs.eof();
         rs.move_next())
        l.products.push_back({(rs.text("mname") + " >> " + rs.text("packing")).toUpper(), rs.integer("mcode")});
    // The heading is "ALL" or " ALL" depending on whether there are doctors on file, so recognise
    // it by its key -1 and not by its text.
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

namespace {

// The rows of a query as entries, headed by "All" when there are any.
std::vector<masters::ListEntry> with_all(Db& db, const QString& sql, bool all)
{
    // The heading is added on the first row only, so a query without rows gives an empty list even
    // when `all` is true.
    std::vector<masters::ListEntry> out;
    for (Recordset rs = db.open_query(sql); !rs.eof(); rs.move_next()) {
        if (out.empty() && all)
            out.push_back({"All", -1});
        out.push_back({rs.text("name"), rs.integer("code")});
    }
    return out;
}

void append(std::vector<masters::ListEntry>& to, const std::vector<masters::ListEntry>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

SalesLists sales_lists(Db& db)
{
    SalesLists l;
    l.categories = with_all(db, "select prod_cat_name as name, prod_cat_code as code from prod_cat "
                                "order by prod_cat_name", true);
    l.manufacturers = with_all(db, "select man_name as name, man_code as code from manufactures order by man_name",
                               true);
    l.doctors = with_all(db, "select name, code from doctors order by name", false);
    // Distinct works on the trimmed capitals, so "abc " and "ABC" make one entry, but a typed name
    // equal to a master's is still listed again with key 0. The test against '-' also drops null
    // names, as a comparison with null is not true.
    append(l.doctors, with_all(db, "select distinct upper(trim(doc_name)) as name, 0 as code from bills "
                                   "where op in (1, 2, 3) and trim(doc_name) <> '-' order by 1", false));
    l.customers = with_all(db, "select name, code from ledger_acts where type = 24 order by name", false);
    append(l.customers, with_all(db, "select distinct upper(trim(cust_name)) as name, 0 as code from bills "
                                     "where op in (1, 2) and trim(cust_name) <> '-' order by 1", false));
    // Ordered by the number and not by its text, which would put 10 before 9.
    l.sales_boys = with_all(db, "select distinct sales_boy::text as name, sales_boy as code from bills "
                                "where sales_boy is not null order by 2", true);
    l.users = with_all(db, "select user1 as name, userid as code from users order by user1", false);
    return l;
}

// Sets no minimum length itself: the caller applies product_search_from or batch_search_from
// before calling.
std::vector<masters::ListEntry> products_beginning(Db& db, const QString& typed)
{
    std::vector<masters::ListEntry> out;
    // The column is in capitals, so matching in any case rests on like_pattern giving capitals as
    // well, and its escapes must use the backslash named here.
    for (Recordset rs = db.open_query("select mcode, mname, packing from medicines where upper(mname) like ? "
                                      "escape '\\' order by mname",
                                      {masters::like_pattern(typed, masters::Match::prefix)});
         !rs.eof(); rs.move_next())
        out.push_back({rs.text("mname") + " > " + rs.text("packing"), rs.integer("mcode")});
    return out;
}

}  // namespace tarvo::stock_reports
