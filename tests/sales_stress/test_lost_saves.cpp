// A SAVE whose COMMIT the server answered, lost as the server crashed before
// the SAVE reached its disk: the flush after the SAVE never came, and the
// server, started again, gives the SAVE's transaction id out anew. Whatever
// the clerk is told (saved, not saved, or that it may have been done) is
// what the data file holds, and no number he was told goes to the next
// document. The server is set as the install sets it: every COMMIT but the
// ADDs' and SAVEs' own waits for the disk.
//
// The crash: the server's log writer is held still from before the SAVE, so
// that what the SAVE wrote stays in the server's memory, and is killed as
// the flush after the SAVE arrives (or, where the connection opens again,
// before the SAVE's answer is passed on); the server then ends every
// session (57P02), throws its memory away and starts again from its disk.
#include "billing/bill_modify.h"
#include "billing/bill_save.h"
#include "billing/billing_fixture.h"
#include "billing/line_entry.h"
#include "billing/members.h"
#include "billing/product_choice.h"
#include "billing/sale_bill_data.h"
#include "core/dates.h"
#include "core/dbserver.h"
#include "credit_sales/credit_bill.h"
#include "startup/startup_fixture.h"
#include "startup/user_roles.h"
#include "support/commit_cut_proxy.h"

#include <QThread>
#include <gtest/gtest.h>
#include <ostream>
#include <signal.h>

namespace tarvo::test {
namespace {

using namespace tarvo::billing;

constexpr int super_user = 1;
constexpr long customer = 501;
constexpr long supplier = 801;

enum class Doc { cash, counter, credit, debit_note, modified };

struct LostSaveCase {
    Doc doc;
    const char* name;
    // The server back before the flush goes out: the clerk's connection,
    // ended right after the SAVE's answer, opens again and flushes there.
    bool reopens = false;
};

void PrintTo(const LostSaveCase& c, std::ostream* os)
{
    *os << c.name;
}

const SaleBillMember& member_of(Doc d)
{
    switch (d) {
        case Doc::counter:
            return counter_member();
        case Doc::credit:
            return credit_sales::credit_bill_member();
        case Doc::debit_note:
            return debit_note_member();
        default:
            return cashbill_member();
    }
}

class LostSaves : public ::testing::TestWithParam<LostSaveCase> {
protected:
    static void SetUpTestSuite()
    {
        server_ = new MadeServer;
        ASSERT_FALSE(server_->made.isEmpty());
        ASSERT_TRUE(ensure_demo_data_file(server_->access, "demo", "demo pw"));
        Db su = Db::open(server_->access.as_program("demo"));
        su.run_sql("set search_path = public, pg_catalog");
        billing::test::add_group_products(su);
        const QDate next_year(QDate::currentDate().year() + 1, 3, 1);
        billing::test::add_batch(su, {.code = 61, .mcode = 7, .batch = "B12", .exp_dt = next_year, .units = 1000});
        billing::test::add_batch(su, {.code = 62,
                                      .mcode = 7,
                                      .batch = "S62",
                                      .exp_dt = next_year,
                                      .units = 1000,
                                      .tax_rate = "13.5",
                                      .supcode = supplier});
        su.run_sql("insert into city (code, name) values (4, 'KOCHI') on conflict do nothing");
        su.run_sql(
            "insert into reg_cust (code, name, addr1, addr2, phone, city) values "
            "(501, 'D''SOUZA MEDICALS', 'MG ROAD', '-', '98470', 4)");
        su.run_sql("insert into ledger_acts (code, name, type, city) values (501, 'D''SOUZA MEDICALS', 24, 4), "
                   "(801, 'SUN PHARMA DIST', 23, 4)");
        super_role_ = user_role_of(su, super_user);
        // No page is written out but by the log writer, and no transaction
        // of the server's own flushes the log meanwhile; the rest flushes
        // at its COMMIT, as the install sets the server.
        su.run_sql("alter system set bgwriter_lru_maxpages = 0");
        su.run_sql("alter system set autovacuum = off");
        su.run_sql("alter system set synchronous_commit = on");
        su.scalar("select pg_catalog.pg_reload_conf()");
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override
    {
        proxy = std::make_unique<CommitCutProxy>(server_->access.port);
        ConnParams p = server_->access.as_user("demo", super_role_, "demo pw");
        p.host = "127.0.0.1";
        p.port = proxy->port();
        desk = Db::open(p);
    }

    // The server's superuser, once the server takes log-ons again.
    Db superuser()
    {
        for (int tries = 0;; ++tries) {
            try {
                return Db::open(server_->access.as_program("demo"));
            } catch (const DbError& e) {
                if (!e.connection_lost() || tries == 300)
                    throw;
            }
            QThread::msleep(100);
        }
    }

    // Whether process `pid` of the server is gone, waited for up to 30 s.
    static bool gone(int pid)
    {
        for (int i = 0; i < 300; ++i) {
            if (::kill(pid, 0) != 0)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    // The server's log writer, held still or killed.
    int log_writer()
    {
        return superuser()
            .scalar("select pid from pg_catalog.pg_stat_activity where backend_type = 'walwriter'")
            .toInt();
    }

    // ADD of `qty` units into the slot, as the screen writes it.
    long add(Doc d, BillSlots& bill, int slot, long qty)
    {
        const SaleBillMember& m = member_of(d);
        const QDate today = QDate::currentDate();
        SaleEntry e;
        if (d == Doc::debit_note) {
            BatchRow b;
            b.code = 62;
            b.a_sqty = 1000;
            b.batch = "S62";
            b.exp_dt = QDate(today.year() + 1, 3, 1);
            b.tax_rate = Money::from_text("13.5");
            b.p_rate = Money::from_text("200");
            e.batch = b;
            e.rate = Money::from_text("12.5");
        } else {
            const ProductChoice c = choose_product(desk, m, 7, today, false, today);
            EXPECT_FALSE(c.batches.empty());
            if (c.batches.empty())
                return 0;
            e.batch = c.batches.front();
            e.rate = e.batch->rate;
        }
        e.slot = slot;
        e.mcode = 7;
        e.product = "Paracetamol 500>>10";
        e.qty = qty;
        e.packing = 10;
        e.bill_date = today;
        e.bill_no = bill.mark(slot).bill_no;
        const SalePlan plan = plan_sale_line(m, e);
        const LineWrite w = write_sale_line(desk, m, e, plan, super_user);
        EXPECT_TRUE(w.ok);
        bill.append(sale_bill_line(e, plan, w.code));
        return w.code;
    }

    SaveRequest request(Doc d, BillSlots& bill, int slot)
    {
        return billing::test::slot_save_request(bill, slot, super_user, d == Doc::debit_note ? supplier : customer,
                                       d == Doc::debit_note ? "SUN PHARMA DIST" : "D'SOUZA MEDICALS",
                                       QDate::currentDate());
    }

    // The saved lines of document `number` of the member's series, as the
    // data file holds them: "units@line code" in the lines' order.
    QString saved_lines(Doc d, long number)
    {
        const SaleBillMember& m = member_of(d);
        return superuser()
            .scalar(QString("select string_agg(sqty || '@' || code, ' ' order by code) from public.bills "
                            "where op = ? and %1 = ? and modify = 0")
                        .arg(m.bill_no_column),
                    {m.op, qlonglong(number)})
            .toString();
    }

    static MadeServer* server_;
    static QString super_role_;
    std::unique_ptr<CommitCutProxy> proxy;
    Db desk;
};

MadeServer* LostSaves::server_ = nullptr;
QString LostSaves::super_role_;

TEST_P(LostSaves, WhatTheClerkIsToldIsWhatTheDataFileHolds)
{
    const Doc d = GetParam().doc;
    if (GetParam().reopens)
        desk.reconnect_when_lost({});
    const SaleBillMember& m = member_of(d);
    BillSlots bill;
    int slot = 1;
    long kept_number = 0;  // a saved bill's number, opened again
    if (d == Doc::modified) {
        add(d, bill, 1, 4);
        // Saved from another connection of the clerk's: the flush's
        // statement goes to the server anew at the SAVE below, where the
        // crash waits for it.
        Db earlier = Db::open(server_->access.as_user("demo", super_role_, "demo pw"));
        const SaveOutcome first = save_bill(earlier, m, request(d, bill, 1));
        ASSERT_TRUE(first.ok);
        kept_number = first.bill.bill_no;
        for (long code : bill.codes(1)) bill.remove(code);
        const ClaimOutcome c = claim_saved_bill(desk, m, kept_number, super_user, 2);
        ASSERT_EQ(c.kind, ClaimOutcome::claimed);
        take_claimed_bill(bill, 2, c.bill);
        slot = 2;
    }
    add(d, bill, slot, 6);
    const QString before = d == Doc::modified ? saved_lines(d, kept_number) : QString();
    // Everything so far on disk: the SAVE is the first transaction the crash
    // loses, and its id the first the server gives out after it.
    superuser().run_sql("checkpoint");
    const int writer = log_writer();
    ASSERT_GT(writer, 0);
    ASSERT_EQ(::kill(writer, SIGSTOP), 0);
    // The flush reaches the server only once the crash has ended the
    // clerk's session: a session still standing would flush the SAVE
    // itself.
    const int session = desk.backend_pid();
    bool crashed = false;
    if (GetParam().reopens)
        proxy->before_commit_answer([&] {
            ::kill(writer, SIGKILL);
            crashed = gone(session);
            superuser();  // back
        });
    else
        proxy->before_statement("pg_logical_emit_message", [&] {
            ::kill(writer, SIGKILL);
            crashed = gone(session);
        });

    SaveOutcome o;
    QString unknown;
    try {
        o = save_bill(desk, m, request(d, bill, slot));
    } catch (const DbError& e) {
        ASSERT_EQ(e.sqlstate(), commit_unknown_state) << e.what();
        unknown = e.message();
    }

    ASSERT_TRUE(crashed) << "the server did not end the clerk's session";
    const long told = o.bill.bill_no;
    const QString held = saved_lines(d, d == Doc::modified ? kept_number : told);
    // The crash lost the SAVE: what the data file holds is the bill as it
    // was before it.
    const bool lost = d == Doc::modified ? held == before : held.isEmpty();
    EXPECT_TRUE(lost) << "the SAVE reached the disk before the crash: " << held.toStdString();
    // The server is back well within the wait: the answer is learnt.
    EXPECT_TRUE(unknown.isEmpty()) << unknown.toStdString();
    if (!unknown.isEmpty()) {
        // Not learnt: the words name no number the next document may take.
        EXPECT_FALSE(unknown.contains(QRegularExpression("\\d"))) << unknown.toStdString();
    } else {
        EXPECT_EQ(o.ok, !lost) << (o.ok ? "told saved as " : "told not saved; ") << told
                               << ", the data file holds " << held.toStdString();
    }

    // The next document of the series: a number told to the clerk is not
    // given again.
    if (o.ok && d != Doc::modified) {
        BillSlots next;
        add(d, next, 3, 1);
        const SaveOutcome after = save_bill(desk, m, request(d, next, 3));
        ASSERT_TRUE(after.ok);
        EXPECT_NE(after.bill.bill_no, told) << "the number told for the lost SAVE given to the next one";
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, LostSaves,
                         ::testing::Values(LostSaveCase{Doc::cash, "cash_bill"},
                                           LostSaveCase{Doc::counter, "counter_bill"},
                                           LostSaveCase{Doc::credit, "credit_bill"},
                                           LostSaveCase{Doc::debit_note, "debit_note"},
                                           LostSaveCase{Doc::modified, "saved_bill_modified"},
                                           LostSaveCase{Doc::cash, "cash_bill_reopened", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
