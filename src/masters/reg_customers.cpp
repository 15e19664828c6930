/*
 * Keeps a regular customer as records in three tables under one code: its `reg_cust` row, its
 * ledger account and its `cust_med` product rows. A product typed for the list goes through
 * check_product_line, and the finished rows go with the boxes to add_regular_customer or
 * modify_regular_customer. Both refuse an empty name before a transaction is opened, then lock the
 * two master tables, test the name and write everything in one transaction, where a refusal is
 * thrown as RefusedInTransaction. A delete repeats its reference tests inside its own transaction
 * before it removes anything.
 */
#include "reg_customers.h"

#include "core/msgbox.h"
#include "ledger_accounts.h"

#include <cmath>

namespace tarvo::masters {

namespace {

// The key must equal the code of the customer's ledger account, so add_regular_customer works it
// out over both tables and puts it into the row itself.
const MasterTable reg_cust_table{
    "reg_cust",
    "code",
    "name",
    KeyKind::highest_plus_one,
    {"addr1", "addr2", "city", "pin", "phone", "email", "id", "tag"},
};

// Only the columns a customer writes into its account; the others keep
// what the data file or the ledger-account forms give them.
const MasterTable customer_account_table{
    "ledger_acts",
    "code",
    "name",
    KeyKind::highest_plus_one,
    {"type", "op_dt", "addr1", "addr2", "city", "pin", "ph", "e_mail"},
};

// The account's columns filled from the customer's.
const std::pair<const char*, const char*> account_columns[] = {
    {"addr1", "addr1"}, {"addr2", "addr2"}, {"pin", "pin"}, {"ph", "phone"}, {"e_mail", "email"}};

Refusal refusal(const QString& text, const QString& title, int style, const QString& field)
{
    return Refusal{text, title, style, field};
}

// Text of blanks only becomes "-", and " Park Road " becomes "Park Road". A stored "-" is loaded
// as "-" and saved as "-" again, so an untouched box does not change.
QString or_dash(const QString& typed)
{
    const QString t = typed.trimmed();
    return t.isEmpty() ? QString("-") : t;
}

// A day of the month on which the customer needs the product: 1 to 28, so
// that every month has it.
std::optional<int> day_of_month(const QString& typed)
{
    const double d = typed_value(typed);
    // Comparing with the floor turns away fractions: 28 passes, while 0, 28.5 and 29 give nullopt.
    // The cast to int below is exact because of this test.
    if (d < 1 || d > 28 || d != std::floor(d))
        return std::nullopt;
    return int(d);
}

// Builds the `reg_cust` row without its code. With no city chosen, an add leaves `city` out of the
// map, while a modify passes true and writes 0, so that a city stored earlier does not stay.
QVariantMap customer_values(const RegCustInput& in, bool city_zero_when_none)
{
    QVariantMap v{{"name", in.boxes.value("name").trimmed().toUpper()}};
    // The name is skipped because it is already in the map in capitals; or_dash would put the
    // typed letters in its place. Boxes without a column, such as the city and the product, are
    // not texts of this table.
    for (const RegCustBox& b : reg_cust_boxes())
        if (!b.field.column.isEmpty() && b.field.column != "name")
            v.insert(b.field.column, or_dash(in.boxes.value(b.field.column)));
    if (in.city)
        v.insert("city", *in.city);
    else if (city_zero_when_none)
        v.insert("city", 0);
    return v;
}

// `op_dt` is not among them: it is written when the account is made and
// never on a change, since the year-end roll-over carries the accounts
// opened before the new year, and a change in the new year would drop last
// year's balance.
QVariantMap account_values(const RegCustInput& in)
{
    // The group is written on a modify too, so each save puts the account back into group 24.
    QVariantMap v{{"name", in.boxes.value("name").trimmed().toUpper()}, {"type", customer_group}};
    // The identity and the note have no pair in `account_columns` and stay in `reg_cust` alone.
    for (const auto& [account, customer] : account_columns)
        v.insert(account, or_dash(in.boxes.value(customer)));
    // The city as the customer's row gets it: no city chosen is "-" (0).
    v.insert("city", in.city ? *in.city : 0);
    return v;
}

// A customer's name is unique among the customers and among all ledger
// accounts (suppliers, banks, the fixed accounts).
std::optional<Refusal> name_taken(Db& d, const QString& name, std::optional<long long> except)
{
    // A customer's name stands in both tables, so the customers are tested first to give the more
    // exact message; the second test then speaks for accounts that are not customers. Callers pass
    // the name trimmed and in capitals. One `except` serves both tests, since customer and account
    // share their code.
    if (value_taken(d, reg_cust_table, "name", name, except))
        return refusal(reg_cust_text::name_taken_customer, text::title_duplicate, mb_information, "name");
    if (value_taken(d, customer_account_table, "name", name, except))
        return refusal(reg_cust_text::name_taken_account, text::title_duplicate, mb_information, "name");
    return std::nullopt;
}

// Has to run inside the transaction and before name_taken or the highest code is read; otherwise
// another workstation could add the same name or code between the test and the insert. Two saves
// taking these locks in opposite orders could wait for each other.
void lock_customers(Db& d)
{
    // The same order everywhere: accounts, then customers.
    lock_master_table(d, customer_account_table);
    lock_master_table(d, reg_cust_table);
}

// A customer lists a product once (the data file's key): a product another
// workstation listed meanwhile stops the save with a word on it, the
// customer's list to be chosen again.
void insert_product(Db& d, long long customer, const CustProduct& p)
{
    // The test also sees rows written earlier in the same transaction, so a list holding one
    // product twice is refused at its second row, even for a customer just added.
    if (d.scalar("select 1 from cust_med where reg_cust_code = ? and mcode = ?", {customer, p.mcode})
            .isValid())
        throw RefusedInTransaction{refusal(reg_cust_text::already_added + " : " + p.name,
                                           text::title_duplicate, mb_information, "product")};
    // toLongLong and toInt give 0 for text that is not a number, without an error. The rows
    // therefore have to carry the plain digits that check_product_line or load_regular_customer
    // put there.
    d.run_sql("insert into cust_med (reg_cust_code, mcode, qty, day) values (?, ?, ?, ?)",
              {customer, p.mcode, p.qty.trimmed().toLongLong(), p.day.trimmed().toInt()});
}

// Brings the stored products in line with the list, row by row in list order. A stored row marked
// "-" that stands before a new row for the same product is already gone when insert_product looks
// for duplicates. Stored products that are not in the list are left alone, such as those
// load_regular_customer leaves out.
void write_products(Db& d, long long customer, const std::vector<CustProduct>& products)
{
    for (const CustProduct& p : products) {
        if (p.mark == "-") {
            // A new row marked "-" is simply not written.
            if (p.cust_med_code)
                d.run_sql("delete from cust_med where code = ? and reg_cust_code = ?",
                          {*p.cust_med_code, customer});
            continue;
        }
        // The count of updated rows tells whether the stored row still exists. With a count of 0
        // the row falls through to insert_product and is written anew, so the product on the form
        // is not lost.
        if (p.cust_med_code &&
            d.run_sql("update cust_med set reg_cust_code = ?, mcode = ?, qty = ?, day = ? where code = ?",
                      {customer, p.mcode, p.qty.trimmed().toLongLong(), p.day.trimmed().toInt(),
                       *p.cust_med_code}) > 0)
            continue;
        // A new row, or a stored one deleted meanwhile.
        insert_product(d, customer, p);
    }
}

// The code is compared as text: 57 matches "57" and " 57 ", but not "057".
bool named_in_bills(Db& d, long long code)
{
    // `bills.cuscode` is a text holding the number.
    return d.scalar("select 1 from bills where trim(cuscode) = ? limit 1", {QString::number(code)}).isValid();
}

// The account may stand on either side of an entry, so both columns are tested.
bool named_in_day_book(Db& d, long long code)
{
    return d.scalar("select 1 from daybok where recact = ? or payact = ? limit 1", {code, code}).isValid();
}

}  // namespace

// The `column` of each box drives both customer_values and load_regular_customer: a box with a
// column is written to `reg_cust` and read back by that name, so the column must exist there. An
// empty column marks a box that these loops pass over; city and products travel in their own
// fields.
const std::vector<RegCustBox>& reg_cust_boxes()
{
    static const std::vector<RegCustBox> boxes{
        {{"txt_name", "name", 50, "Enter regular customer name. Max len - 50"},
         "Name *",
         "Enter regular customer name.  Max len - 50"},
        {{"txt_adrs1", "addr1", 50, "Enter customer address. Max len - 50"},
         "Address",
         "Enter customer address. Max len - 50"},
        {{"txt_adrs2", "addr2", 50, "Enter customer address. Max len - 50"},
         "Address",
         "Enter customer address. Max len - 50"},
        {{"Combo_city", QString(), 0, "Select customer's city name"}, "City", "Select customer's city name."},
        {{"Txt_pin", "pin", 10, "Enter customer's city pin code. Max Len - 10"},
         "Pin",
         "Enter customer's city pin code"},
        {{"Txt_ph", "phone", 30, "Enter customer phone number. Max Len - 30"},
         "Phone",
         "Enter customer phone number"},
        {{"Txt_email", "email", 30, "Enter customer's e - mail ID. Max Len - 30"},
         "E-mail",
         "Enter customer's e - mail ID"},
        {{"txt_id", "id", 250, "Enter customer's identity if any. Max Len - 250"},
         "Identity",
         "Enter customer's identity if any"},
        {{"txt_tag", "tag", 250, "Enter note if any. Max len - 250"},
         "Note",
         "Enter note if any. Max len - 250"},
        {{"Combo_med", QString(), 0, "Select regular customer's product"},
         "Product",
         "Select customer's medcine."},
        {{"txt_qty", QString(), 15, "Enter product quantity. Max Len - 15"},
         "Quantity",
         "Enter product quantity"},
        {{"Tex2", QString(), 15, "Enter Product Requirement Date ( only day of every month is required )"},
         "Date (Day)",
         "Enter Product Requirement Date ( only day of every month is required )"},
        {{"cmd_add", QString(), 0, "Press 'Enter' / 'Space Bar' to add"},
         "&ADD",
         "Press 'Enter' / 'Space Bar' to add"},
        {{"cmd_save", QString(), 0, "Press 'Enter' / 'Space Bar' to save"},
         "&SAVE",
         "PRESS 'ENTER' / 'SPACE BAR' TO SAVE"},
        {{"Combo_name", QString(), 0, QString()},
         "Select ( &5 ) *",
         "Select regular customer name for modification. Use F4 to Open / Close list."},
    };
    return boxes;
}

// ---- Lists ----

std::vector<ListEntry> customer_selection(Db& db)
{
    std::vector<ListEntry> out;
    for (Recordset rs = db.open_query("select name, code from reg_cust order by name, code"); !rs.eof();
         rs.move_next())
        out.push_back({rs.text("name").trimmed(), rs.integer("code")});
    return out;
}

std::vector<ListEntry> customer_city_entries(Db& db)
{
    std::vector<ListEntry> out;
    for (Recordset rs = db.open_query("select name, code from city order by name, code"); !rs.eof();
         rs.move_next())
        out.push_back({rs.text("name").trimmed(), rs.integer("code")});
    return out;
}

// Discontinued products are left out of the choice only. load_regular_customer does not test
// `discontinue`, so a product discontinued later stays in the lists of the customers who have it.
std::vector<ListEntry> customer_product_entries(Db& db)
{
    std::vector<ListEntry> out;
    for (Recordset rs =
             db.open_query("select mname, mcode from medicines where discontinue = 0 order by mname, mcode");
         !rs.eof(); rs.move_next())
        out.push_back({rs.text("mname"), rs.integer("mcode")});
    return out;
}

std::optional<QStringList> similar_customers(Db& db, const QString& typed, std::optional<long long> except)
{
    // nullopt means nothing was typed, whereas an empty list means that no name matched.
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    QString sql = "select name from reg_cust where upper(name) like ?";
    QVariantList params{like_pattern(typed, Match::contains)};
    if (except) {
        sql += " and code <> ?";
        params << *except;
    }
    // The parameters follow the order of the question marks: the pattern, the code to leave out
    // when there is one, and the limit last.
    params << similar_names_limit;
    QStringList out;
    for (Recordset rs = db.open_query(sql + " order by name limit ?", params); !rs.eof(); rs.move_next())
        out << rs.text("name").toUpper();
    return out;
}

// ---- Product rows ----

ProductLineCheck check_product_line(Db& db, RegCustForm form, const ProductLineInput& in)
{
    // The first failed check returns at once with its field, and `line` then keeps its defaults,
    // so a caller must look at `refusal` before using it. The data file is read only after all
    // typed values have passed.
    ProductLineCheck out;
    const bool add = form == RegCustForm::add;
    // The modify form's messages are plain boxes, but for the day's.
    const QString title = add ? text::title_invalid_data : QString();
    const int style = add ? mb_information : mb_ok;
    if (!add && !in.customer_chosen) {
        out.refusal = refusal(text::invalid_data, {}, mb_ok, "customer");
        return out;
    }
    if (in.name.trimmed().isEmpty()) {
        out.refusal =
            add ? refusal(text::invalid_data, reg_cust_text::title_invalid_data_blank, mb_critical, "name")
                : refusal(text::invalid_data, {}, mb_ok, "name");
        return out;
    }
    if (!in.mcode) {
        out.refusal = refusal(text::invalid_selection, title, style, "product");
        return out;
    }
    // The quantity is kept as a whole number of units.
    const auto qty = whole_number_at_least_one(in.qty);
    if (!qty) {
        out.refusal = refusal(reg_cust_text::invalid_quantity, title, style, "qty");
        return out;
    }
    const auto day = day_of_month(in.day);
    if (!day) {
        out.refusal = refusal(add ? reg_cust_text::invalid_day_add : reg_cust_text::invalid_day_modify,
                              text::title_invalid_data, mb_information, "day");
        return out;
    }
    // The product may have been deleted since the list was filled. It is then refused in the same
    // words as no choice at all.
    const QVariant name = db.scalar("select mname from medicines where mcode = ?", {*in.mcode});
    if (!name.isValid()) {
        out.refusal = refusal(text::invalid_selection, title, style, "product");
        return out;
    }
    out.line.mcode = *in.mcode;
    out.line.name = name.toString().trimmed().toUpper();
    // The texts are rebuilt from the checked numbers, so the conversions at SAVE read plain
    // digits.
    out.line.qty = QString::number(*qty);
    out.line.day = QString::number(*day);
    return out;
}

// Rows marked "-" are found as well, so a caller that gets an index still has to look at the row's
// mark.
int find_product(const std::vector<CustProduct>& lines, long long mcode)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].mcode == mcode)
            return int(i);
    return -1;
}

// ---- Add, change, delete ----

SaveResult add_regular_customer(Db& db, const RegCustInput& in, const std::vector<CustProduct>& products)
{
    const QString name = in.boxes.value("name").trimmed().toUpper();
    if (name.isEmpty())
        return SaveResult::refuse(refusal(text::invalid_data, text::title_invalid_data, mb_critical, "name"));
    return master_transaction(db, [&](Db& d) -> long long {
        // The locks come first because both the name test and the code below depend on no other
        // customer or account being added until the transaction ends.
        lock_customers(d);
        if (auto r = name_taken(d, name, std::nullopt))
            throw RefusedInTransaction{*r};
        // Taken here, under the lock, so two workstations never take the
        // same code; a customer row left above the accounts is stepped over.
        const long long code = d.scalar(
                                    "select greatest((select coalesce(max(code), 0) from ledger_acts), "
                                    "(select coalesce(max(code), 0) from reg_cust)) + 1")
                                   .toLongLong();
        // The same code goes into both maps; it is the only link between the customer and its
        // account. With accounts up to 120 and customers up to 123, both rows get 124; with both
        // tables empty, they get 1.
        QVariantMap customer = customer_values(in, false);
        customer.insert("code", code);
        insert_row(d, reg_cust_table, customer);
        QVariantMap account = account_values(in);
        account.insert("code", code);
        // Opened on the year's first day, as the account screen opens an
        // account: the roll-over carries the accounts opened before the
        // new year, whatever day of it the customer was added.
        account.insert("op_dt", d.scalar("select dt1 from super limit 1"));
        insert_row(d, customer_account_table, account);
        // Nothing is stored yet for a new customer, so a row marked "-" is just passed over and
        // `cust_med_code` is not looked at.
        for (const CustProduct& p : products)
            if (p.mark != "-")
                insert_product(d, code, p);
        return code;
    });
}

std::optional<RegCustRow> load_regular_customer(Db& db, long long code)
{
    Recordset rs = db.open_query("select * from reg_cust where code = ?", {code});
    if (rs.eof())
        return std::nullopt;
    RegCustRow row;
    row.code = rs.integer("code");
    for (const RegCustBox& b : reg_cust_boxes())
        if (!b.field.column.isEmpty())
            row.boxes.insert(b.field.column, rs.text(b.field.column).trimmed());
    // A null city stays "none chosen", but a stored 0 comes back as a city with the value 0, and a
    // modify writes it again unchanged.
    if (!rs.value("city").isNull())
        row.city = rs.integer("city");
    // The inner join is what leaves out products missing from `medicines`. Ordering by the row's
    // own code keeps the list the same from one load to the next.
    Recordset p = db.open_query(
        "select c.code, c.mcode, c.qty, c.day, m.mname from cust_med c join medicines m on m.mcode = c.mcode "
        "where c.reg_cust_code = ? order by c.code",
        {code});
    for (; !p.eof(); p.move_next()) {
        CustProduct line;
        line.mcode = p.integer("mcode");
        line.name = p.text("mname").trimmed().toUpper();
        line.qty = p.text("qty");
        line.day = p.text("day");
        // This code makes write_products update or delete the stored row; without it the row would
        // be taken for a new one and refused as a duplicate.
        line.cust_med_code = p.integer("code");
        row.products.push_back(line);
    }
    return row;
}

SaveResult modify_regular_customer(Db& db, std::optional<long long> code, const RegCustInput& in,
                                   const std::vector<CustProduct>& products)
{
    if (!code)
        return SaveResult::refuse(refusal(text::invalid_data, {}, mb_ok, "customer"));
    const QString name = in.boxes.value("name").trimmed().toUpper();
    if (name.isEmpty())
        return SaveResult::refuse(refusal(text::invalid_data, {}, mb_ok, "name"));
    return master_transaction(db, [&](Db& d) -> long long {
        // The customer's own code is left out of the name test that follows, so saving under an
        // unchanged name is not refused.
        lock_customers(d);
        if (auto r = name_taken(d, name, code))
            throw RefusedInTransaction{*r};
        // No city chosen names the row "-" (0) here, as the form stores it.
        if (update_row(d, reg_cust_table, *code, customer_values(in, true)) == 0)
            throw RefusedInTransaction{
                refusal(reg_cust_text::not_traced, text::title_not_traced, mb_critical, "customer")};
        update_row(d, customer_account_table, *code, account_values(in));
        // Runs last, in the same transaction: a product refused here also undoes the changes to
        // the customer and its account.
        write_products(d, *code, products);
        return *code;
    });
}

// Serves both before the question is asked and again inside the delete's transaction, since a bill
// may be written while the user is deciding. Bills are tested first because they have a message of
// their own; the day book and money on the account share one.
std::optional<Refusal> customer_delete_refusal(Db& db, long long code)
{
    if (named_in_bills(db, code))
        return refusal(reg_cust_text::in_bills, text::title_regret, mb_information, "customer");
    // A balance or an open bill on its account is a reference too.
    if (named_in_day_book(db, code) || account_holds_money(db, code))
        return refusal(reg_cust_text::in_day_book, text::title_regret, mb_information, "customer");
    return std::nullopt;
}

SaveResult delete_regular_customer(Db& db, long long code)
{
    return master_transaction(db, [&](Db& d) -> long long {
        row_exists(d, reg_cust_table, code, true);
        if (auto r = customer_delete_refusal(d, code))
            throw RefusedInTransaction{*r};
        // Account and customer share the code, so one value finds both rows. All references have
        // been tested by now, and a refusal thrown above leaves the three tables as they were.
        d.run_sql("delete from reg_cust where code = ?", {code});
        d.run_sql("delete from ledger_acts where code = ?", {code});
        d.run_sql("delete from cust_med where reg_cust_code = ?", {code});
        return code;
    });
}

const std::vector<ListChoice>& customer_lists()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The apostrophes inside the titles are part of the text.
    static const std::vector<ListChoice> lists{
        {"Opt_alph", "Alphabetical", "reg_cus_list", "'Alphabetical List Of Regular Customer'", false},
        {"Opt_city", "Citywise", "reg_cust_city", "'Alphabetical List Of Regular Customer Grouped By City.'",
         true},
        {"Opt_prod_cus", "Productwise", "reg_cus_prod", "'List Of Regular Customer Grouped By Product.'",
         true},
        {"Opt_med", "With Products", "reg_cust_prod", "'List Of Regular Customers With Their Products.'",
         false},
    };
    return lists;
}

}  // namespace tarvo::masters
