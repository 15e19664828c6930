// A model of several counters on one data file: workstations (six unless
// set), each its own user and server session, run seeded sequences of every line command
// of the cash, counter and credit bills (ADD, the quantity keys, Del, CLEAR
// ID, a move to another slot, "D&is", Half), Modify of a saved bill (a
// credit bill cut below what was received: its SAVE refused, the
// modification kept or cancelled), SAVE with the customer returns taken on
// it, receipts settling the credit bills and advances, refunds settling the
// advances, Del of voucher lines (refused where others settled against
// them), "Release Locked Data", and kills (the session dropped, now and then
// while it holds a row, and the program started again, reading back what its
// user still holds). Every workstation's connection runs through a proxy
// that now and then loses a COMMIT's answer after the server committed, and
// that cuts every connection at once and refuses new ones for a moment
// (the server restarted, as the workstations meet it); each connection
// opens again as the log-on's does, and a workstation told that its bill
// was released meanwhile reads its screens again.
//
// What each workstation holds on its screen is what the data file says is
// its own: a live workstation never meets a line that is no longer its own.
// Afterwards the data file passes the checker (every party's ledger equal to
// his open items among its rules), every line belongs to a bill or to a
// user's bill in progress, and every saved bill is whole.
//
// TARVO_MODEL_SEED replays a run; TARVO_MODEL_ACTS sets the acts of each
// workstation (120 by default), TARVO_MODEL_WORKSTATIONS their number (6).
// Every saved bill must hold the lines and quantities its last saver saved,
// and every voucher written in the run is one a workstation was told of.
// TARVO_MODEL_CUTS sets the lost answers in a thousand COMMITs (30),
// TARVO_MODEL_RESTARTS the restarts in a run (4).
#include "billing/bill_modify.h"
#include "billing/bill_save.h"
#include "billing/line_commands.h"
#include "billing/line_entry.h"
#include "billing/line_revision.h"
#include "billing/members.h"
#include "billing/product_choice.h"
#include "billing/sale_bill_data.h"
#include "core/dates.h"
#include "core/user_sessions.h"
#include "datagen/generator.h"
#include "support/marks_releases.h"
#include "credit_sales/credit_bill.h"
#include "data_check/data_file_check.h"
#include "startup/logon.h"
#include "startup/startup_fixture.h"
#include "support/commit_cut_proxy.h"
#include "workstation_harness.h"
#include "vouchers/members.h"
#include "vouchers/voucher_lines.h"

#include <QDate>
#include <array>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <atomic>
#include <functional>
#include <QThread>

namespace tarvo::test {
namespace {

using billing::BillLine;
using billing::BillSlots;
using billing::SaleBillMember;

struct Product {
    long mcode = 0;
    QString name;
    int packing = 1;
};

// A bill as its last saver saved it.
struct SavedBill {
    long vno = 0;
    std::map<long, long> lines;  // row key -> quantity
    int writer = 0;
};

struct World {
    std::vector<ConnParams> logons;
    std::vector<QString> roles;
    std::vector<Product> products;
    std::vector<long> customers;  // regular customers with their accounts
    QDate today;
    int acts = 0;
    std::mutex saved_m;
    std::vector<std::pair<int, long>> saved;  // op, number of the bills saved in the run
    std::vector<std::pair<long, int>> voucher_lines;  // vno, serial of the lines added in the run

    std::set<long> told_vouchers;  // every voucher a workstation was told it wrote

    void add_voucher_line(long vno, int sl_no)
    {
        std::lock_guard g(saved_m);
        voucher_lines.emplace_back(vno, sl_no);
        told_vouchers.insert(vno);
    }
    std::pair<long, int> any_voucher_line(unsigned r)
    {
        std::lock_guard g(saved_m);
        return voucher_lines.empty() ? std::pair<long, int>{0, 0} : voucher_lines[r % voucher_lines.size()];
    }

    std::map<std::pair<int, long>, SavedBill> record;
    // A bill's lock is held from its claim until the claim is done, and from
    // its SAVE until its record is written: the record follows the order the
    // data file saw. A new bill is offered to Modify only once recorded.
    std::array<std::mutex, 64> bill_locks;

    std::mutex& bill_lock(int op, long number) { return bill_locks[(size_t(op) * 7919u + size_t(number)) % 64]; }
    void put(int op, long number, SavedBill bill, bool is_new)
    {
        std::lock_guard g(saved_m);
        record[{op, number}] = std::move(bill);
        if (is_new)
            saved.emplace_back(op, number);
    }
    long any_saved(int op, unsigned r)
    {
        std::lock_guard g(saved_m);
        std::vector<long> of;
        for (const auto& [o, n] : saved)
            if (o == op)
                of.push_back(n);
        return of.empty() ? 0 : of[r % of.size()];
    }
};

class Workstation : public WorkstationBase {
public:
    Workstation(World& w, int index, unsigned seed) : WorkstationBase(index, seed), w_(w) {}

    void run()
    {
        try {
            start_until_reached();
            for (int i = 0; i < w_.acts && failures.empty(); ++i) as_the_screen_does([this] { next_act(); });
            // The user finishes: every bill in progress is saved.
            for (int round = 0; round < 50 && failures.empty() && !finished(); ++round)
                as_the_screen_does([this] {
                    for (BillForm& f : forms_)
                        for (int s = 1; s <= billing::slot_count; ++s)
                            if (f.bill.count(s) > 0 && !save_slot(f, s, false) && f.bill.mark(s).bill_no != 0)
                                cancel(f, s);
                });
            if (!finished())
                fail("bills left unsaved at the end");
            conn_.close();
        } catch (const std::exception& e) {
            fail(std::string("exception: ") + e.what());
        }
    }


private:

    bool finished() const
    {
        for (const BillForm& f : forms_)
            if (!f.bill.lines().empty())
                return false;
        return true;
    }

    // What the application does with a data error that escapes a handler:
    // the server out of reach is one message, and the user tries again; a
    // bill released while the connection was away is told, and the screens
    // read again what the user holds. That reading is a command too: it may
    // meet the server gone, or be told of another release, and is done again.
    void as_the_screen_does(const std::function<void()>& act)
    {
        std::function<void()> command = act;
        for (int tries = 0; tries < 200; ++tries) {
            try {
                command();
                return;
            } catch (const DbError& e) {
                if (e.sqlstate() == marks_released_state) {
                    ++acts["told released, screens read again"];
                    command = [this] { read_screens(); };
                    continue;
                }
                if (!e.connection_lost() || e.for_the_user())
                    return fail("data error: " + std::string(e.what()));
                // The command met the server gone: whether a statement it
                // ran alone got through is not known, so its lines may be
                // found no longer held, and read again then.
                ++acts["data server not reachable"];
                for (const BillForm& f : forms_)
                    for (const BillLine& l : f.bill.lines()) read_at_restart_.insert(l.code);
                QThread::msleep(100);
            }
        }
        fail("the data server stayed out of reach");
    }

    // The program started: a session of the user's role, and the screens
    // filled with what the data file says the user holds.
    void start()
    {
        for (int tries = 0;; ++tries) {
            try {
                conn_ = Db::open(w_.logons[size_t(user_ - first_user)]);
                break;
            } catch (const DbError& e) {
                if (tries > 100)
                    throw;
                QThread::msleep(100);  // the server restarting
            }
        }
        conn_.reconnect_when_lost(log_on_reconnection(QString(), user_, w_.roles[size_t(user_ - first_user)]));
        // As the log-on: a release of this user's marks that found him away ends first.
        wait_for_release_of(conn_, user_);
        read_screens();
    }

    void read_screens()
    {
        for (BillForm& f : forms_) {
            f.bill = BillSlots{};
            billing::take_drafts(f.bill, billing::load_drafts(conn_, *f.m, user_));
            f.slot = 1;
            for (const BillLine& l : f.bill.lines()) read_at_restart_.insert(l.code);
        }
    }

    // A line found no longer held: only a line read back at a start may
    // have gone meanwhile (a release that still saw the dead session end).
    void not_held(BillForm& f, int slot, const char* what)
    {
        bool read_back = false;
        for (long code : f.bill.codes(slot)) read_back = read_back || read_at_restart_.count(code) > 0;
        if (!read_back)
            fail(std::string(what) + ": a line of a live workstation is no longer held");
        ++acts["line no longer held, slot read again"];
        for (long code : f.bill.codes(slot)) f.bill.remove(code);
        f.bill.mark(slot) = billing::SlotMark{};
        std::vector<billing::DraftLine> drafts = billing::load_drafts(conn_, *f.m, user_);
        std::erase_if(drafts, [slot](const billing::DraftLine& d) { return d.line.slot != slot; });
        billing::take_drafts(f.bill, drafts);
    }

    BillForm& any_form()
    {
        const int r = pick(100);
        return forms_[r < 55 ? 0 : r < 75 ? 1 : 2];
    }

    // A line of the form, any slot's; the user works in that slot from then on.
    const BillLine* any_line(BillForm& f)
    {
        if (f.bill.lines().empty())
            return nullptr;
        const BillLine& l = f.bill.lines()[size_t(pick(int(f.bill.lines().size())))];
        f.slot = l.slot;
        return &l;
    }

    void next_act()
    {
        const int r = pick(100);
        BillForm& f = any_form();
        if (r < 30)
            add_line(f), ++acts["ADD"];
        else if (r < 40)
            step_line(f), ++acts["quantity key"];
        else if (r < 45)
            delete_line(f), ++acts["Del"];
        else if (r < 48)
            clear_slot(f), ++acts["CLEAR ID"];
        else if (r < 52)
            move_line(f), ++acts["move"];
        else if (r < 55)
            discount(f), ++acts["D&is"];
        else if (r < 57)
            halve(f), ++acts["Half"];
        else if (r < 70) {
            if (f.bill.count(f.slot) > 0)
                save_slot(f, f.slot, true), ++acts["SAVE"];
        } else if (r < 80)
            modify_bill(f), ++acts["Modify"];
        else if (r < 84)
            receipt(), ++acts["receipt"];
        else if (r < 85)
            refund(), ++acts["refund"];
        else if (r < 86)
            delete_voucher_line(), ++acts["voucher Del"];
        else if (r < 90) {
            if (!release_locked_data(conn_))
                fail("Release Locked Data failed");
            ++acts["Release Locked Data"];
        } else if (r < 95)
            kill(), ++acts["kill"];
    }

    void kill()
    {
        // Now and then the workstation dies inside a transaction that holds
        // one of its lines.
        if (pick(2) == 0)
            for (const BillForm& f : forms_)
                if (!f.bill.lines().empty()) {
                    conn_.begin();
                    conn_.rows("select code from bills where code = ? for update",
                               {qlonglong(f.bill.lines().front().code)});
                    break;
                }
        conn_.close();
        start_until_reached();
    }

    // The program started again as long as the server restarting cuts its
    // start short (the user starts it again), or a release of his bills met
    // while it started is told (he is told and the screens read again): the
    // first start too, which on a loaded machine may still be reading the
    // screens when the first restart or another's release comes.
    void start_until_reached()
    {
        for (int tries = 0;; ++tries) {
            try {
                start();
                return;
            } catch (const DbError& e) {
                if (e.sqlstate() == marks_released_state && tries <= 100) {
                    ++acts["told released, screens read again"];
                    continue;
                }
                if (!e.connection_lost() || tries > 100)
                    throw;
                QThread::msleep(100);
            }
        }
    }

    // ---- Lines ----

    void add_line(BillForm& f)
    {
        if (f.bill.mark(f.slot).bill_no == 0 && pick(4) == 0)
            f.slot = 1 + pick(billing::slot_count);
        const Product& p = w_.products[size_t(pick(int(w_.products.size())))];
        const billing::ProductChoice c =
            billing::choose_product(conn_, *f.m, p.mcode, w_.today, false, w_.today);
        if (c.batches.empty())
            return;
        billing::SaleEntry e;
        e.slot = f.slot;
        e.batch = c.batches[size_t(pick(int(c.batches.size())))];
        e.mcode = p.mcode;
        e.product = p.name + ">>" + c.packing;
        e.qty = 1 + pick(int(std::min<long>(4, e.batch->a_sqty)));
        e.rate = e.batch->rate;
        e.packing = p.packing;
        e.bill_date = w_.today;
        e.bill_no = f.bill.mark(f.slot).bill_no;
        const billing::SalePlan plan = billing::plan_sale_line(*f.m, e);
        if (plan.stop != billing::EntryField::none)
            return;  // the batch as shown holds too few units
        const billing::LineWrite lw = billing::write_sale_line(conn_, *f.m, e, plan, user_);
        if (lw.not_held)
            return not_held(f, f.slot, "ADD");
        if (!lw.ok) {
            if (!lw.short_of_stock)
                fail("ADD refused: " + (lw.refusal ? lw.refusal->prompt.toStdString() : std::string()));
            return;
        }
        f.bill.append(billing::sale_bill_line(e, plan, lw.code));
    }

    void step_line(BillForm& f)
    {
        const BillLine* l = any_line(f);
        if (!l)
            return;
        const billing::StepOutcome o =
            billing::step_quantity(conn_, *f.m, f.bill, l->code, pick(3) == 0 ? -1 : 1, user_);
        if (o.not_held)
            return not_held(f, f.slot, "quantity key");
        if (!o.done && o.box && !o.short_of_stock)
            fail("quantity key refused: " + o.box->prompt.toStdString());
    }

    void delete_line(BillForm& f)
    {
        const BillLine* l = any_line(f);
        if (!l)
            return;
        const long code = l->code;
        const billing::LineChange c = billing::delete_sale_line(conn_, *f.m, f.bill, f.slot, code, user_);
        if (c.not_held)
            return not_held(f, f.slot, "Del");
        if (c.done)
            f.bill.remove(code);
        else if (!(f.bill.mark(f.slot).bill_no != 0 && f.bill.count(f.slot) == 1))
            fail("Del refused: " + (c.box ? c.box->prompt.toStdString() : std::string()));
    }

    void clear_slot(BillForm& f)
    {
        if (!any_line(f))
            return;
        f.bill.switch_slot(QString::number(f.slot));
        const billing::ClearPlan p = billing::plan_clear(f.bill, f.slot);
        if (p.refusal)
            return;
        const billing::LineChange c = billing::clear_lines(conn_, *f.m, f.bill, f.slot, p.codes, user_);
        if (c.not_held)
            return not_held(f, f.slot, "CLEAR ID");
        if (!c.done)
            return fail("CLEAR ID refused: " + (c.box ? c.box->prompt.toStdString() : std::string()));
        for (long code : p.codes) f.bill.remove(code);
    }

    void move_line(BillForm& f)
    {
        const BillLine* l = any_line(f);
        if (!l)
            return;
        const long code = l->code;
        const int from = l->slot;
        const int to = 1 + pick(billing::slot_count);
        const billing::MoveOutcome o =
            billing::move_sale_line(conn_, *f.m, f.bill, code, from, user_, QString::number(to), true);
        if (o.not_held)
            return not_held(f, from, "move");
        if (o.moved != 0)
            f.bill.move(code, o.moved);
    }

    void discount(BillForm& f)
    {
        if (!any_line(f))
            return;
        const billing::SlotChange c =
            billing::discount_slot(conn_, *f.m, f.bill, f.slot, Money::whole(pick(6)), user_);
        if (c.not_held)
            return not_held(f, f.slot, "D&is");
        if (!c.ok)
            fail("D&is refused: " + (c.box ? c.box->prompt.toStdString() : std::string()));
    }

    void halve(BillForm& f)
    {
        if (!any_line(f))
            return;
        const billing::SlotChange c = billing::halve_slot(conn_, *f.m, f.bill, f.slot, user_, {});
        if (c.not_held)
            return not_held(f, f.slot, "Half");
        if (!c.ok)
            fail("Half refused: " + (c.box ? c.box->prompt.toStdString() : std::string()));
    }

    // ---- SAVE, with a customer return now and then ----

    void take_return(BillForm& f)
    {
        const Product& p = w_.products[size_t(pick(int(w_.products.size())))];
        const auto rows =
            conn_.rows("select batch from inventory where mcode = ? and op = 3 order by code desc limit 1",
                       {qlonglong(p.mcode)});
        if (rows.empty())
            return;
        const QString batch = rows[0]["batch"].toString();
        const std::optional<billing::KnownBatch> k = billing::find_batch(conn_, p.mcode, batch);
        if (!k)
            return;
        billing::ReturnEntry e;
        e.mcode = p.mcode;
        e.product = p.name + ">>" + QString::number(p.packing);
        e.qty = 1 + pick(2);
        e.batch = batch;
        e.exp_text = k->exp_dt.toString("MM/yy");
        e.mrp = k->mrp_in;
        e.incl = k->incl;
        e.tax_rate = k->tax_rate;
        e.rate = e.unit_rate = k->rate;
        e.packing = p.packing;
        e.bill_date = w_.today;
        if (billing::check_return_line(e).stop != billing::EntryField::none)
            return;
        const billing::LineWrite lw = billing::write_return_line(conn_, e, user_);
        if (!lw.ok)
            return fail("return not written");
        f.bill.append_return(billing::return_grid_line(e, lw.code));
    }

    // SAVE of the slot; false when the data file refused it (a credit bill
    // saved again below what was received against it), the modification
    // then still on the screen.
    bool save_slot(BillForm& f, int slot, bool may_take_return)
    {
        f.slot = slot;
        const billing::SlotMark mark = f.bill.mark(slot);
        const bool modified = mark.bill_no != 0;
        if (!modified && may_take_return && f.m->returns.typed_on_bill && pick(5) == 0)
            take_return(f);
        billing::SaveParty party;
        party.adr1 = "D'Souza";
        if (f.m->save.demands == billing::SaveDemand::customer) {
            // A saved bill keeps its customer; a new one takes any.
            party.customer_chosen = true;
            party.cuscode =
                modified ? long(conn_.scalar("select trim(cuscode)::integer from bills where credit_no = ? and op = 3 "
                                             "and credit_no > 0 limit 1",
                                             {qlonglong(mark.bill_no)})
                                    .toLongLong())
                         : w_.customers[size_t(pick(int(w_.customers.size())))];
            party.customer_text = "CUSTOMER " + QString::number(party.cuscode);
        }
        billing::SaveRequest r;
        r.slot = slot;
        r.line_codes = f.bill.codes(slot);
        r.user_id = user_;
        r.modified = modified;
        if (modified) {
            r.bill_no = mark.bill_no;
            r.vno = mark.vno;
        } else {
            for (const billing::ReturnLine& ret : f.bill.returns()) r.return_codes.push_back(ret.code);
        }
        r.stamp = billing::stamp_values(party, modified ? parse_short_date(mark.date) : w_.today);
        std::unique_lock held(w_.bill_lock(f.m->op, mark.bill_no), std::defer_lock);
        if (modified)
            held.lock();
        const billing::SaveOutcome o = billing::save_bill(conn_, *f.m, r);
        if (o.not_held) {
            not_held(f, slot, "SAVE");
            return true;
        }
        if (!o.ok && modified && o.refusal) {
            ++acts["SAVE refused, below what was received"];
            // The way out, now and then: the bill as it was saved.
            if (pick(2) == 0)
                cancel(f, slot);
            return false;
        }
        if (!o.ok) {
            fail("SAVE given up after " + std::to_string(o.tries) + " tries");
            return true;
        }
        SavedBill saved{o.bill.vno, {}, user_};
        for (const BillLine& l : f.bill.lines())
            if (l.slot == slot)
                saved.lines[l.code] = l.qty;
        w_.put(f.m->op, o.bill.bill_no, std::move(saved), !modified);
        if (held.owns_lock())
            held.unlock();
        if (!modified && !r.return_codes.empty())
            f.bill.clear_returns();
        for (long code : f.bill.codes(slot)) f.bill.remove(code);
        billing::empty_saved_slot(f.bill, slot, w_.today);
        f.bill.mod_mode = 0;
        return true;
    }

    void cancel(BillForm& f, int slot)
    {
        if (!billing::cancel_modification(conn_, *f.m, f.bill.mark(slot).bill_no, user_, slot))
            return fail("cancel the modification failed");
        ++acts["modification cancelled"];
        for (long code : f.bill.codes(slot)) f.bill.remove(code);
        billing::empty_saved_slot(f.bill, slot, w_.today);
        f.bill.mod_mode = 0;
    }

    // ---- Vouchers ----

    // A receipt against a credit bill saved in the run, part or all of what
    // it has open, or an advance of a customer.
    void receipt()
    {
        vouchers::VoucherLine l;
        l.vdate = w_.today;
        l.cash = 1;
        l.account_credited = true;
        const long number = w_.any_saved(3, rng_());
        const auto open =
            number == 0 ? std::vector<QVariantMap>{}
                        : conn_.rows("select o.vno, o.party_act, o.dr_amt, o.bill_no from bills b join outstandings o "
                                     "on o.code = outstandings_open_row(b.vno, trim(b.cuscode)::integer) "
                                     "where b.credit_no = ? and b.op = 3 and b.modify = 0 limit 1",
                                     {qlonglong(number)});
        if (open.empty() || pick(4) == 0 || Money::from_variant(open[0]["dr_amt"]) <= Money{}) {
            l.account = w_.customers[size_t(pick(int(w_.customers.size())))];
            l.category = vouchers::Category::advance;
            l.bill_text = "ADVANCE";
            l.amount = Money::whole(10 + pick(200));
        } else {
            const Money due = Money::from_variant(open[0]["dr_amt"]);
            l.account = long(open[0]["party_act"].toLongLong());
            l.category = vouchers::Category::against_ref;
            l.bill_vno = long(open[0]["vno"].toLongLong());
            l.bill_text = open[0]["bill_no"].toString();
            l.amount = pick(2) == 0 ? due : std::min(due, Money::whole(1 + pick(50)));
        }
        add_voucher(vouchers::receipt_member(), l);
    }

    // A payment handing back part or all of an advance still open.
    void refund()
    {
        const auto open = conn_.rows("select vno, party_act, cr_amt from outstandings where adj_no = 0 and "
                                     "v_type = 'RV' and bill_no = 'ADVANCE' and cr_amt > 0 order by code");
        if (open.empty())
            return;
        const QVariantMap& a = open[size_t(pick(int(open.size())))];
        vouchers::VoucherLine l;
        l.vdate = w_.today;
        l.cash = 1;
        l.account_credited = false;
        l.account = long(a["party_act"].toLongLong());
        l.category = vouchers::Category::against_ref;
        l.bill_vno = long(a["vno"].toLongLong());
        l.bill_text = "ADVANCE";
        const Money open_amount = Money::from_variant(a["cr_amt"]);
        l.amount = pick(2) == 0 ? open_amount : std::min(open_amount, Money::whole(1 + pick(50)));
        add_voucher(vouchers::payment_member(), l);
    }

    void add_voucher(const vouchers::VoucherMember& m, const vouchers::VoucherLine& l)
    {
        const vouchers::AddOutcome o = vouchers::add_voucher_line(conn_, m, 0, 1, l);
        if (o.result == vouchers::AddResult::added)
            w_.add_voucher_line(o.vno, o.sl_no);
        else if (o.result != vouchers::AddResult::balance_changed)
            fail("voucher line refused: " + o.prompt.toStdString());
    }

    // Del of a voucher line of the run: refused while others settled against
    // its advance, gone already when another workstation deleted it.
    void delete_voucher_line()
    {
        const auto [vno, sl_no] = w_.any_voucher_line(rng_());
        if (vno == 0)
            return;
        const vouchers::DeleteResult d = vouchers::delete_voucher_line(conn_, vno, sl_no);
        if (d == vouchers::DeleteResult::referenced)
            ++acts["voucher Del refused, settled against"];
        else if (d == vouchers::DeleteResult::failed)
            fail("voucher Del failed");
    }

    void modify_bill(BillForm& f)
    {
        const long number = w_.any_saved(f.m->op, rng_());
        if (number == 0)
            return;
        const billing::ModifyStart start = billing::plan_modify(f.bill, QString::number(number));
        if (start.kind != billing::ModifyStart::open)
            return;
        std::unique_lock held(w_.bill_lock(f.m->op, number));
        const billing::ClaimOutcome c =
            billing::claim_saved_bill(conn_, *f.m, number, user_, start.slot, !f.bill.lines().empty());
        held.unlock();
        if (c.kind == billing::ClaimOutcome::not_found || c.kind == billing::ClaimOutcome::has_credit_notes)
            return;
        if (c.kind != billing::ClaimOutcome::claimed)
            return fail("Modify failed");
        billing::take_claimed_bill(f.bill, start.slot, c.bill);
        f.slot = start.slot;
    }

    World& w_;
    Db conn_;
    std::set<long> read_at_restart_;  // lines the screens read back at a start
};

class SalesModel : public DataFileTest {};

TEST_F(SalesModel, WorkstationsWithReleasesAndKillsLeaveEveryBillWhole)
{
    const unsigned seed = unsigned(env_number("TARVO_MODEL_SEED", 2718));
    World w;
    w.acts = int(env_number("TARVO_MODEL_ACTS", 120));
    const int workstations = int(std::max(1L, env_number("TARVO_MODEL_WORKSTATIONS", 6)));
    std::cout << "sales model: TARVO_MODEL_SEED=" << seed << " TARVO_MODEL_ACTS=" << w.acts
              << " TARVO_MODEL_WORKSTATIONS=" << workstations << std::endl;

    gen::Sizes s;
    s.products = 60;
    s.manufacturers = 4;
    s.suppliers = 3;
    s.customers = 4;
    s.bills = 10;
    s.lines_per_bill = 3;
    s.credit_bills_per_customer = 1;
    s.sale_bills = 20;
    s.returns_per_thousand_bills = 0;
    s.seed = 5;
    s.purchases_until = QDate::currentDate();
    gen::generate_year(db(), s);
    secure_data_file(harness_server(), db().params().database);
    w.today = QDate::currentDate();
    for (const QVariantMap& r : db().rows(
             "select m.mcode, m.mname, m.packing from medicines m join inventory i on i.mcode = m.mcode "
             "where i.a_sqty > 0 and i.exp_dt >= ? group by m.mcode, m.mname, m.packing "
             "order by sum(i.a_sqty) desc, m.mcode limit 8",
             {QDate(w.today.year(), w.today.month(), 1)}))
        w.products.push_back(
            {r["mcode"].toLongLong(), r["mname"].toString(), std::max(1, r["packing"].toInt())});
    ASSERT_FALSE(w.products.empty());

    for (const QVariantMap& r : db().rows("select r.code from reg_cust r join ledger_acts a on a.code = r.code "
                                          "order by r.code"))
        w.customers.push_back(long(r["code"].toLongLong()));
    ASSERT_FALSE(w.customers.empty());

    TestUsers users(db(), file.name());
    CommitCutProxy proxy(file.params().port);
    proxy.cut_commits(int(env_number("TARVO_MODEL_CUTS", 30)), seed);
    for (Till& till : add_tills(users, file.name(), "counter", workstations)) {
        till.logon.port = proxy.port();
        till.logon.lock_timeout_ms = 2000;
        w.logons.push_back(till.logon);
        w.roles.push_back(till.role);
    }
    // Each is allowed "Release Locked Data", as the super user allows it.
    for (int i = 0; i < workstations; ++i) {
        db().scalar("select public.tarvo_keep_menus(?, array['mnu_rel_data'], array['Release Locked Data'], "
                    "array[2], array[2])",
                    {first_user + i});
        db().scalar("select public.tarvo_set_permit(?, (select code from protect where user_id = ? "
                    "and mnu_name = 'mnu_rel_data'), -1)",
                    {first_user + i, first_user + i});
    }
    const long vouchers_before = db().scalar("select coalesce(max(vno), 0) from daybok").toLongLong();

    std::vector<std::unique_ptr<Workstation>> ws;
    for (int i = 0; i < workstations; ++i)
        ws.push_back(std::make_unique<Workstation>(w, i, seed * 7919u + unsigned(i)));
    std::vector<std::thread> threads;
    std::atomic<int> running{int(ws.size())};
    for (auto& station : ws)
        threads.emplace_back([&station, &running] {
            station->run();
            --running;
        });
    // The server restarted now and then while the workstations work: every
    // connection cut at once, new ones refused for a moment.
    const int restarts = int(env_number("TARVO_MODEL_RESTARTS", 4));
    std::mt19937 restart_rng(seed);
    int restarted = 0;
    for (int i = 0; i < restarts && running > 0; ++i) {
        for (int ms = int(300 + restart_rng() % 1500); ms > 0 && running > 0; ms -= 50) QThread::msleep(50);
        if (running == 0)
            break;
        proxy.restart(int(200 + restart_rng() % 1200));
        ++restarted;
    }
    for (std::thread& t : threads) t.join();
    std::cout << "sales model: answers lost " << proxy.cuts() << ", restarts " << restarted << std::endl;

    std::map<std::string, int> acts;
    bool failed = false;
    for (const auto& station : ws) {
        for (const std::string& f : station->failures) {
            ADD_FAILURE() << f;
            failed = true;
        }
        for (const auto& [act, n] : station->acts) acts[act] += n;
    }
    std::cout << "sales model: acts";
    for (const auto& [act, n] : acts) std::cout << ", " << act << " " << n;
    std::cout << std::endl;
    EXPECT_GT(acts["SAVE"], 0);

    const std::vector<check::Problem> problems = check::check_data_file(db());
    failed = failed || !problems.empty();
    EXPECT_TRUE(problems.empty()) << check::describe(problems).toStdString();
    // Every line stands in a saved bill or is a user's line in progress:
    // none is left on no bill. The users saved everything at the end.
    const auto number = [this](const char* sql) { return db().scalar(sql).toLongLong(); };
    EXPECT_EQ(number("select count(*) from bills where op in (1, 2, 3) and cash_no = 0 and counter_no = 0 "
                     "and credit_no = 0"),
              0)
        << "lines of no bill";
    EXPECT_EQ(number("select count(*) from bills where modify <> 0"), 0) << "lines still held";
    EXPECT_EQ(number("select count(*) from daybok where modify <> 0"), 0) << "voucher rows still held";
    // No voucher twice: every receipt and payment written in the run is one
    // a workstation was told it wrote.
    for (const QVariantMap& r : db().rows("select distinct vno from daybok where vno > ? and v_type in ('RV', 'PV')",
                                          {qlonglong(vouchers_before)}))
        EXPECT_TRUE(w.told_vouchers.count(long(r["vno"].toLongLong())) > 0)
            << "voucher " << r["vno"].toLongLong() << " written, and no workstation was told of it";
    // A saved bill is whole: its lines share its voucher number and date.
    EXPECT_EQ(number("select count(*) from (select op, cash_no, counter_no from bills where op in (1, 2) "
                     "group by op, cash_no, counter_no having count(distinct vno) > 1 or "
                     "count(distinct inv_date) > 1) b"),
              0)
        << "bills split over voucher numbers or dates";
    // Every bill holds the lines its last saver saved, at his quantities,
    // under his voucher number: a modification not saved left it as it was.
    for (const auto& [key, bill] : w.record) {
        const auto& [op, number] = key;
        std::map<long, long> found;
        for (const QVariantMap& r : db().rows("select code, sqty, vno from bills where op = ? and (case op when 1 "
                                              "then counter_no when 2 then cash_no else credit_no end) = ? "
                                              "order by code",
                                              {op, qlonglong(number)})) {
            found[r["code"].toLongLong()] = r["sqty"].toLongLong();
            EXPECT_EQ(r["vno"].toLongLong(), bill.vno) << "bill " << op << "/" << number;
        }
        EXPECT_EQ(found, bill.lines) << "bill " << op << "/" << number << " saved last by user " << bill.writer;
        failed = failed || found != bill.lines;
    }
    std::cout << "sales model: bills read back as last saved " << w.record.size() << std::endl;
    EXPECT_FALSE(w.record.empty());
    // A return is pending with its user or stands on a bill's credit note.
    EXPECT_EQ(number("select count(*) from inventory where op = 2 and modify = 0 and unsaved = 2 and cr_note_no = 0"), 0)
        << "returns of nobody";
    if (failed || HasFailure())
        std::cout << "sales model: failed with TARVO_MODEL_SEED=" << seed << std::endl;
}

}  // namespace
}  // namespace tarvo::test
