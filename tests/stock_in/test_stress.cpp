// Several workstations on one data file at once: eight connections, each a
// different user, adding, modifying and deleting stock-in lines and saving
// purchases on the same few products, then the data file's own bookkeeping
// checked; and a workstation cut off by the server in the middle of a
// purchase SAVE, which must leave nothing half-saved behind.
#include "stock_in/accounts_panel.h"
#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_save.h"
#include "stock_in_fixture.h"
#include "support/sessions.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tarvo::stock_in {
namespace {

using namespace tarvo::stock_in::test;

constexpr int workstations = 8;
constexpr int operations_per_workstation = 15;
constexpr long first_product = 7;
constexpr int products = 3;
constexpr int packing = 10;
constexpr long first_supplier = 201;
constexpr int suppliers = 4;


// The panels of a purchase of `packs` packs at 100.00 with VAT 5 and a round
// off that alternates between a deduction and an addition.
PanelFigures purchase_figures(long long packs, bool round_down)
{
    PanelFigures f;
    f.amount[Ctl::txt_pur_4] = Money::whole(100) * packs;
    f.amount[Ctl::txt_vat_4] = Money::whole(5) * packs;
    f.amount[Ctl::txt_round] = box_amount(round_down ? "-0.30" : "0.40");
    f.mrp_tot4 = Money::whole(105) * packs;
    return f;
}

// What one workstation did, as it saw it.
struct Workstation {
    int user = 0;
    long supcode = 0;
    std::vector<long> added;          // every key an ADD returned
    std::map<long, StockLine> lines;  // lines still in the data file, with their last values
    std::map<long, long> saved_in;    // line -> voucher number of its purchase
    std::vector<long> vnos;           // voucher numbers of its saved purchases
    std::vector<long> drafts;         // its lines not saved yet
    int saves = 0;
    std::vector<std::string> failures;
};

void fail(Workstation& w, const std::string& what)
{
    w.failures.push_back("user " + std::to_string(w.user) + ": " + what);
}

void save_drafts(Db& db, Workstation& w, std::vector<long>& drafts, int& saves)
{
    if (drafts.empty())
        return;
    // Lines in product order, as a purchase bill is usually typed.
    std::sort(drafts.begin(), drafts.end(),
              [&](long a, long b) { return std::pair(w.lines[a].mcode, a) < std::pair(w.lines[b].mcode, b); });
    long long packs = 0;
    for (long code : drafts) packs += w.lines[code].p_sqty;
    StockDocument d;
    d.header = entry_header(w.supcode, "W" + QString::number(w.user) + "-" + QString::number(saves));
    d.due_date = QDate(2025, 6, 1);
    d.panels = purchase_figures(packs, saves % 2 == 0);
    d.line_codes = drafts;
    // Every other purchase draws its number first, as the screen does when
    // the number is shown before the SAVE.
    if (saves % 2 == 1) {
        const std::optional<long> n = claim_stock_in_vno(db, purchase_member());
        if (!n) {
            fail(w, "no voucher number");
            return;
        }
        d.header.vno = *n;
    }
    const SaveOutcome out = save_stock_entry(db, purchase_member(), d, w.user);
    ++saves;
    if (!out.ok) {
        fail(w, "save refused: " + out.prompt.toStdString());
        return;
    }
    w.vnos.push_back(out.vno);
    for (long code : drafts) w.saved_in[code] = out.vno;
    drafts.clear();
}

// The user's operations, drawn from `seed`; what is left unsaved stays in
// the workstation's drafts.
void run_operations(Db& db, Workstation& w, unsigned seed)
{
    try {
        std::mt19937 rng(seed);
        const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        std::vector<long>& drafts = w.drafts;
        for (int i = 0; i < operations_per_workstation; ++i) {
            const int roll = drafts.empty() ? 0 : pick(10);
            const EntryHeader h = entry_header(w.supcode, "W" + QString::number(w.user));
            if (roll < 5) {
                const StockLine l = stock_line(first_product + pick(products), 1 + pick(5), pick(2), packing,
                                               "B" + QString::number(pick(3)));
                const WriteOutcome out = add_stock_line(db, purchase_member(), h, l, w.user, false);
                if (!out.ok) {
                    fail(w, "add refused: " + out.prompt.toStdString());
                    continue;
                }
                w.added.push_back(out.code);
                w.lines[out.code] = l;
                drafts.push_back(out.code);
            } else if (roll < 7) {
                const long code = drafts[static_cast<size_t>(pick(static_cast<int>(drafts.size())))];
                // Another quantity, and now and then another of the shared products.
                const StockLine l =
                    stock_line(pick(3) == 0 ? first_product + pick(products) : w.lines[code].mcode, 1 + pick(5),
                               pick(2), packing, w.lines[code].batch);
                const WriteOutcome out = modify_stock_line(db, purchase_member(), h, l, code, w.user, false);
                if (!out.ok) {
                    fail(w, "modify refused: " + out.prompt.toStdString());
                    continue;
                }
                w.lines[code] = l;
            } else if (roll < 8) {
                const size_t at = static_cast<size_t>(pick(static_cast<int>(drafts.size())));
                const long code = drafts[at];
                if (delete_stock_line(db, purchase_member(), code, w.user) != DeleteResult::deleted) {
                    fail(w, "delete failed");
                    continue;
                }
                w.lines.erase(code);
                drafts.erase(drafts.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                save_drafts(db, w, drafts, w.saves);
            }
        }
    } catch (const std::exception& e) {
        fail(w, std::string("exception: ") + e.what());
    }
}

// The user finishes: whatever is left is saved.
void finish(Db& db, Workstation& w)
{
    try {
        save_drafts(db, w, w.drafts, w.saves);
    } catch (const std::exception& e) {
        fail(w, std::string("exception: ") + e.what());
    }
}

class StockInStress : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        for (int s = 0; s < suppliers; ++s)
            add_supplier(db(), first_supplier + s, "SUPPLIER " + QString::number(s));
        for (int p = 0; p < products; ++p)
            add_product(db(), first_product + p, "PRODUCT " + QString::number(p), packing);
    }
};

TEST_F(StockInStress, EightWorkstationsKeepKeysStockAndBooksConsistent)
{
    const long long inv_code_before = last_row_key(db(), "inv_code");
    const long long vno_before = db().scalar("select vno from sequences").toLongLong();

    std::vector<Workstation> ws(workstations);
    const ConnParams params = file.params();
    for (int t = 0; t < workstations; ++t) {
        ws[t].user = 11 + t;
        ws[t].supcode = first_supplier + t % suppliers;
    }
    // All eight begin together: their first lines wait for the shared
    // products, which another session holds until every one waits.
    Db holder = file.open_another();
    holder.begin();
    holder.run_sql("select 1 from medicines order by mcode for update");
    const auto work = [&](Db& own, int t) {
        run_operations(own, ws[size_t(t)], 1000u + static_cast<unsigned>(t));
        return true;
    };
    for (const QString& f :
         tarvo::test::workstations_released_together(workstations, params, db(), holder, work))
        EXPECT_TRUE(f.isEmpty()) << f.toStdString();
    // And those with lines left save them together, each waiting for the
    // counters' row until all of them do.
    std::vector<Workstation*> finishing;
    for (Workstation& w : ws)
        if (!w.drafts.empty())
            finishing.push_back(&w);
    ASSERT_GE(finishing.size(), 2u);
    holder.begin();
    holder.run_sql("select 1 from sequences for update");
    const auto save_rest = [&](Db& own, int k) {
        finish(own, *finishing[size_t(k)]);
        return true;
    };
    for (const QString& f :
         tarvo::test::workstations_released_together(int(finishing.size()), params, db(), holder, save_rest))
        EXPECT_TRUE(f.isEmpty()) << f.toStdString();
    for (const Workstation& w : ws)
        for (const std::string& f : w.failures) ADD_FAILURE() << f;

    // Row keys: every ADD a key of its own, drawn from the keys' sequence (a
    // try rolled back leaves its key unused).
    std::set<long> added;
    size_t adds = 0;
    for (const Workstation& w : ws) {
        adds += w.added.size();
        added.insert(w.added.begin(), w.added.end());
    }
    ASSERT_GT(adds, 0u);
    EXPECT_EQ(added.size(), adds);
    const long long inv_code = last_row_key(db(), "inv_code");
    EXPECT_GE(inv_code - inv_code_before, static_cast<long long>(adds));
    EXPECT_GT(*added.begin(), inv_code_before);
    EXPECT_LE(*added.rbegin(), inv_code);
    EXPECT_LE(db().scalar("select max(code) from inventory").toLongLong(), inv_code);
    EXPECT_EQ(db().scalar("select count(*) - count(distinct code) from inventory").toInt(), 0);

    // Voucher numbers: one per saved purchase, unique, and together the whole
    // run of numbers the counter gave out.
    std::set<long> vnos;
    size_t saves = 0;
    for (const Workstation& w : ws) {
        saves += w.vnos.size();
        vnos.insert(w.vnos.begin(), w.vnos.end());
    }
    ASSERT_GT(saves, 0u);
    EXPECT_EQ(vnos.size(), saves);
    EXPECT_EQ(db().scalar("select vno from sequences").toLongLong() - vno_before, static_cast<long long>(saves));
    EXPECT_EQ(*vnos.begin(), vno_before);
    EXPECT_EQ(*vnos.rbegin(), vno_before + static_cast<long long>(saves) - 1);
    EXPECT_EQ(db().scalar("select count(*) from outstandings").toLongLong(), static_cast<long long>(saves));
    EXPECT_EQ(db().scalar("select count(distinct vno) from outstandings").toLongLong(),
              static_cast<long long>(saves));

    // Every line as its workstation last wrote it, saved into its purchase,
    // with no mark of a user left; deleted lines are gone.
    size_t kept = 0;
    for (const Workstation& w : ws) {
        for (const auto& [code, l] : w.lines) {
            ++kept;
            const auto rows = db().rows("select * from inventory where code = ?", {qlonglong(code)});
            ASSERT_EQ(rows.size(), 1u) << code;
            const QVariantMap& r = rows[0];
            EXPECT_EQ(r["mcode"].toLongLong(), l.mcode) << code;
            EXPECT_EQ(r["p_sqty"].toInt(), l.p_sqty) << code;
            EXPECT_EQ(r["p_fqty"].toInt(), l.p_fqty) << code;
            EXPECT_EQ(r["supcode"].toLongLong(), w.supcode) << code;
            ASSERT_TRUE(w.saved_in.count(code)) << code;
            EXPECT_EQ(r["vno"].toLongLong(), w.saved_in.at(code)) << code;
        }
    }
    EXPECT_EQ(db().scalar("select count(*) from inventory").toLongLong(), static_cast<long long>(kept));
    EXPECT_EQ(db().scalar("select count(*) from inventory where modify <> 0 or unsaved <> 0").toInt(), 0);

    // Stock: no bills, so every batch holds all its units, and each product
    // the sum of its batches.
    EXPECT_EQ(db().scalar("select count(*) from inventory "
                          "where a_sqty is distinct from (p_sqty + p_fqty) * packing")
                  .toInt(),
              0);
    for (const QVariantMap& r :
         db().rows("select m.mcode, coalesce(m.cur_stk, 0) as cur_stk, "
                   "(select coalesce(sum(i.a_sqty), 0) from inventory i where i.mcode = m.mcode) as batches "
                   "from medicines m order by m.mcode"))
        EXPECT_EQ(r["cur_stk"].toLongLong(), r["batches"].toLongLong()) << r["mcode"].toLongLong();

    // Books: each purchase's day-book rows come to its open bill.
    for (const long vno : vnos) {
        const auto bills = db().rows("select * from outstandings where vno = ?", {qlonglong(vno)});
        ASSERT_EQ(bills.size(), 1u) << vno;
        const long supplier = bills[0]["party_act"].toLongLong();
        Money posted;
        long long packs = 0;
        for (const QVariantMap& r :
             db().rows("select * from daybok where vno = ? and v_type = 'PR'", {qlonglong(vno)})) {
            if (r["payact"].toLongLong() == supplier)
                posted += amt(r["amount"]);
            else if (r["recact"].toLongLong() == supplier)
                posted -= amt(r["amount"]);
            else
                ADD_FAILURE() << "a row of purchase " << vno << " without its supplier";
        }
        EXPECT_EQ(posted, amt(bills[0]["ori_cr_amt"])) << vno;
        EXPECT_EQ(amt(bills[0]["cr_amt"]), amt(bills[0]["ori_cr_amt"])) << vno;
        // And the open bill is what the lines of the purchase were worth.
        packs = db().scalar("select coalesce(sum(p_sqty), 0) from inventory where vno = ?", {qlonglong(vno)})
                    .toLongLong();
        const Money total = Money::whole(105) * packs;
        const Money diff = amt(bills[0]["ori_cr_amt"]) - total;
        EXPECT_TRUE(diff == box_amount("-0.30") || diff == box_amount("0.40")) << vno;
    }
    EXPECT_EQ(db().scalar("select count(*) from daybok where vno not in (select vno from outstandings)").toInt(),
              0);
}

class StockInFault : public tarvo::test::DataFileTest {
protected:
    void SetUp() override
    {
        add_supplier(db(), 201, "ACME PHARMA");
        add_product(db(), 7, "PARACETAMOL 500", 10);
        add_product(db(), 8, "CETIRIZINE 10", 10);
    }
    QVariantMap line(long code)
    {
        return db().rows("select * from inventory where code = ?", {qlonglong(code)}).at(0);
    }
};

// The server cuts the workstation off while its SAVE waits on a line, after
// the day-book rows of the purchase were written in its transaction.
TEST_F(StockInFault, AWorkstationCutOffInItsSaveLeavesItsDraftsAndNoPurchase)
{
    constexpr int user = 21;
    std::vector<long> codes;
    for (long mcode : {7L, 8L}) {
        const WriteOutcome out =
            add_stock_line(db(), purchase_member(), entry_header(201, "INV-9"), stock_line(mcode, 2, 1, 10), user,
                           false);
        ASSERT_TRUE(out.ok) << out.prompt.toStdString();
        codes.push_back(out.code);
    }
    const auto before = db().rows("select * from inventory order by code");
    const long long vno_before = db().scalar("select vno from sequences").toLongLong();

    // Another connection holds the second line, so the SAVE stops there.
    std::atomic<int> pid{0};
    SaveOutcome out;
    std::string error;
    const ConnParams params = file.params();
    Db watcher = file.open_another();
    EXPECT_TRUE(tarvo::test::run_steps(
        watcher, {tarvo::test::on("holder", params), tarvo::test::on("saver", params)},
        {
            {"holder", "begin"},
            {"holder",
             [&](Db& own) {
                 own.scalar("select code from inventory where code = ? for update", {qlonglong(codes[1])});
             }},
            {"saver",
             [&](Db& own) {
                 pid = own.backend_pid();
                 try {
                     StockDocument d;
                     d.header = entry_header(201, "INV-9");
                     d.due_date = QDate(2025, 6, 1);
                     d.panels = purchase_figures(4, true);
                     d.line_codes = codes;
                     out = save_stock_entry(own, purchase_member(), d, user);
                 } catch (const std::exception& e) {
                     error = e.what();
                 }
             },
             tarvo::test::blocks("holder")},
            // It stands behind the held line with its day-book rows written,
            // and its workstation is lost there.
            {"holder",
             [&](Db& own) {
                 EXPECT_GT(own.scalar("select count(*) from pg_locks l join pg_class c on c.oid = l.relation "
                                      "where l.pid = ? and c.relname = 'daybok' and l.granted",
                                      {pid.load()})
                               .toInt(),
                           0);
                 EXPECT_TRUE(own.scalar("select pg_terminate_backend(?)", {pid.load()}).toBool());
             }},
            {"holder", "rollback"},
        }));

    EXPECT_EQ(error, "");
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.claimed);
    EXPECT_EQ(out.vno, vno_before);  // the number drawn before the transaction stays used
    EXPECT_EQ(db().scalar("select count(*) from daybok where vno = ?", {qlonglong(out.vno)}).toInt(), 0);
    EXPECT_EQ(db().scalar("select count(*) from outstandings where vno = ?", {qlonglong(out.vno)}).toInt(), 0);
    EXPECT_EQ(db().scalar("select count(*) from daybok").toInt(), 0);
    EXPECT_EQ(db().scalar("select count(*) from outstandings").toInt(), 0);
    EXPECT_EQ(db().rows("select * from inventory order by code"), before);
    for (long code : codes) {
        EXPECT_EQ(line(code)["modify"].toInt(), user);
        EXPECT_EQ(line(code)["unsaved"].toInt(), 3);
        EXPECT_EQ(line(code)["vno"].toInt(), 0);
    }

    // The user logs on again, finds the drafts, and saves them.
    Db again = file.open_another();
    EXPECT_TRUE(has_drafts(again, user, 3));
    const auto drafts = load_unsaved_lines(again, purchase_member(), user, 3);
    ASSERT_EQ(drafts.size(), 2u);
    EXPECT_EQ(drafts[0].code, codes[0]);
    EXPECT_EQ(drafts[1].code, codes[1]);
    StockDocument d;
    d.header = entry_header(201, "INV-9");
    d.due_date = QDate(2025, 6, 1);
    d.panels = purchase_figures(4, true);
    d.line_codes = codes;
    const SaveOutcome saved = save_stock_entry(again, purchase_member(), d, user);
    ASSERT_TRUE(saved.ok) << saved.prompt.toStdString();
    EXPECT_EQ(saved.vno, out.vno + 1);
    EXPECT_EQ(amt(db().scalar("select ori_cr_amt from outstandings where vno = ?", {qlonglong(saved.vno)})),
              box_amount("419.70"));
    EXPECT_EQ(db().scalar("select count(*) from inventory where modify <> 0").toInt(), 0);
}

}  // namespace
}  // namespace tarvo::stock_in
