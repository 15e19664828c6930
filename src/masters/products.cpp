/*
 * Fills the choice lists and grids of the product forms and carries out add, change and delete on
 * `medicines`. Both saves first run check_input, which needs no database, and then hand a
 * duplicate test and the column values to the shared master functions. Add and modify share the
 * checks but differ in what they do with empty or zero numbers. A delete is tested against the
 * same reference list twice, once before the question and once inside its transaction.
 */
#include "products.h"

#include "core/msgbox.h"

#include <cmath>

namespace tarvo::masters {

// The list holds the columns that add_product and modify_product write besides the name. The key
// is the highest code plus one, not a server serial.
const MasterTable medicines_table{
    "medicines",
    "mcode",
    "mname",
    KeyKind::highest_plus_one,
    {"man", "packing", "category", "min_stk", "ord_level", "item_cre", "counter_sal", "box", "disc_not_app",
     "rack_id", "med_group", "discontinue"},
};

namespace {

// Turns each row of `sql` into a list entry, in the order the statement gives. `text_col` and
// `key_col` must be among the selected columns.
std::vector<ListEntry> entries(Db& db, const QString& sql, const QString& text_col, const QString& key_col,
                               bool trim_upper = false)
{
    std::vector<ListEntry> out;
    for (Recordset rs = db.open_query(sql); !rs.eof(); rs.move_next()) {
        QString t = rs.text(text_col);
        if (trim_upper)
            t = t.trimmed().toUpper();
        out.push_back({t, rs.integer(key_col)});
    }
    return out;
}

Refusal invalid(const QString& message, const QString& field)
{
    return Refusal{message, text::title_invalid_data, mb_information, field};
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
long long rounded(double v)
{
    return std::llround(v);
}

// What the add and the modify forms' SAVE test before writing, in this
// order: the name, the packing, the manufacturer, the category, the date.
// A choice left empty is told with `unchosen`: the add form says invalid
// data, the modify forms invalid selection.
struct CheckedInput {
    // Test this first: after a refusal `packing` is still 0 and stands for no typed value.
    std::optional<Refusal> refusal;
    int packing = 0;  // a whole number of at least one, when nothing is refused
};

// The first failure ends the checks, so one refusal is told at a time. When none is returned,
// `in.man` and `in.category` hold values and the callers may dereference them. Rack and group are
// not looked at, since both may stay unchosen.
CheckedInput check_input(const ProductInput& in, const QString& unchosen)
{
    if (in.name.trimmed().isEmpty())
        return {invalid(text::invalid_data, "name")};
    const std::optional<int> packing = whole_number_at_least_one(in.packing);
    if (!packing)
        return {invalid(product_text::invalid_packing, "packing")};
    if (!in.man)
        return {invalid(unchosen, "man")};
    // The test is for a choice, not for a number above 0: "UNDEFINED" has the key 0 and passes.
    if (!in.category)
        return {invalid(unchosen, "category")};
    if (!in.item_cre.isValid())
        return {invalid(unchosen, "date")};
    return {std::nullopt, *packing};
}

// The product's identity for the duplicate test: name without regard to
// case and surrounding blanks, the same packing, the same manufacturer.
// `except` is the product being changed.
std::optional<Refusal> duplicate_refusal(Db& db, const QString& name, int packing, long long man,
                                         std::optional<long long> except)
{
    // Only the typed name is trimmed; the column is just put in capitals. That fits because
    // add_product and modify_product both store the name trimmed.
    QString sql = "select 1 from medicines where upper(mname) = ? and packing = ? and man = ?";
    QVariantList p{name.trimmed().toUpper(), packing, man};
    // Without this condition a product saved with its name, packing and manufacturer unchanged
    // would be found as its own duplicate.
    if (except) {
        sql += " and mcode <> ?";
        p << *except;
    }
    // The statement selects a constant, so a valid value means that a row was found, whatever its
    // columns hold.
    if (!db.scalar(sql + " limit 1", p).isValid())
        return std::nullopt;
    return Refusal{product_text::duplicate, text::title_duplicate, mb_information, "name"};
}

// Serves both grids; a statement passed in must yield the columns `mname`, `packing` and
// `shortname` under these names.
std::vector<ProductLine> product_lines(Db& db, const QString& sql, const QVariantList& params)
{
    std::vector<ProductLine> out;
    for (Recordset rs = db.open_query(sql, params); !rs.eof(); rs.move_next())
        out.push_back({rs.text("mname").toUpper(), rs.text("packing"), rs.text("shortname").trimmed()});
    return out;
}

}  // namespace

// ---- Choice lists ----

std::vector<ListEntry> manufacturer_entries(Db& db)
{
    return entries(db, "select man_name, man_code from manufactures order by man_name", "man_name",
                   "man_code");
}

std::vector<ListEntry> manufacturer_entries_by_code(Db& db)
{
    return entries(db, "select man_code, man_name from manufactures order by man_code", "man_name",
                   "man_code", true);
}

std::vector<ListEntry> category_entries(Db& db)
{
    // The fixed entry has key 0 and comes before the sorted ones, so choosing it gives 0 and not
    // nullopt, which check_input would refuse.
    std::vector<ListEntry> out{{product_text::category_undefined, 0}};
    for (ListEntry& e :
         entries(db, "select prod_cat_code, prod_cat_name from prod_cat order by prod_cat_name",
                 "prod_cat_name", "prod_cat_code"))
        out.push_back(std::move(e));
    return out;
}

std::vector<ListEntry> rack_entries(Db& db)
{
    return entries(db, "select name, code from rak order by name", "name", "code");
}

std::vector<ListEntry> group_entries(Db& db)
{
    // Key 0 is also what both saves write when no group is chosen, so "NONE" and no choice end in
    // the same stored value.
    std::vector<ListEntry> out{{product_text::group_none, 0}};
    for (ListEntry& e : entries(db, "select gname, gcode from generic order by gname", "gname", "gcode"))
        out.push_back(std::move(e));
    return out;
}

// A product "Abc" with packing 10 shows as "ABC >> 10". The packing is needed in the text because
// products may share a name and differ only in packing.
std::vector<ListEntry> product_entries(Db& db, bool discontinued)
{
    std::vector<ListEntry> out;
    Recordset rs =
        db.open_query("select mname, mcode, packing from medicines where discontinue = ? order by mname",
                      {discontinued ? 1 : 0});
    for (; !rs.eof(); rs.move_next())
        out.push_back({(rs.text("mname") + " >> " + rs.text("packing")).toUpper(), rs.integer("mcode")});
    return out;
}

// ---- Grids ----

std::optional<std::vector<ProductLine>> similar_products(Db& db, const QString& typed)
{
    // Blanks do not count: "A " has one character and gives nullopt, "AB" runs the query. An empty
    // list, by contrast, means that the search ran and found nothing.
    if (typed.trimmed().size() < 2)
        return std::nullopt;
    return product_lines(db,
                         "select m.mname, m.packing, f.shortname from medicines m"
                         " join manufactures f on f.man_code = m.man"
                         " where upper(m.mname) like ? order by m.mname limit ?",
                         {like_pattern(typed, Match::prefix), similar_names_limit});
}

// The left join keeps a product whose `man` matches no manufacturer and shows it with an empty
// short name. The inner join in similar_products leaves such a product out.
std::vector<ProductLine> products_in_group(Db& db, long long gcode)
{
    return product_lines(db,
                         "select m.mname, m.packing, coalesce(f.shortname, '') as shortname from medicines m"
                         " left join manufactures f on f.man_code = m.man"
                         " where m.med_group = ? order by m.mname",
                         {gcode});
}

// ---- Add, change, delete ----

std::optional<ProductRow> load_product(Db& db, long long mcode)
{
    Recordset rs = db.open_query("select * from medicines where mcode = ?", {mcode});
    if (rs.eof())
        return std::nullopt;
    ProductRow r;
    r.mcode = rs.integer("mcode");
    r.mname = rs.text("mname");
    r.man = rs.integer("man");
    r.packing = int(rs.integer("packing"));
    r.category = rs.integer("category");
    r.rack_id = rs.integer("rack_id");
    r.med_group = rs.integer("med_group");
    r.box = rs.integer("box");
    r.min_stk = rs.integer("min_stk");
    r.ord_level = rs.integer("ord_level");
    r.item_cre = rs.value("item_cre").toDate();
    // The flags are read differently: `counter_sal` and `discontinue` are set only by exactly 1,
    // `disc_not_app` by anything but 0.
    r.counter_sal = rs.integer("counter_sal") == 1;
    // This is the reverse of `discount_applicable` in ProductInput, so a form filled from the row
    // has to negate it.
    r.disc_not_app = rs.integer("disc_not_app") != 0;
    r.discontinue = rs.integer("discontinue") == 1;
    return r;
}

// The checks on the typed values come first, so a refused form never reaches add_master_row. Both
// lambdas refer to `in` and `checked` and must have run before this function returns.
SaveResult add_product(Db& db, const ProductInput& in)
{
    const CheckedInput checked = check_input(in, text::invalid_data);
    if (checked.refusal)
        return SaveResult::refuse(*checked.refusal);

    auto checks = [&](Db& d) {
        return duplicate_refusal(d, in.name, checked.packing, *in.man, std::nullopt);
    };
    auto values = [&](Db&) {
        QVariantMap v{
            {"mname", in.name.trimmed().toUpper()},
            {"man", *in.man},
            {"packing", checked.packing},
            {"category", *in.category},
            {"item_cre", in.item_cre},
            {"counter_sal", in.ban_counter_sale ? 1 : 0},
            {"disc_not_app", in.discount_applicable ? 0 : 1},
            {"med_group", in.group.value_or(0)},
        };
        // Columns left out take the table's defaults.
        if (const double m = typed_value(in.min_stk); m > 0)
            v.insert("min_stk", rounded(m));
        // A level typed as 12 is written as 12; one typed as 0 leaves the column out.
        // modify_product differs here and writes the 0.
        if (const double o = typed_value(in.ord_level); o > 0)
            v.insert("ord_level", rounded(o));
        if (const double b = typed_value(in.box); b > 0)
            v.insert("box", rounded(b));
        // An unchosen rack is left to the table's default, whereas modify_product stores 0 for it.
        if (in.rack)
            v.insert("rack_id", *in.rack);
        // `discontinue` is never put in the map, whatever the input holds, so it too is left to
        // the table's default.
        return v;
    };
    return add_master_row(db, medicines_table, checks, values);
}

// The chosen product is tested before the boxes. Unlike the add, the change names every column in
// its map, so a choice or number cleared on the form replaces the stored one.
SaveResult modify_product(Db& db, std::optional<long long> mcode, const ProductInput& in)
{
    if (!mcode)
        return SaveResult::refuse(invalid(text::invalid_selection, "product"));
    const CheckedInput checked = check_input(in, text::invalid_selection);
    if (checked.refusal)
        return SaveResult::refuse(*checked.refusal);

    QVariantMap v{
        // The modify forms keep the name as typed; it is filled in capitals.
        {"mname", in.name.trimmed()},
        {"man", *in.man},
        {"packing", checked.packing},
        {"category", *in.category},
        {"box", std::max(0LL, rounded(typed_value(in.box)))},
        // Emptied or typed as 0, the minimum stock and order level go back to 0.
        {"min_stk", std::max(0LL, rounded(typed_value(in.min_stk)))},
        {"ord_level", std::max(0LL, rounded(typed_value(in.ord_level)))},
        {"disc_not_app", in.discount_applicable ? 0 : 1},
        {"discontinue", in.discontinue ? 1 : 0},
        {"rack_id", in.rack.value_or(0)},
        {"item_cre", in.item_cre},
        {"med_group", in.group.value_or(0)},
        {"counter_sal", in.ban_counter_sale ? 1 : 0},
    };

    // `mcode` goes in as the exception, so only other products count as duplicates.
    auto checks = [&](Db& d) { return duplicate_refusal(d, in.name, checked.packing, *in.man, mcode); };
    return update_master_row(db, medicines_table, *mcode, checks, v);
}

namespace {
// Shared by the early test and the delete itself, so a table added here counts in both.
const std::vector<Reference> product_references{{"inventory", "mcode"}, {"cust_med", "mcode"}};

Refusal product_in_use()
{
    return Refusal{product_text::referenced, text::title_regret, mb_information, "product"};
}
}  // namespace

// Lets the form refuse before it asks the question. The answer can be out of date by the time the
// user replies, so it does not replace the test in delete_product.
std::optional<Refusal> product_delete_refusal(Db& db, long long mcode)
{
    if (first_reference(db, product_references, mcode))
        return product_in_use();
    return std::nullopt;
}

SaveResult delete_product(Db& db, long long mcode)
{
    return master_transaction(db, [&](Db& d) -> long long {
        row_exists(d, medicines_table, mcode, true);
        // Must stay before delete_row: the throw leaves the lambda with the product not yet
        // deleted. It carries the same refusal as product_delete_refusal, so the user reads one
        // text in either case.
        if (first_reference(d, product_references, mcode))
            throw RefusedInTransaction{product_in_use()};
        delete_row(d, medicines_table, mcode);
        return mcode;
    });
}

}  // namespace tarvo::masters
