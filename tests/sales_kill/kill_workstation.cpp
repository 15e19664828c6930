// One workstation on the sale screens, driven without widgets through the
// calls the bill forms make: it logs on as its user (the password comes on
// the first line of standard input, never on the command line), opens the
// cash bill, the credit bill and the customer credit note as their forms
// open (drafts reloaded and saved first), then writes new documents and
// SAVEs them in a loop. It is the victim of the kill test: each SAVE is
// announced on standard output, flushed, before it starts, so that the
// test knows which lines a killed SAVE held.
//
// Output, one line each:
//   PID <backend pid>
//   RELOADED <cash|credit|note> lines <codes> returns <codes>
//   OPENED                  (every form opened, its drafts saved)
//   SAVE <cash|credit|note> slot <n> lines <codes> returns <codes>
//   SAVED <cash|credit|note> number <n> vno <n> cr_note <n>
//   DONE                    (after --saves SAVEs)
//   FAILED <what>           (then the exit code is 2)
// Codes are separated by commas; "-" stands for none.
#include "billing/bill_save.h"
#include "billing/line_commands.h"
#include "billing/line_entry.h"
#include "billing/product_choice.h"
#include "billing/sale_bill_data.h"
#include "core/dates.h"
#include "core/msgbox.h"
#include "core/shared_state.h"
#include "credit_sales/credit_bill.h"
#include "startup/logon.h"
#include "startup/server_place.h"
#include "stock_in/members.h"
#include "stock_in/stock_in_data.h"
#include "stock_in/stock_in_save.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace {

using namespace tarvo;
using namespace tarvo::billing;

// A refusal the workstation did not expect ends the run: the test reads it.
struct Failed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QString codes_text(const std::vector<long>& codes)
{
    if (codes.empty())
        return "-";
    QStringList parts;
    for (long c : codes) parts << QString::number(c);
    return parts.join(',');
}

void say(const QString& line)
{
    std::fputs(qPrintable(line + '\n'), stdout);
    std::fflush(stdout);
}

class Workstation {
public:
    Workstation(SharedState& state, unsigned seed, bool pause) : s_(state), rng_(seed), pause_(pause) {}

    // The three forms opened in turn, each saving what it reloads.
    void open_forms()
    {
        open_bill_form("cash", cashbill_member());
        open_bill_form("credit", credit_sales::credit_bill_member());
        open_note_form();
    }

    // One new document of the kind `turn` names, written and saved.
    void write_document(int turn)
    {
        switch (turn % 3) {
            case 0:
                new_bill("cash", cashbill_member(), pick(2) == 0 ? 1 + pick(2) : 0);
                break;
            case 1:
                new_bill("credit", credit_sales::credit_bill_member(), 0);
                break;
            default:
                new_note();
                break;
        }
    }

    int saves = 0;

private:
    int pick(int n) { return int(rng_() % unsigned(n)); }
    Db& db() { return s_.conn; }
    QDate today() const { return QDate::currentDate(); }

    // ---- The sale-bill forms ----

    // What the bill form does at opening: Refresh, then the user's unsaved
    // lines into their slots and the held returns beside them.
    void open_bill_form(const QString& kind, const SaleBillMember& m)
    {
        refresh(m);
        BillSlots bill;
        const std::vector<DraftLine> drafts = load_drafts(db(), m, s_.cur_user_id);
        if (drafts.empty())
            return;
        take_drafts(bill, drafts);
        const int shown = bill.newest_slot();
        for (ReturnLine& r : load_returns(db(), s_.cur_user_id, bill.returns_key(shown), shown))
            bill.append_return(std::move(r));
        std::vector<long> lines, returns;
        for (const BillLine& l : bill.lines()) lines.push_back(l.code);
        for (const ReturnLine& r : bill.returns()) returns.push_back(r.code);
        say("RELOADED " + kind + " lines " + codes_text(lines) + " returns " + codes_text(returns));
        // The slot shown first, with the returns; then every other busy slot.
        save_slot(kind, m, bill, shown);
        for (int slot = 1; slot <= slot_count; ++slot)
            if (bill.busy(slot))
                save_slot(kind, m, bill, slot);
    }

    void refresh(const SaleBillMember& m)
    {
        const RefreshedLists lists = refresh_lists(db(), m, s_.sel_datafile);
        if (!lists.products || lists.products->empty())
            throw Failed("no products listed");
        products_ = *lists.products;
        customers_ = lists.customers.value_or(std::vector<ListEntry>{});
    }

    void new_bill(const QString& kind, const SaleBillMember& m, int returns)
    {
        refresh(m);
        BillSlots bill;
        const int slot = 1 + pick(slot_count);
        const int lines = 1 + pick(3);
        for (int i = 0; i < lines; ++i) add_sale_line(m, bill, slot);
        for (int i = 0; i < returns; ++i) add_return_line(bill);
        save_slot(kind, m, bill, slot);
    }

    // A product picked from the list, its first batch with the units, and
    // the line written as ADD writes it.
    void add_sale_line(const SaleBillMember& m, BillSlots& bill, int slot)
    {
        const ListEntry& product = products_[size_t(pick(int(products_.size())))];
        const long qty = 1 + pick(3);
        const ProductChoice choice = choose_product(db(), m, product.code, today(), false, today());
        SaleEntry e;
        for (const BatchRow& b : choice.batches)
            if (b.a_sqty >= qty) {
                e.batch = b;
                break;
            }
        if (!e.batch)
            throw Failed("no batch of " + product.text.toStdString() + " holds " + std::to_string(qty));
        e.slot = slot;
        e.mcode = product.code;
        e.product = product.text;
        e.qty = qty;
        e.rate = e.batch->rate;
        e.packing = choice.packing.toInt();
        e.bill_date = today();
        e.bill_no = bill.mark(slot).bill_no;
        // The clerk answers Yes to every question the line raises.
        const SalePlan plan = plan_sale_line(m, e);
        if (plan.stop != EntryField::none)
            throw Failed("sale line stopped");
        const LineWrite w = write_sale_line(db(), m, e, plan, s_.cur_user_id);
        if (!w.ok)
            throw Failed("sale line refused: " +
                         (w.refusal ? w.refusal->prompt.toStdString() : std::string()));
        bill.append(sale_bill_line(e, plan, w.code));
        rewrite_slot_file(s_.user_temp_dir, m, bill, slot, s_.user_name);
    }

    void add_return_line(BillSlots& bill)
    {
        const ListEntry& product = products_.front();
        ReturnEntry e;
        e.mcode = product.code;
        e.product = product.text;
        e.qty = 1 + pick(2);
        e.batch = "R" + QString::number(1 + pick(5));
        e.exp_text = today().addYears(2).toString("MM/yy");
        e.mrp = Money::whole(50);
        e.unit_rate = Money::whole(5);
        e.rate = Money::whole(4);
        e.tax_rate = Money::whole(5);
        e.packing = 10;
        e.bill_date = today();
        const ReturnCheck c = check_return_line(e);
        if (c.stop != EntryField::none)
            throw Failed("return stopped");
        const LineWrite w = write_return_line(db(), e, s_.cur_user_id);
        if (!w.ok)
            throw Failed("return refused");
        bill.append_return(return_grid_line(e, w.code));
    }

    // SAVE of a slot as the form's SAVE does it: a new bill takes the held
    // returns as its credit note (the clerk answers Yes), a saved bill
    // opened for modification keeps its numbers.
    void save_slot(const QString& kind, const SaleBillMember& m, BillSlots& bill, int slot)
    {
        SaveParty p;
        p.adr1 = "WALK IN";
        p.doc_adr = "DR MENON";
        if (m.save.demands == billing::SaveDemand::customer) {
            if (customers_.empty())
                throw Failed("no customers listed");
            p.customer_chosen = true;
            p.cuscode = customers_.front().code;
            p.customer_text = customers_.front().text;
        }
        if (const std::optional<SaveRefusal> refusal = check_save_party(m, bill_limits(s_), today(), p))
            throw Failed("save refused: " + refusal->box.prompt.toStdString());
        SaveRequest r;
        r.slot = slot;
        r.line_codes = bill.codes(slot);
        r.user_id = s_.cur_user_id;
        r.modified = bill.mark(slot).modified;
        if (r.modified) {
            r.bill_no = bill.mark(slot).bill_no;
            r.vno = bill.mark(slot).vno;
        } else {
            for (const ReturnLine& ret : bill.returns()) r.return_codes.push_back(ret.code);
        }
        r.stamp = stamp_values(p, today());
        announce(kind, slot, r.line_codes, r.return_codes);
        const SaveOutcome o = save_bill(db(), m, r);
        if (!o.ok)
            throw Failed(save_failed_box().prompt.toStdString());
        saved(kind, o.bill.bill_no, o.bill.vno, o.bill.cr_note_no);
        for (long code : r.line_codes) bill.remove(code);
        for (long code : r.return_codes) bill.remove_return(code);
        empty_saved_slot(bill, slot, today());
        file_saved_bill(s_.user_temp_dir, m, slot, o.bill.bill_no);
    }

    // ---- The customer credit note ----

    void open_note_form()
    {
        const stock_in::StockInMember& m = stock_in::cr_note_member();
        if (!m.drafts.reloaded || !stock_in::has_drafts(db(), s_.cur_user_id, m.op))
            return;
        std::vector<long> lines;
        for (const stock_in::StoredLine& l : stock_in::load_unsaved_lines(db(), m, s_.cur_user_id, m.op))
            lines.push_back(l.code);
        say("RELOADED note lines " + codes_text(lines) + " returns -");
        if (!lines.empty())
            save_note(lines);
    }

    void new_note()
    {
        const stock_in::StockInMember& m = stock_in::cr_note_member();
        refresh(cashbill_member());
        std::vector<long> lines;
        const int count = 1 + pick(2);
        for (int i = 0; i < count; ++i) {
            stock_in::StockLine l;
            l.mcode = products_[size_t(pick(int(products_.size())))].code;
            l.batch = "N" + QString::number(1 + pick(5));
            l.exp_dt = QDate(today().addYears(2).year(), today().month(), 1);
            l.p_sqty = 1 + pick(3);
            l.packing = 10;
            l.p_rate = l.rate = Money::whole(10);
            l.mrp = Money::whole(100);
            l.mrp_in = Money::whole(105);
            l.p_tax = l.tax_rate = Money::whole(5);
            l.line_date = today();
            stock_in::EntryHeader h;
            h.supcode = m.party_code;
            const stock_in::WriteOutcome out = stock_in::add_stock_line(db(), m, h, l, s_.cur_user_id, false);
            if (!out.ok)
                throw Failed("credit-note line refused: " + out.prompt.toStdString());
            lines.push_back(out.code);
        }
        save_note(lines);
    }

    void save_note(const std::vector<long>& lines)
    {
        const stock_in::StockInMember& m = stock_in::cr_note_member();
        stock_in::StockDocument d;
        d.header.supcode = m.party_code;
        d.header.bill_no = "0";
        d.header.bill_date = d.header.input_date = today();
        d.cust_name = "WALK IN";
        d.line_codes = lines;
        announce("note", 0, lines, {});
        const stock_in::SaveOutcome o = stock_in::save_stock_entry(db(), m, d, s_.cur_user_id);
        if (!o.ok)
            throw Failed(o.prompt.toStdString());
        saved("note", o.number, o.vno, 0);
    }

    // ---- What the test reads ----

    void announce(const QString& kind, int slot, const std::vector<long>& lines,
                  const std::vector<long>& returns)
    {
        say("SAVE " + kind + " slot " + QString::number(slot) + " lines " + codes_text(lines) + " returns " +
            codes_text(returns));
        // Held before the SAVE until the test says go: it takes a row the
        // SAVE needs in between.
        if (pause_ && QTextStream(stdin).readLine().isNull())
            throw Failed("standard input closed");
    }

    void saved(const QString& kind, long number, long vno, long cr_note)
    {
        ++saves;
        say("SAVED " + kind + " number " + QString::number(number) + " vno " + QString::number(vno) +
            " cr_note " + QString::number(cr_note));
    }

    SharedState& s_;
    std::mt19937 rng_;
    bool pause_ = false;
    std::vector<ListEntry> products_, customers_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption app_path("app-path", "program folder (settings, server address and port)",
                                      "dir");
    const QCommandLineOption datafile("datafile", "data file to log on to", "name");
    const QCommandLineOption user("user", "user to log on as", "name");
    const QCommandLineOption scratch("scratch", "the user's scratch folder (slot files)", "dir");
    const QCommandLineOption seed("seed", "seed of the documents written", "n", "1");
    const QCommandLineOption saves("saves", "SAVEs after which the run ends (0: the reloaded drafts only)",
                                   "n", "-1");
    const QCommandLineOption pause("pause-before-save", "wait for a line on standard input before each SAVE");
    parser.addOptions({app_path, datafile, user, scratch, seed, saves, pause});
    parser.process(app);

    // The password is the first line of standard input.
    const QString password = QTextStream(stdin).readLine();
    SharedState state;
    ScriptedMsgBox boxes;
    state.msg = &boxes;
    state.app_path = parser.value(app_path);
    const ServerPlace place = read_server_place(state.app_path);
    state.db_server = place.address;
    state.db_port = QString::number(place.port);
    state.sel_datafile = parser.value(datafile);
    const GoResult go = log_on(state, server_access(state.app_path, state.db_server, state.db_port),
                               parser.value(datafile), parser.value(user), password);
    if (go.outcome != GoOutcome::ok) {
        say("FAILED log-on " + QString::number(int(go.outcome)) + " " + go.detail);
        return 2;
    }
    state.user_temp_dir = parser.value(scratch);
    say("PID " + QString::number(state.conn.backend_pid()));

    const int limit = parser.value(saves).toInt();
    Workstation w(state, parser.value(seed).toUInt(), parser.isSet(pause));
    try {
        w.open_forms();
        say("OPENED");
        for (int turn = 0; limit < 0 || (limit > 0 && w.saves < limit); ++turn) w.write_document(turn);
        say("DONE");
        return 0;
    } catch (const std::exception& e) {
        say(QString("FAILED ") + e.what());
        return 2;
    }
}
