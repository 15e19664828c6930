/*
 * Adds, changes, reads and deletes ledger accounts, and decides which detail boxes an account
 * shows. The account's group gives an AccountLayout, which together with the account_boxes table
 * settles both what is shown and what is stored for hidden boxes. Typed amounts pass through one
 * reader, leading_number, first for a width check and then for conversion to Money. Saves check
 * the input first and the database state after it, and report a refusal through the SaveResult.
 * Credit balances are kept as negative numbers, and a change to an opening balance moves the
 * closing balance by the same amount.
 */
#include "ledger_accounts.h"

#include "chart_of_accounts.h"
#include "core/msgbox.h"
#include "manufacturers.h"

#include <QRegularExpression>

namespace tarvo::masters {

// Describes the table to the shared master routines called below, such as value_taken,
// add_master_row and update_row. The code and name columns are given apart and do not appear in
// the list of the other columns.
const MasterTable ledger_acts_table{
    "ledger_acts",
    "code",
    "name",
    KeyKind::highest_plus_one,
    {"type",
     "op_dt",
     "tin",
     "cst",
     "addr1",
     "addr2",
     "city",
     "state",
     "pin",
     "ph",
     "fax",
     "e_mail",
     "licence1",
     "licence2",
     "contact",
     "disc",
     "credit_lmt_days",
     "credit_lmt_amt",
     "opbal",
     "clos_bal",
     "un_opbal",
     "un_clos_bal",
     "stop_billing"},
};

// The bank parents are tested first, so a group under one of them is a bank account even if its
// d_type is sundry_debtors. Elsewhere d_type alone is enough for the party layout, which catches
// debtor groups under another parent. The group's parent is compared here, not its own code.
AccountLayout account_layout(const GroupRow& g)
{
    if (g.parent == group_bank || g.parent == group_bank_occ || g.parent == group_bank_deposit)
        return AccountLayout::bank;
    if (g.parent == group_suppliers || g.parent == group_customers || g.d_type == sundry_debtors)
        return AccountLayout::party;
    return AccountLayout::plain;
}

// Each entry gives the column, a field and label for each of two screens, whether a bank account
// shows the box, and whether it holds an amount. Identify boxes by column, not by control name:
// Text14 is credit_lmt_amt in the first set and credit_lmt_days in the second. Limits can differ
// too, as cst has 20 and 25. The list is built once and stays in place for the whole run, so
// references to its entries remain valid.
const std::vector<AccountBox>& account_boxes()
{
    // Limits are the boxes' own; where a help text names another number it
    // is shown as written and the box's limit governs. Enter visits the boxes
    // in this order: the address column (address, pin, phone, e-mail) down
    // to its end, then the party's column beside it.
    static const std::vector<AccountBox> boxes{
        {"addr1",
         {"Text5", "addr1", 50, "Type address.'CAPSLOCK' need not be used. Max len - 50"},
         "Address ",
         {"Text5", "addr1", 50, "Type address. 'CAPSLOCK'. Max len - 50 ."},
         "Address ",
         true},
        {"addr2",
         {"Text6", "addr2", 50, "Type Taluka.'CAPSLOCK' need not be used. Max len - 50"},
         "Address",
         {"Text6", "addr2", 50, "Type Taluka. ' CAPSLOCK ' Need not be used. Max len - 50 ."},
         "Address",
         true},
        {"pin",
         {"Text9", "pin", 10, "Type PIN code. Max Len - 10 "},
         "Pin",
         {"Text9", "pin", 10, "Type PIN code. Max len - 10 ."},
         "Pin",
         true},
        {"ph",
         {"Text10", "ph", 50, " Type phone no.(s). Max len - 50 "},
         "Phone",
         {"Text10", "ph", 50, " Type phone no. Max len - 50 ."},
         "Phone",
         true},
        {"e_mail",
         {"Text19", "e_mail", 50, "Type e - mail address. Max len - 50 "},
         "e - mail",
         {"Text19", "e_mail", 50, " Type e-mail ID. Max len-50 "},
         "e - mail",
         true},
        {"fax",
         {"Text13", "fax", 50, "Type fax no. Max Len - 50 "},
         "Fax No.",
         {"Text13", "fax", 50, "Type fax no. Max len - 50."},
         "Fax No."},
        {"tin", {"Text2", "tin", 25, QString()}, "T.I.N.", {"Text2", "tin", 25, QString()}, "T.I.N.", true},
        {"cst",
         {"Text3", "cst", 20, "Type Central Sales Tax No. ( C.S.T. NO.) of firm. Max Len - 15"},
         "C.S.T.",
         {"Text3", "cst", 25, "Type 'Central Tax Registration No '. Max len - 25 ."},
         "C.S.T. No."},
        {"licence1",
         {"Text18", "licence1", 20, "Type drug license no 1. Max len - 20 "},
         "DL No. 1",
         {"Text18", "licence1", 20, " Type drug license 1. Max len - 20 ."},
         "DL No. 1"},
        {"licence2",
         {"Text17", "licence2", 20, " Type drug license no 2. Max len - 20 "},
         "DL No. 2",
         {"Text17", "licence2", 20, " Type drug license 2. Max len - 20 ."},
         "DL No. 2"},
        {"contact",
         {"Text16", "contact", 25, "Type name of contact person. Max len- 25 . "},
         "Contact    Person",
         {"Text16", "contact", 25, " Type name of contact person. Max len - 25. "},
         "Contact Person"},
        {"credit_lmt_days",
         {"Text7", "credit_lmt_days", 25, "Type credit limit days for the party."},
         "Cr Lmt Days",
         {"Text14", "credit_lmt_days", 25, "Type 'CREDIT' limit days."},
         "Cr Lmt Days",
         false,
         true},
        {"credit_lmt_amt",
         {"Text14", "credit_lmt_amt", 25, "Type credit limit amount for the party."},
         "Cr Lmt Amt",
         {"Text20", "credit_lmt_amt", 25, "Type amount."},
         "Cr Lmt Amt",
         false,
         true},
        {"disc",
         {"Text15", "disc", 25, "Type defult discount for the party (In %)."},
         "Discount  ( % )",
         {"Text15", "disc", 25, "Type  discount ( In % )."},
         "Discount %",
         false,
         true},
    };
    return boxes;
}

// A party account shows every box, a bank account only the flagged ones and a plain account none.
// So pin appears for a bank and a party, but fax only for a party.
bool box_shown(const AccountBox& b, AccountLayout layout)
{
    return layout == AccountLayout::party || (layout == AccountLayout::bank && b.in_bank_layout);
}

// State and city are not in account_boxes, so they follow this rule and not box_shown.
bool address_shown(AccountLayout layout)
{
    return layout != AccountLayout::plain;
}

// The tin column does double duty: for a bank account it holds the bank account number.
QString tin_label(AccountLayout layout)
{
    return layout == AccountLayout::bank ? "A/c No." : "T. I. N.";
}

QString tin_help(const GroupRow& group, bool modify_screen)
{
    if (group.parent == group_bank)
        return modify_screen ? "Type 'bank account no '. Max Len - 25. "
                             : "Type bank account no. Max len - 25";
    return "Type Taxpayer Identification No. ( TIN ) of firm. Max len - 10.";
}

// ---- Balances ----

namespace {

// The leading number of a typed amount, as the forms read one: blanks
// skipped, a sign, digits and one point; its whole part's digit count.
struct Leading {
    // Sign, whole part without leading zeros, and fraction; empty when no digit was typed.
    QString number;
    int whole_digits = 0;
};

// Reads as far as the text looks like a number and ignores the rest. " -007.50" gives "-7.50" with
// 1 whole digit, ".5" gives "0.5" with 0 whole digits, and "12abc" gives "12". A lone sign gives
// an empty number.
Leading leading_number(const QString& typed)
{
    // Every part is optional, so the pattern matches any text and the groups may simply be empty.
    // A comma ends the number: "1,234" reads as 1.
    static const QRegularExpression re(R"(^\s*([+-]?)(\d*)(?:\.(\d*))?)");
    const auto m = re.match(typed);
    Leading l;
    const QString whole = m.captured(2);
    const QString fraction = m.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return l;
    qsizetype zeros = 0;
    while (zeros < whole.size() && whole[zeros] == '0') ++zeros;
    // Leading zeros take no room in the column, so "000123" counts as 3 digits.
    l.whole_digits = int(whole.size() - zeros);
    // An all-zero whole part keeps its last zero: for "000" zeros is 3, the cut starts at index 2
    // and "0" remains. A point with nothing after it is dropped, so "5." becomes "5".
    l.number = m.captured(1) + (whole.isEmpty() ? QString("0") : whole.mid(qMin(zeros, whole.size() - 1))) +
               (fraction.isEmpty() ? QString() : "." + fraction);
    return l;
}

// Whole digits each number column holds (numeric(15,2) and numeric(10,2)).
int column_whole_digits(const QString& column)
{
    // The digits before the point are the precision less the two decimals: 15 - 2 = 13 and 10 - 2
    // = 8.
    return (column == "disc" || column == "credit_lmt_days") ? 8 : 13;
}

// Only whole digits count, since typed_amount rounds the decimals. "123456789" has 9, too many for
// disc with its 8 but within the 13 of opbal. Text without a number has 0 digits and fits.
bool amount_fits(const QString& typed, const QString& column)
{
    return leading_number(typed).whole_digits <= column_whole_digits(column);
}

}  // namespace

// Text without digits, more than 13 whole digits and anything Money cannot parse all become zero.
// A caller that must tell an overlong amount from zero has to run amounts_refusal first, as both
// saves do.
Money typed_amount(const QString& typed)
{
    const Leading l = leading_number(typed);
    if (l.number.isEmpty() || l.whole_digits > 13)
        return Money{};
    return Money::parse(l.number).value_or(Money{}).round2();
}

// Credit is stored as the negative side: 500 with credit set becomes -500. A typed sign still
// counts, so "-50" with credit set becomes 50.
Money signed_balance(const QString& typed, bool credit)
{
    const Money m = typed_amount(typed);
    return credit ? -m : m;
}

// Drops the sign, because balance_is_credit tells the side. -125.5 and 125.5 give the same text.
QString balance_text(Money signed_amount)
{
    return (signed_amount < Money{} ? -signed_amount : signed_amount).fmt2();
}

// Zero counts as credit. Saving it back on that side stores zero again, so the balance does not
// change.
bool balance_is_credit(Money signed_amount)
{
    return !(signed_amount > Money{});
}

// ---- Lists ----

std::vector<ListEntry> account_entries(Db& db)
{
    std::vector<ListEntry> out;
    // City and code settle the order of accounts with the same name, so they stay in the same
    // sequence from one fill to the next. The code travels with each entry and tells such accounts
    // apart.
    for (Recordset rs = db.open_query("select name, code, city from ledger_acts order by name, city, code");
         !rs.eof(); rs.move_next())
        out.push_back({rs.text("name"), rs.integer("code")});
    return out;
}

QStringList account_state_entries(Db& db)
{
    QStringList out;
    // "-" is what detail_values stores for an account without an address, so it is not offered as
    // a state. Null states drop out as well, because a comparison with null is not true in SQL.
    Recordset rs = db.open_query(
        "select distinct state from ledger_acts where state <> '-' and state <> '' order by state");
    for (; !rs.eof(); rs.move_next()) out << rs.text("state");
    return out;
}

std::optional<SimilarAccounts> similar_accounts(Db& db, const QString& typed)
{
    // Fewer than four characters, blanks at the ends not counted, means no search at all. That
    // differs from a search without matches, which returns an empty list of lines.
    if (typed.trimmed().size() < 4)
        return std::nullopt;
    SimilarAccounts out;
    // The left joins keep accounts whose city or group row does not exist; inner joins would hide
    // them and group_missing could never be set. no_group tests the joined key, so a group with an
    // empty name is not mistaken for a missing one.
    Recordset rs = db.open_query(
        "select a.name, c.name as city_name, g.name as group_name, g.code is null as no_group"
        " from ledger_acts a left join city c on c.code = a.city left join ledger_grps g on g.code = a.type"
        " where upper(a.name) like ? order by a.name, a.code limit ?",
        {like_pattern(typed, Match::contains), similar_names_limit});
    for (; !rs.eof(); rs.move_next()) {
        // The first account without a group ends the reading. The lines gathered before it stay in
        // the result beside the flag.
        if (rs.value("no_group").toBool()) {
            out.group_missing = true;
            break;
        }
        // A city code without a row in city comes back as null and is shown as "-".
        const QString city = rs.value("city_name").isNull() ? QString("-") : rs.text("city_name");
        out.lines.push_back({rs.text("name").toUpper(), city, rs.text("group_name")});
    }
    return out;
}

// ---- Add, change, delete ----

namespace {

Refusal invalid_account_data(const QString& field)
{
    return Refusal{text::invalid_data, text::title_invalid_data, mb_information, field};
}

QString plain_number(const QVariant& v)
{
    // The zeros are dropped first and the point after them: 12.50 becomes 12.5, and 100.00 becomes
    // "100." and then 100. The point stops the loop; without it, the zeros of 100 itself would go
    // too.
    QString t = Money::from_variant(v).fmt2();
    while (t.endsWith('0')) t.chop(1);
    if (t.endsWith('.'))
        t.chop(1);
    return t;
}

// Every typed amount must fit its column; a longer one is refused at its box.
std::optional<Refusal> amounts_refusal(const AccountInput& in)
{
    // The balances are tested first and then the boxes in their declared order, so only the first
    // misfit is reported.
    if (!amount_fits(in.opbal, "opbal"))
        return invalid_account_data("opbal");
    if (!amount_fits(in.un_opbal, "un_opbal"))
        return invalid_account_data("un_opbal");
    for (const AccountBox& b : account_boxes())
        if (b.amount && !amount_fits(in.boxes.value(b.column), b.column))
            return invalid_account_data(b.column);
    return std::nullopt;
}

// The detail columns as the group shows them, on both screens: a box the
// group hides stores "-" and a hidden number 0, whatever was typed before
// the group was chosen, since no screen would show it; the discount is kept
// whatever the group. An add leaves empty boxes and numbers not above 0 to
// the table's defaults; a change stores an emptied box as empty.
QVariantMap detail_values(const AccountInput& in, AccountLayout layout, bool adding)
{
    QVariantMap v;
    for (const AccountBox& b : account_boxes()) {
        const bool shown = box_shown(b, layout) || b.column == "disc";
        const QString t = in.boxes.value(b.column).trimmed();
        if (b.amount) {
            // The discount is never below 0.
            const Money m = shown ? typed_amount(t) : Money{};
            // A typed 30 is stored on both screens. An empty box is left out on an add, while a
            // change stores 0, since leaving it out would keep the old number. On a change, -5 is
            // stored as it is for the credit limits but as 0 for the discount.
            if (m > Money{})
                v.insert(b.column, m.to_variant());
            else if (!adding)
                v.insert(b.column, (b.column == "disc" ? Money{} : m).to_variant());
        } else if (!shown) {
            v.insert(b.column, QString("-"));
        } else if (!adding || !t.isEmpty()) {
            // An add skips an empty text; a change must write it, or the old text would survive
            // being cleared.
            v.insert(b.column, t);
        }
    }
    const QString state = in.state.trimmed();
    if (!address_shown(layout))
        v.insert("state", QString("-"));
    else if (!adding || !state.isEmpty())
        v.insert("state", state);
    // Unlike state, the city is written on every save; 0 stands for no city or for a layout
    // without an address.
    v.insert("city", address_shown(layout) && in.city ? *in.city : 0);
    return v;
}

// The name is trimmed and put in upper case before the comparison. except leaves out the account
// being changed, so it does not clash with its own name; an add has no such row and passes
// nothing.
bool account_name_taken(Db& db, const QString& name, std::optional<long long> except)
{
    return value_taken(db, ledger_acts_table, "name", name.trimmed().toUpper(), except);
}

const QString support_telephone = text::support_telephone;

// The columns whose rows are the account's transactions, in the order they
// are tested, with the title each refusal bears.
struct AccountReference {
    const char* table;
    const char* column;
    // True when the column keeps the code as text, so the key has to be bound as text too.
    bool text_column;
    const char* title;
};
// A new table that refers to ledger accounts needs a row here, or accounts used in it could be
// deleted. The first table with a match supplies the title.
const AccountReference account_references[] = {
    {"daybok", "recact", false, " TARVO : REGRET."}, {"daybok", "payact", false, " TARVO : REGRET."},
    {"bills", "cuscode", true, " TARVO : REGRET."},  {"inventory", "supcode", false, " TARVO : REGRET"},
    {"reg_cust", "code", false, " TARVO : REGRET"},
};

// The default accounts are refused by code alone, then the references are searched, and the
// balances come last. The first reason found is returned, and no value means the account may go.
// The check serves both the screen's early test and the delete itself.
std::optional<Refusal> account_delete_refusal(Db& db, long long code)
{
    // The limit itself is still a default account, and no query is needed to refuse it.
    if (code <= default_account_max)
        return Refusal{ledger_account_text::default_account, ledger_account_text::title_default_account,
                       mb_critical, "account"};
    for (const AccountReference& r : account_references) {
        // `bills.cuscode` keeps the customer's code as text.
        const QVariant key = r.text_column ? QVariant(QString::number(code)) : QVariant(code);
        // Placeholders can bind values but not table or column names, so the names are put into
        // the text from the constant table above. One matching row settles the question, hence the
        // limit.
        if (db.scalar(QString("select 1 from %1 where %2 = ? limit 1").arg(r.table, r.column), {key})
                .isValid())
            return Refusal{ledger_account_text::transactions_exist, r.title, mb_critical, "account"};
    }
    if (account_holds_money(db, code))
        return Refusal{ledger_account_text::transactions_exist, text::title_regret, mb_critical, "account"};
    return std::nullopt;
}

}  // namespace

// Each balance is tested by itself and not as a sum, so an opening 100 and a closing -100 do not
// cancel out. Null counts as 0. A row in outstandings is enough even when all four balances are
// zero. The code is bound twice, once for each half of the union.
bool account_holds_money(Db& db, long long code)
{
    return db
        .scalar(
            "select 1 from ledger_acts where code = ?"
            " and (coalesce(opbal, 0) <> 0 or coalesce(clos_bal, 0) <> 0"
            " or coalesce(un_opbal, 0) <> 0 or coalesce(un_clos_bal, 0) <> 0)"
            " union all select 1 from outstandings where party_act = ? limit 1",
            {code, code})
        .isValid();
}

// Returns no value when the code has no row. Balances come back signed, with credit below zero;
// balance_text and balance_is_credit split them for display.
std::optional<AccountRow> load_account(Db& db, long long code)
{
    Recordset rs = db.open_query("select * from ledger_acts where code = ?", {code});
    if (rs.eof())
        return std::nullopt;
    AccountRow r;
    r.code = rs.integer("code");
    r.name = rs.text("name").trimmed();
    r.type = rs.integer("type");
    r.op_dt = rs.value("op_dt").toDate();
    r.opbal = Money::from_variant(rs.value("opbal"));
    r.un_opbal = Money::from_variant(rs.value("un_opbal"));
    r.clos_bal = Money::from_variant(rs.value("clos_bal"));
    r.un_clos_bal = Money::from_variant(rs.value("un_clos_bal"));
    // Driven by account_boxes, so a box added there is read without a change here, provided its
    // column exists in the table. A null becomes an empty box.
    for (const AccountBox& b : account_boxes()) {
        const QVariant v = rs.value(b.column);
        if (v.isNull())
            r.boxes.insert(b.column, QString());
        else if (b.column == "credit_lmt_amt")
            r.boxes.insert(b.column, Money::from_variant(v).fmt2());
        else if (b.amount)
            r.boxes.insert(b.column, plain_number(v));
        else
            r.boxes.insert(b.column, v.toString().trimmed());
    }
    r.state = rs.text("state").trimmed();
    r.city = rs.integer("city");
    r.stop_billing = rs.integer("stop_billing") != 0;
    return r;
}

// Checks that need no database come first. The others are handed to add_master_row as two
// functions, one that may refuse and one that gives the column values.
SaveResult add_ledger_account(Db& db, const AccountInput& in)
{
    if (!in.type)
        return SaveResult::refuse(
            Refusal{ledger_account_text::no_group, text::title_invalid_data, mb_information, "type"});
    // A name of blanks only would be stored empty.
    if (in.name.trimmed().isEmpty())
        return SaveResult::refuse(invalid_account_data("name"));
    if (auto r = amounts_refusal(in))
        return SaveResult::refuse(*r);

    // Filled by checks and read by values, so checks must run first and pass. Otherwise values
    // would read an empty group.
    std::optional<GroupRow> group;
    auto checks = [&](Db& d) -> std::optional<Refusal> {
        if (account_name_taken(d, in.name, std::nullopt))
            return Refusal{ledger_account_text::exists, text::title_duplicate, mb_information, "name"};
        group = load_group(d, *in.type);
        if (!group)
            return Refusal{ledger_account_text::no_group, text::title_invalid_data, mb_information, "type"};
        return std::nullopt;
    };
    auto values = [&](Db& d) {
        const Money opbal = signed_balance(in.opbal, in.opbal_credit);
        const Money un_opbal = signed_balance(in.un_opbal, in.un_opbal_credit);
        // A new account has no movements yet, so each closing balance starts equal to its opening
        // one: 500 on the credit side stores -500 in both opbal and clos_bal. The opening date
        // comes from super, not from the computer's clock.
        QVariantMap v{
            {"name", in.name.trimmed()},
            {"type", *in.type},
            {"op_dt", d.scalar("select dt1 from super limit 1")},
            {"opbal", opbal.to_variant()},
            {"clos_bal", opbal.to_variant()},
            {"un_opbal", un_opbal.to_variant()},
            {"un_clos_bal", un_opbal.to_variant()},
            {"stop_billing", 0},
        };
        // The layout decides the detail columns. None of them repeats a key set above, so the
        // merge overwrites nothing.
        v.insert(detail_values(in, account_layout(*group), true));
        return v;
    };
    return add_master_row(db, ledger_acts_table, checks, values);
}

// Only a missing choice and overlong amounts are refused before the transaction. Whatever depends
// on the stored row is checked inside it, where a refusal is thrown so that no later step runs.
SaveResult modify_ledger_account(Db& db, std::optional<long long> code, const AccountInput& in)
{
    if (!code)
        return SaveResult::refuse(
            Refusal{text::invalid_selection, text::title_invalid_data, mb_information, "account"});
    if (auto r = amounts_refusal(in))
        return SaveResult::refuse(*r);

    return master_transaction(db, [&](Db& d) -> long long {
        // Comes before the duplicate check, whose answer has to hold until the row is written.
        lock_master_table(d, ledger_acts_table);
        // The old name and group are needed below to tell a real change from an untouched field.
        // The row is held for update, so they cannot change before this transaction ends.
        Recordset old = d.open_query("select name, type from ledger_acts where code = ? for update", {*code});
        if (old.eof())
            throw DbError("02000", "the ledger account is gone");
        // The default accounts keep the name and group the postings know them by.
        const bool is_default = *code <= default_account_max;
        // Folded the same way as the new name, so a difference in case or outer blanks does not
        // count as renaming a customer.
        const QString old_name = old.text("name").trimmed().toUpper();
        const long long old_type = old.integer("type");
        const QString name = is_default ? old_name : in.name.trimmed().toUpper();
        const std::optional<long long> type = is_default ? std::optional<long long>(old_type) : in.type;

        if (account_name_taken(d, name, *code))
            throw RefusedInTransaction{
                Refusal{ledger_account_text::exists_modify, text::title_duplicate, mb_information, "name"}};
        if (name.isEmpty())
            throw RefusedInTransaction{invalid_account_data("account")};
        if (!type)
            throw RefusedInTransaction{invalid_account_data("type")};
        // The customer screen renames and moves the customer and its
        // account together; changed here, the next customer SAVE would
        // put the old name back.
        if (!is_default && d.scalar("select 1 from reg_cust where code = ?", {*code}).isValid()) {
            // Only a change of name or group is refused. With both left as they were, the
            // customer's other details can still be edited here.
            if (name != old_name)
                throw RefusedInTransaction{Refusal{ledger_account_text::customer_account, text::title_regret,
                                                   mb_information, "name"}};
            if (*type != old_type)
                throw RefusedInTransaction{Refusal{ledger_account_text::customer_account, text::title_regret,
                                                   mb_information, "type"}};
        }
        const auto group = load_group(d, *type);
        // A default account may lack its group row, but a type of 0 is refused even for it.
        if (*type == 0 || (!group && !is_default))
            throw RefusedInTransaction{Refusal{ledger_account_text::group_error + support_telephone,
                                               ledger_account_text::title_group_error, mb_critical, "type"}};
        // Without a group the plain layout applies, so the text details are stored as "-" and the
        // credit limits as 0, while the discount is kept.
        const AccountLayout layout = group ? account_layout(*group) : AccountLayout::plain;

        QVariantMap v{{"name", name}, {"type", *type}};
        v.insert(detail_values(in, layout, false));
        // Only a party can be stopped, so moving an account to another kind of group clears the
        // mark.
        v.insert("stop_billing", layout == AccountLayout::party && in.stop_billing ? 1 : 0);
        // Must be written before the customer update below, which copies its values from this row.
        update_row(d, ledger_acts_table, *code, v);
        // A customer's account and the customer are one party: what they
        // share (address, city, pin, phone, e-mail) is changed in both, so
        // the next SAVE on either screen does not put the old back.
        if (!is_default)
            d.run_sql("update reg_cust r set addr1 = a.addr1, addr2 = a.addr2, city = a.city, pin = a.pin, "
                      "phone = a.ph, email = a.e_mail from ledger_acts a where a.code = ? and r.code = a.code",
                      {*code});

        // The closing balances are the account's balance on every screen:
        // they move by what the opening balances move.
        const Money opbal = signed_balance(in.opbal, in.opbal_credit);
        const Money un_opbal = signed_balance(in.un_opbal, in.un_opbal_credit);
        // In an SQL update the right-hand sides all see the old row, so the difference uses the
        // old opening balance although the same statement replaces it. With opening 100 changed to
        // 150 and closing 300, the new closing is 300 + (150 - 100) = 350. Null balances count as
        // 0. Each new amount is bound twice, first for the difference and then for the opening
        // column.
        d.run_sql(
            "update ledger_acts set"
            " clos_bal = coalesce(clos_bal, 0) + (cast(? as numeric) - coalesce(opbal, 0)),"
            " un_clos_bal = coalesce(un_clos_bal, 0) + (cast(? as numeric) - coalesce(un_opbal, 0)),"
            " opbal = cast(? as numeric), un_opbal = cast(? as numeric)"
            " where code = ?",
            {opbal.to_variant(), un_opbal.to_variant(), opbal.to_variant(), un_opbal.to_variant(), *code});
        return *code;
    });
}

// Lets a screen refuse before it asks for confirmation. It changes nothing, and its answer holds
// only for the moment it is given.
std::optional<Refusal> ledger_account_delete_refusal(Db& db, long long code)
{
    return account_delete_refusal(db, code);
}

SaveResult delete_ledger_account(Db& db, long long code)
{
    return master_transaction(db, [&](Db& d) -> long long {
        row_exists(d, ledger_acts_table, code, true);
        // Tested again inside the transaction, because an entry may have been booked to the
        // account since the screen's earlier check. The throw keeps delete_row from being reached.
        if (auto r = account_delete_refusal(d, code))
            throw RefusedInTransaction{*r};
        delete_row(d, ledger_acts_table, code);
        return code;
    });
}

}  // namespace tarvo::masters
