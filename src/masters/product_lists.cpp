/*
 * Reads products and batches for display and turns a list arrangement into the settings of its
 * report; nothing is written. The `mcode` of a row from products_of_manufacturer is the key that
 * unexpired_batches takes for the rows below it. The current day is passed in, not read from the
 * clock. The report settings are plain strings and need no database.
 */
#include "product_lists.h"

#include "core/dates.h"

namespace tarvo::masters {

// A manufacturer without products, or an unknown code, gives an empty list and no error.
std::vector<ManufacturerProduct> products_of_manufacturer(Db& db, long long man_code)
{
    std::vector<ManufacturerProduct> out;
    Recordset rs = db.open_query(
        "select mname, packing, rack_id, cur_stk, mcode from medicines where man = ? order by mname",
        {man_code});
    for (; !rs.eof(); rs.move_next())
        out.push_back(
            {rs.integer("mcode"), rs.text("mname").toUpper(), rs.text("packing"), rs.integer("cur_stk")});
    return out;
}

// With `today` 17 March 2024 the bound is 1 March 2024: a batch dated 1 March is listed, one dated
// 29 February is not. Rows with a null expiry fail the comparison and stay out.
std::vector<ProductBatch> unexpired_batches(Db& db, long long mcode, const QDate& today)
{
    // Expiry is kept as the first of its month, but a row typed otherwise
    // still counts by its month: anything from the first of this month on.
    const QDate first_of_month(today.year(), today.month(), 1);
    std::vector<ProductBatch> out;
    Recordset rs = db.open_query(
        "select code, a_sqty, batch, exp_dt, pur_bill_dt from inventory"
        " where mcode = ? and exp_dt >= ? order by exp_dt, code",
        {mcode, first_of_month});
    for (; !rs.eof(); rs.move_next())
        out.push_back({rs.integer("code"), rs.value("pur_bill_dt").toDate(), rs.text("batch"),
                       rs.integer("a_sqty"), rs.value("exp_dt").toDate()});
    return out;
}

QString batch_row_caption(const ProductBatch& b)
{
    return "    Bill Date:      " + fmt_short_date(b.pur_bill_dt);
}

// `date` and `date_typed` are read only for the creation-date list, so the other arrangements can
// leave them at their defaults. That list has no condition on `discontinue` and so takes in
// discontinued products too.
ProductListReport product_list_report(ProductListArrangement a, const QDate& date, const QString& date_typed)
{
    switch (a) {
        case ProductListArrangement::alphabetical:
            return {"prod_list", "{medicines.discontinue}=0", "'Alphabetical List Of Products.'", false};
        case ProductListArrangement::by_manufacturer:
            return {"prod_list_man", "{medicines.discontinue}=0", "'Manufacturerwise List of Products.'",
                    true};
        case ProductListArrangement::by_category:
            return {"prod_list_cat", "{medicines.discontinue}=0", "'Categorywise List of Products.'", true};
        case ProductListArrangement::discontinued:
            return {"prod_list", "{medicines.discontinue}=1", "'List Of Discontinued Products.'", false};
        case ProductListArrangement::by_creation_date:
            return {"prod_list_dtwise", "{medicines.item_cre} >= Date (" + fmt_formula_date(date) + ")",
                    "'List of Products Added ON / AFTER " + date_typed + ".'", true};
    }
    // Reached only with a value outside the enumerators; the report then has an empty template
    // name.
    return {};
}

}  // namespace tarvo::masters
