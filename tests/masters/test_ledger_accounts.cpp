/*
 * Follows a ledger account through adding, modifying and deleting, and checks the rules for
 * balances, similar names and the boxes a group shows. Most tests fill an AccountInput, pass it to
 * the masters' functions and read the row back by SQL, so what is stored is checked apart from the
 * loader. Balances carry their side in the sign, debit positive and credit negative. Codes up to
 * 100 belong to the default accounts, and the delivered chart ends at 101, so accounts made by a
 * test start at 102. Refusals are compared word for word, with the title and the field they name.
 */
#include "masters_fixture.h"

#include "masters/chart_of_accounts.h"
#include "masters/ledger_accounts.h"

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

namespace {

// Inputs are built either from scratch with account() or from a stored row with as_loaded(), which
// stands in for opening the modify screen.
class LedgerAccounts : public MastersTest {
protected:
    // Fills in what an add needs and leaves details, state and city unset; a test adds those it is
    // about.
    static AccountInput account(const QString& name, long long type, const QString& opbal = "0",
                                bool credit = true)
    {
        AccountInput in;
        in.name = name;
        in.type = type;
        in.opbal = opbal;
        in.opbal_credit = credit;
        in.un_opbal = "0.00";
        return in;
    }
    long long add(const AccountInput& in)
    {
        const SaveResult r = add_ledger_account(db(), in);
        EXPECT_TRUE(r.ok()) << in.name.toStdString() << ": " << r.refusal.text.toStdString()
                            << r.tx.message.toStdString();
        return r.key;
    }
    // The modify screen's input for the account as it stands.
    AccountInput as_loaded(long long code)
    {
        const auto row = load_account(db(), code);
        EXPECT_TRUE(row.has_value());
        AccountInput in;
        in.name = row->name;
        in.type = row->type;
        // A stored balance is split into an unsigned text and a side, as the screen shows it: -500
        // becomes "500.00" with credit set. Saving turns the pair back into the signed amount.
        in.opbal = balance_text(row->opbal);
        in.opbal_credit = balance_is_credit(row->opbal);
        in.un_opbal = balance_text(row->un_opbal);
        in.un_opbal_credit = balance_is_credit(row->un_opbal);
        in.boxes = row->boxes;
        in.state = row->state;
        in.city = row->city;
        in.stop_billing = row->stop_billing;
        return in;
    }
    // Goes through Money so that amounts are compared in one form with two decimals, however the
    // database returns them.
    Money money(const QString& sql, const QVariantList& params = {})
    {
        return Money::from_variant(column(sql, params));
    }
    long long add_city(const QString& name)
    {
        // The "returning" clause makes the insert give back the new city's code as its scalar
        // result.
        return column("insert into city (name) values (?) returning code", {name}).toLongLong();
    }
};

}  // namespace

TEST_F(LedgerAccounts, TypedBalancesAreSignedDebitPositive)
{
    // Each row is followed there and back: typed text and side to the stored amount, then the
    // amount to the text and side shown.
    struct Case {
        const char* typed;
        bool credit;
        const char* stored;
        const char* shown;
        bool shown_credit;
    } cases[] = {
        {"500", true, "-500.00", "500.00", true}, {"500", false, "500.00", "500.00", false},
        {"0", false, "0.00", "0.00", true},       {"", true, "0.00", "0.00", true},
        {"12.5", false, "12.50", "12.50", false}, {"0.005", true, "-0.01", "0.01", true},
        {"007.25", true, "-7.25", "7.25", true},  {".75", false, "0.75", "0.75", false},
        {"abc", true, "0.00", "0.00", true},
    };
    // Zero has no sign to keep the side in, so "0" typed as debit comes back as credit. "0.005"
    // credit rounds up to 0.01 before the sign is seen, giving -0.01, and a text that is no number
    // counts as zero.
    for (const Case& c : cases) {
        const Money m = signed_balance(c.typed, c.credit);
        EXPECT_EQ(m.fmt2(), c.stored) << c.typed;
        EXPECT_EQ(balance_text(m), c.shown) << c.typed;
        EXPECT_EQ(balance_is_credit(m), c.shown_credit) << c.typed;
    }
}

// An account made with 500 CR opens and closes at -500 as on the first day
// of the year; a later opening of 300 DR moves the closing balance, which
// the day book has moved meanwhile, by the same 800.
TEST_F(LedgerAccounts, OpeningBalanceChangeMovesTheClosingBalance)
{
    // The accounted balance is on the credit side and the unaccounted one on the debit side, so a
    // mix-up of the two pairs would show.
    AccountInput in = account("Abc Traders", group_suppliers, "500", true);
    in.un_opbal = "40";
    in.un_opbal_credit = false;
    const long long code = add(in);
    EXPECT_EQ(code, 102);  // the delivered chart ends at 101
    EXPECT_EQ(money("select opbal from ledger_acts where code = ?", {code}).fmt2(), "-500.00");
    EXPECT_EQ(money("select clos_bal from ledger_acts where code = ?", {code}).fmt2(), "-500.00");
    EXPECT_EQ(money("select un_clos_bal from ledger_acts where code = ?", {code}).fmt2(), "40.00");
    // The opening date is the first day of the financial year held in the state, not the day the
    // account was made.
    EXPECT_EQ(column("select op_dt from ledger_acts where code = ?", {code}).toDate(), state.fin_yr_start);
    ASSERT_TRUE(state.fin_yr_start.isValid());

    // Stands in for postings made during the year: the closing balance goes from -500 to -650 and
    // the unaccounted one from 40 to 50.
    db().run_sql(
        "update ledger_acts set clos_bal = clos_bal - 150, un_clos_bal = un_clos_bal + 10 "
        "where code = ?",
        {code});
    AccountInput changed = as_loaded(code);
    EXPECT_EQ(changed.opbal, "500.00");
    EXPECT_TRUE(changed.opbal_credit);
    changed.opbal = "300";
    changed.opbal_credit = false;
    changed.un_opbal = "15";
    changed.un_opbal_credit = true;
    const SaveResult r = modify_ledger_account(db(), code, changed);
    ASSERT_TRUE(r.ok()) << r.refusal.text.toStdString() << r.tx.message.toStdString();
    EXPECT_EQ(money("select opbal from ledger_acts where code = ?", {code}).fmt2(), "300.00");
    // The opening moved from -500 to 300, a change of +800, and -650 + 800 = 150. Setting the
    // closing balance to the new opening instead would lose the postings.
    EXPECT_EQ(money("select clos_bal from ledger_acts where code = ?", {code}).fmt2(), "150.00");
    EXPECT_EQ(money("select un_opbal from ledger_acts where code = ?", {code}).fmt2(), "-15.00");
    // The unaccounted pair moves by its own change: from 40 to -15 is -55, and 50 - 55 = -5.
    EXPECT_EQ(money("select un_clos_bal from ledger_acts where code = ?", {code}).fmt2(), "-5.00");

    // Saved unchanged, nothing moves.
    ASSERT_TRUE(modify_ledger_account(db(), code, as_loaded(code)).ok());
    // The change between equal openings is zero, so a save for some other detail leaves the
    // closing balance alone.
    EXPECT_EQ(money("select clos_bal from ledger_acts where code = ?", {code}).fmt2(), "150.00");
    // The name was added as "Abc Traders"; after a modify it stands in capitals.
    EXPECT_EQ(column("select name from ledger_acts where code = ?", {code}).toString(), "ABC TRADERS");
}

// What the add screen stores: details as typed (empty ones left "-"), only
// where the group shows them, numbers only above 0.
TEST_F(LedgerAccounts, AddStoresDetailsAsTheGroupShowsThem)
{
    const long long town = add_city("THRISSUR");
    AccountInput party = account("  Abc Traders ", group_suppliers);
    // The boxes are keyed by column name. The blanks around the tin are there to be trimmed, and
    // the empty fax is there to become a dash.
    party.boxes = {{"tin", " 32070 "},           {"addr1", "Main Road"}, {"credit_lmt_days", "30"},
                   {"credit_lmt_amt", "5000.5"}, {"disc", "2.5"},        {"fax", ""}};
    party.state = "Kerala";
    party.city = town;
    const long long p = add(party);
    // The whole row is read once; at(0) expects that the account was really stored.
    auto row = db().rows("select * from ledger_acts where code = ?", {p}).at(0);
    EXPECT_EQ(row["name"].toString(), "Abc Traders");
    EXPECT_EQ(row["tin"].toString(), "32070");
    EXPECT_EQ(row["addr1"].toString(), "Main Road");
    EXPECT_EQ(row["fax"].toString(), "-");
    EXPECT_EQ(row["city"].toLongLong(), town);
    EXPECT_EQ(row["state"].toString(), "Kerala");
    EXPECT_EQ(Money::from_variant(row["credit_lmt_days"]).fmt2(), "30.00");
    EXPECT_EQ(Money::from_variant(row["credit_lmt_amt"]).fmt2(), "5000.50");
    EXPECT_EQ(Money::from_variant(row["disc"]).fmt2(), "2.50");
    // New accounts start with billing allowed, as nothing in the input asks for a stop.
    EXPECT_EQ(row["stop_billing"].toInt(), 0);
    EXPECT_EQ(row["type"].toLongLong(), group_suppliers);

    // Indirect expenses show no details: what was typed or chosen before
    // the group was chosen is stored as the modify screen stores a hidden
    // box, "-" or 0, never where no screen shows it.
    AccountInput plain = account("Water Charges", 34);
    plain.boxes = {
        {"addr1", "Typed Earlier"}, {"tin", "32070"}, {"licence1", "DL-1"}, {"credit_lmt_days", "30"}};
    // State and city are chosen outside the boxes, so they need their own check that a hidden
    // choice is not stored.
    plain.state = "Kerala";
    plain.city = town;
    const long long w = add(plain);
    row = db().rows("select * from ledger_acts where code = ?", {w}).at(0);
    EXPECT_EQ(row["city"].toLongLong(), 0);
    for (const char* hidden : {"addr1", "tin", "licence1", "state"})
        EXPECT_EQ(row[hidden].toString(), "-") << hidden;
    // A hidden number is stored as 0, since the dash is for text columns.
    EXPECT_TRUE(Money::from_variant(row["credit_lmt_days"]).is_zero());

    // A bank keeps its city.
    AccountInput bank = account("State Bank", group_bank);
    bank.city = town;
    // For a bank the tin box holds the account number, so a text longer than a tax number has to
    // be accepted.
    bank.boxes = {{"tin", "1234567890123"}};
    const long long b = add(bank);
    EXPECT_EQ(column("select city from ledger_acts where code = ?", {b}).toLongLong(), town);
}

TEST_F(LedgerAccounts, AddRefusals)
{
    // Gives the duplicate case below something to collide with.
    add(account("Abc Traders", group_suppliers));
    AccountInput no_group = account("Xyz", group_suppliers);
    // No group chosen at all, as against a chosen group that does not exist, which is the next
    // case; both get the same refusal.
    no_group.type.reset();
    AccountInput gone_group = account("Xyz", 999);
    // Balance and discount are tried with more digits than are accepted, so that the check refuses
    // them by field before the database sees them.
    AccountInput long_balance = account("Xyz", group_suppliers, "99999999999999");
    AccountInput long_discount = account("Xyz", group_suppliers);
    long_discount.boxes = {{"disc", "123456789"}};
    // Besides the text, each case names the field at fault. The duplicate is typed in other
    // capitals, with a blank at the end and under another group, so none of these makes a name
    // new.
    struct Case {
        AccountInput in;
        const char* text;
        const char* title;
        const char* field;
    } cases[] = {
        {no_group, "INVALID DATA.", "TARVO : INVALID DATA", "type"},
        {gone_group, "INVALID DATA.", "TARVO : INVALID DATA", "type"},
        {account("   ", group_suppliers), "INVALID DATA", "TARVO : INVALID DATA", "name"},
        {account("ABC traders ", 34), "THIS ACCOUNT EXISTS.", "TARVO : DUPLICATE DATA", "name"},
        {long_balance, "INVALID DATA", "TARVO : INVALID DATA", "opbal"},
        {long_discount, "INVALID DATA", "TARVO : INVALID DATA", "disc"},
    };
    for (const Case& c : cases) {
        const SaveResult r = add_ledger_account(db(), c.in);
        // Refused and failed are different results: refused means a check said no, failed means
        // the database did.
        ASSERT_EQ(r.kind, SaveResult::refused) << c.text << " " << c.field;
        EXPECT_EQ(r.refusal.text, c.text);
        EXPECT_EQ(r.refusal.title, c.title);
        EXPECT_EQ(r.refusal.field, c.field);
    }
    // The one account is the one made at the start; no refused input left a row behind.
    EXPECT_EQ(column("select count(*) from ledger_acts where code > 101").toInt(), 1);
}

TEST_F(LedgerAccounts, InsertRetriesAreBounded)
{
    // Raises the same error as two stations taking the same code at once, but on every insert, so
    // that no retry can succeed.
    db().run_sql(
        "create function collide() returns trigger language plpgsql as $$ begin "
        "raise unique_violation using message = 'key taken'; end $$");
    db().run_sql(
        "create trigger collide before insert on ledger_acts for each row execute function collide()");
    const SaveResult r = add_ledger_account(db(), account("Abc Traders", group_suppliers));
    EXPECT_EQ(r.kind, SaveResult::failed);
    // The first try is followed by as many retries as the limit allows, hence the limit plus one.
    // Without a bound this test would never end.
    EXPECT_EQ(r.tx.tries, retry_limit_master_save + 1);
    // A save that gives up must leave no partial row.
    EXPECT_EQ(column("select count(*) from ledger_acts where code > 101").toInt(), 0);
}

// The default accounts keep the name and group the postings know them by;
// their other details change like any account's.
TEST_F(LedgerAccounts, DefaultAccountKeepsNameAndGroup)
{
    // Put in mixed case first, so that the name found later shows whether it came from the stored
    // row or from the input.
    db().run_sql("update ledger_acts set name = 'Cash' where code = 1");
    AccountInput in = as_loaded(act_cash);
    // Name, group and balance are all changed in one save, to show that the first two are kept
    // without a refusal while the third goes through.
    in.name = "PETTY CASH";
    in.type = group_bank;
    in.opbal = "1200";
    in.opbal_credit = false;
    const SaveResult r = modify_ledger_account(db(), act_cash, in);
    ASSERT_TRUE(r.ok()) << r.refusal.text.toStdString() << r.tx.message.toStdString();
    // The stored "Cash" in capitals, not the "PETTY CASH" of the input.
    EXPECT_EQ(column("select name from ledger_acts where code = 1").toString(), "CASH");
    EXPECT_EQ(column("select type from ledger_acts where code = 1").toLongLong(), group_cash);
    EXPECT_EQ(money("select opbal from ledger_acts where code = 1").fmt2(), "1200.00");
}

// A party moved to a group without details loses them: texts "-", city,
// credit limits and the stop 0; the discount stays as typed.
TEST_F(LedgerAccounts, ModifyClearsWhatTheNewGroupHides)
{
    const long long town = add_city("KOCHI");
    AccountInput party = account("Abc Traders", group_suppliers);
    party.boxes = {{"tin", "32070"},           {"addr1", "Main Road"}, {"credit_lmt_days", "30"},
                   {"credit_lmt_amt", "5000"}, {"disc", "2"},          {"contact", "Ravi"}};
    party.city = town;
    party.state = "Kerala";
    const long long code = add(party);
    // The input is loaded from the stored row, so details not touched by the test go back as they
    // were.
    AccountInput in = as_loaded(code);
    in.stop_billing = true;
    ASSERT_TRUE(modify_ledger_account(db(), code, in).ok());
    EXPECT_EQ(column("select stop_billing from ledger_acts where code = ?", {code}).toInt(), 1);
    // On a modify an emptied box is stored empty, whereas adding stores a dash for it.
    in.boxes["pin"] = "";  // an emptied box
    ASSERT_TRUE(modify_ledger_account(db(), code, in).ok());
    EXPECT_EQ(column("select pin from ledger_acts where code = ?", {code}).toString(), "");

    in = as_loaded(code);
    // The three numbers load in different forms: days and discount without decimals here, the
    // credit amount with two.
    EXPECT_EQ(in.boxes.value("credit_lmt_days"), "30");
    EXPECT_EQ(in.boxes.value("credit_lmt_amt"), "5000.00");
    EXPECT_EQ(in.boxes.value("disc"), "2");
    // Group 34 shows no details. The input still carries the old ones, so it is the save that has
    // to clear them.
    in.type = 34;
    ASSERT_TRUE(modify_ledger_account(db(), code, in).ok());
    const auto row = db().rows("select * from ledger_acts where code = ?", {code}).at(0);
    for (const char* c : {"tin", "cst", "addr1", "addr2", "state", "pin", "ph", "fax", "licence1", "licence2",
                          "contact", "e_mail"})
        EXPECT_EQ(row[c].toString(), "-") << c;
    EXPECT_EQ(row["city"].toLongLong(), 0);
    EXPECT_TRUE(Money::from_variant(row["credit_lmt_days"]).is_zero());
    EXPECT_TRUE(Money::from_variant(row["credit_lmt_amt"]).is_zero());
    // The discount is the one detail here that survives the move, because it does not depend on
    // the group.
    EXPECT_EQ(Money::from_variant(row["disc"]).fmt2(), "2.00");
    EXPECT_EQ(row["stop_billing"].toInt(), 0);

    // A bank keeps its address and city but not the party's other details.
    in = as_loaded(code);
    in.type = group_bank;
    in.boxes["addr1"] = "Bank Road";
    // A bank does not show this box, so the typed text must be replaced by a dash, while the
    // address typed next to it is kept.
    in.boxes["cst"] = "CST1";
    // The move before this one set the city to 0, so it has to be chosen again.
    in.city = town;
    ASSERT_TRUE(modify_ledger_account(db(), code, in).ok());
    EXPECT_EQ(column("select addr1 from ledger_acts where code = ?", {code}).toString(), "Bank Road");
    EXPECT_EQ(column("select cst from ledger_acts where code = ?", {code}).toString(), "-");
    EXPECT_EQ(column("select city from ledger_acts where code = ?", {code}).toLongLong(), town);
}

TEST_F(LedgerAccounts, ModifyRefusals)
{
    const long long abc = add(account("Abc Traders", group_suppliers));
    const long long xyz = add(account("Xyz Agencies", group_suppliers));
    AccountInput renamed = as_loaded(xyz);
    // The other account's name in small letters; the comparison must not depend on case.
    renamed.name = "abc traders";
    AccountInput emptied = as_loaded(xyz);
    emptied.name = "  ";
    AccountInput no_group = as_loaded(xyz);
    // A missing group and group 0 are told apart: the first is plain invalid data, the second a
    // group that cannot be traced.
    no_group.type.reset();
    AccountInput group_zero = as_loaded(xyz);
    group_zero.type = 0;
    struct Case {
        // Empty stands for a screen on which no account has been selected, which is refused before
        // the input matters.
        std::optional<long long> code;
        AccountInput in;
        const char* text;
        const char* title;
        const char* field;
    } cases[] = {
        {std::nullopt, as_loaded(xyz), "INVALID SELECTION", "TARVO : INVALID DATA", "account"},
        {xyz, renamed, "THIS LEDGER A/C ALREADY EXISTS.", "TARVO : DUPLICATE DATA", "name"},
        {xyz, emptied, "INVALID DATA", "TARVO : INVALID DATA", "account"},
        {xyz, no_group, "INVALID DATA", "TARVO : INVALID DATA", "type"},
        {xyz, group_zero,
         "ERROR IN SELECTING GROUP TYPE. RETRY IF PROBLEM PERSISTS CONTACT KALMIR ON YOUR DEALER",
         " TARVO : DATA NOT TRACED.", "type"},
    };
    for (const Case& c : cases) {
        const SaveResult r = modify_ledger_account(db(), c.code, c.in);
        ASSERT_EQ(r.kind, SaveResult::refused) << c.text;
        EXPECT_EQ(r.refusal.text, c.text);
        EXPECT_EQ(r.refusal.title, c.title);
        EXPECT_EQ(r.refusal.field, c.field);
    }
    // Still in mixed case, so none of the refused saves wrote the row.
    EXPECT_EQ(column("select name from ledger_acts where code = ?", {xyz}).toString(), "Xyz Agencies");
    // Its own name in capitals is no duplicate.
    ASSERT_TRUE(modify_ledger_account(db(), abc, as_loaded(abc)).ok());
    EXPECT_EQ(column("select name from ledger_acts where code = ?", {abc}).toString(), "ABC TRADERS");
}

TEST_F(LedgerAccounts, DeleteProtectsDefaultsAndAccountsWithTransactions)
{
    const QString transactions =
        "TRANSACTIONS BELONGING TO THIS PARTY EXIST IN RECORDS. THIS A/C CANNOT BE DELETED.";
    // Each statement puts one row into one table that can refer to an account. The titles differ
    // by a full stop from table to table and are compared exactly.
    struct Case {
        const char* statement;  // a row naming the account `?`
        const char* title;
    } cases[] = {
        {"insert into daybok (recact, payact, amount) values (?, 1, 10)", " TARVO : REGRET."},
        {"insert into daybok (recact, payact, amount) values (1, ?, 10)", " TARVO : REGRET."},
        {"insert into bills (code, cuscode, op) values (1, cast(? as text), 3)", " TARVO : REGRET."},
        {"insert into inventory (code, supcode, op, mcode) values (1, ?, 3, 0)", " TARVO : REGRET"},
        {"insert into reg_cust (code, name) values (?, 'A CUSTOMER')", " TARVO : REGRET"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A fresh account for each statement, so a refusal can come only from the table just
        // filled. The running number keeps the names apart, as a repeated name would be refused.
        const long long code = add(account(QString("Party %1").arg(++n), group_suppliers));
        db().run_sql(c.statement, {code});
        const auto refusal = ledger_account_delete_refusal(db(), code);
        ASSERT_TRUE(refusal.has_value()) << c.statement;
        EXPECT_EQ(refusal->text, transactions);
        EXPECT_EQ(refusal->title, c.title) << c.statement;
        EXPECT_EQ(refusal->style, mb_critical);
        // Deleting makes the check itself, so a caller that does not ask first is still refused.
        EXPECT_EQ(delete_ledger_account(db(), code).kind, SaveResult::refused);
        EXPECT_TRUE(load_account(db(), code).has_value());
    }
    // The first and last codes of the protected range and one in between; the refusal comes from
    // the code, before any dealings are looked for.
    for (long long code : {1LL, 24LL, 100LL}) {
        const auto refusal = ledger_account_delete_refusal(db(), code);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->text, "DEFAULT ACCOUNT. DELETION NOT PERMITTED.");
        EXPECT_EQ(refusal->title, "TARVO : REGRET REQUESTED OPERATION.");
    }
    // 101 is the user's like any code above 100.
    for (long long code : {101LL, add(account("No Dealings", group_suppliers))}) {
        // Neither account has a balance or a row in the tables above, so nothing holds it back.
        EXPECT_FALSE(ledger_account_delete_refusal(db(), code).has_value()) << code;
        EXPECT_TRUE(delete_ledger_account(db(), code).ok());
        EXPECT_FALSE(load_account(db(), code).has_value());
    }
}

// A party with money on it stays: a supplier's opening balance or a bill
// carried into the year would vanish with it, and the opening balances
// would no longer agree.
TEST_F(LedgerAccounts, DeleteIsRefusedWhileMoneyStandsOnTheAccount)
{
    // An opening balance of 3000 credit sets the closing balance to -3000 as well, so two columns
    // already hold the account besides the bill.
    const long long code = add(account("Abc Traders", group_suppliers, "3000", true));
    ASSERT_EQ(code, 102);
    db().run_sql("insert into outstandings (party_act, bill_no, ori_cr_amt) values (?, 'B1', 3000)", {code});
    // The cases run in order on one account, and each removes or moves one reason for the refusal.
    // After the third the opening balance is 0 but the closing one still -3000; the fourth clears
    // that and leaves -5 unaccounted; the fifth leaves 7 in the unaccounted closing balance; the
    // sixth leaves nothing.
    struct Case {
        const char* release;  // what is left of the money after it
        bool refused;
    } cases[] = {
        {"select 1", true},                                         // both
        {"delete from outstandings", true},                         // the opening and closing balances
        {"update ledger_acts set opbal = 0 where code = ?", true},  // the closing balance
        {"update ledger_acts set clos_bal = 0, un_opbal = -5 where code = ?", true},  // the unaccounted one
        {"update ledger_acts set un_opbal = 0, un_clos_bal = 7 where code = ?", true},
        {"update ledger_acts set un_clos_bal = 0 where code = ?", false},  // nothing
    };
    for (const Case& c : cases) {
        const QString release(c.release);
        // Some statements name the account and some do not, and the number of values must match
        // the placeholders.
        if (release.contains('?'))
            db().run_sql(release, {code});
        else
            db().run_sql(release);
        const auto refusal = ledger_account_delete_refusal(db(), code);
        // Fatal, because the checks below read the refusal.
        ASSERT_EQ(refusal.has_value(), c.refused) << c.release;
        // Once nothing stands on the account there is no refusal to look at, and the account is
        // deleted after the loop.
        if (!c.refused)
            break;
        EXPECT_EQ(refusal->text,
                  "TRANSACTIONS BELONGING TO THIS PARTY EXIST IN RECORDS. THIS A/C CANNOT BE DELETED.");
        EXPECT_EQ(refusal->title, "TARVO : REGRET");
        EXPECT_EQ(refusal->style, mb_critical);
        EXPECT_EQ(delete_ledger_account(db(), code).kind, SaveResult::refused) << c.release;
        EXPECT_TRUE(load_account(db(), code).has_value());
    }
    EXPECT_TRUE(delete_ledger_account(db(), code).ok());
    EXPECT_FALSE(load_account(db(), code).has_value());
}

TEST_F(LedgerAccounts, SimilarNamesFromTheFourthCharacter)
{
    const long long town = add_city("KOCHI");
    AccountInput in = account("Abc Traders", group_suppliers);
    in.city = town;
    add(in);
    add(account("Abcd Pharma", 34));
    // Three characters after trimming start no search. That is an empty result, not an empty list,
    // so a caller can tell "too short" from "none found".
    EXPECT_FALSE(similar_accounts(db(), "abc").has_value());
    EXPECT_FALSE(similar_accounts(db(), "  abc  ").has_value());
    // Five characters with the blank inside; it finds Abc Traders and leaves out Abcd Pharma,
    // which shares just the first three.
    auto found = similar_accounts(db(), "abc t");
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->lines.size(), 1u);
    EXPECT_EQ(found->lines[0].name, "ABC TRADERS");
    EXPECT_EQ(found->lines[0].city, "KOCHI");
    EXPECT_EQ(found->lines[0].group, "Sundry Creditors");
    found = similar_accounts(db(), "xyzw");
    // A search that was made but matched nothing gives a list without lines.
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->lines.empty());
    found = similar_accounts(db(), "bcd p");  // anywhere in the name
    ASSERT_EQ(found->lines.size(), 1u);
    EXPECT_EQ(found->lines[0].name, "ABCD PHARMA");
    EXPECT_EQ(found->lines[0].city, "-");  // city 0 is the row "-"

    // An account whose group is gone stops the list there.
    db().run_sql("insert into ledger_acts (code, name, type) values (500, 'ABCD LOST', 999)");
    found = similar_accounts(db(), "abcd");
    EXPECT_TRUE(found->group_missing);
    // Abcd Pharma matches too but is not listed, so the list ended at the lost group before
    // reaching it.
    EXPECT_TRUE(found->lines.empty());
    EXPECT_FALSE(similar_accounts(db(), "50%_").value().group_missing);
}

TEST_F(LedgerAccounts, LoadShowsNullColumnsAsEmptyBoxes)
{
    // Put in by SQL to get nulls, blanks around a text and a code of its own choosing, which the
    // add function would not store like this.
    db().run_sql(
        "insert into ledger_acts (code, name, type, opbal, tin, addr1, credit_lmt_amt, state) "
        "values (300, 'OLD PARTY', 23, -300, null, ' Old Road ', null, null)");
    const auto row = load_account(db(), 300);
    ASSERT_TRUE(row.has_value());
    // A null text, a null number and a null state all load as an empty string, never as a dash or
    // 0.
    EXPECT_EQ(row->boxes.value("tin"), "");
    EXPECT_EQ(row->boxes.value("addr1"), "Old Road");
    EXPECT_EQ(row->boxes.value("credit_lmt_amt"), "");
    EXPECT_EQ(row->state, "");
    EXPECT_EQ(balance_text(row->opbal), "300.00");
    EXPECT_TRUE(balance_is_credit(row->opbal));
    const auto entries = account_entries(db());
    // The entries are keyed by account code; an account with null columns must still be offered
    // for selection.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const ListEntry& e) { return e.key == 300; }));
}

TEST_F(LedgerAccounts, LayoutFollowsTheGroup)
{
    // value() throws if the group is not found, which fails the test instead of comparing a
    // made-up layout.
    const auto layout_of = [&](long long group) { return account_layout(load_group(db(), group).value()); };
    // A user's own group under the debtors, to show that an account in it gets the same boxes as
    // one in the delivered customers' group.
    db().run_sql(
        "insert into ledger_grps (code, name, d_type, p_type, parent) "
        "values (101, 'Hospital Debtors', 'Sundry Debtors', 'Asset', 6)");
    // Layout and help are separate questions: the three bank groups share the bank layout, but
    // only `group_bank` gets the help for an account number.
    struct Case {
        long long group;
        AccountLayout layout;
        const char* tin_help;
    } cases[] = {
        {group_suppliers, AccountLayout::party,
         "Type Taxpayer Identification No. ( TIN ) of firm. Max len - 10."},
        {group_customers, AccountLayout::party,
         "Type Taxpayer Identification No. ( TIN ) of firm. Max len - 10."},
        {101, AccountLayout::party, "Type Taxpayer Identification No. ( TIN ) of firm. Max len - 10."},
        {group_bank, AccountLayout::bank, "Type bank account no. Max len - 25"},
        {group_bank_occ, AccountLayout::bank,
         "Type Taxpayer Identification No. ( TIN ) of firm. Max len - 10."},
        {group_bank_deposit, AccountLayout::bank,
         "Type Taxpayer Identification No. ( TIN ) of firm. Max len - 10."},
        {group_cash, AccountLayout::plain, "Type Taxpayer Identification No. ( TIN ) of firm. Max len - 10."},
        {34, AccountLayout::plain, "Type Taxpayer Identification No. ( TIN ) of firm. Max len - 10."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout_of(c.group), c.layout) << c.group;
        EXPECT_EQ(tin_help(load_group(db(), c.group).value(), false), c.tin_help) << c.group;
    }
    EXPECT_EQ(tin_label(AccountLayout::bank), "A/c No.");
    EXPECT_EQ(tin_label(AccountLayout::party), "T. I. N.");
    int bank_boxes = 0;
    // Adds one for each box the bank layout shows, so a box added to or taken from that layout
    // changes the sum.
    for (const AccountBox& b : account_boxes()) bank_boxes += box_shown(b, AccountLayout::bank) ? 1 : 0;
    EXPECT_EQ(bank_boxes, 6);  // account no., two address lines, pin, phone, e-mail
}
