/*
 * Drives the ledger-account list and the opening-balance list through their own buttons and checks
 * what reaches the printer or the preview. The fixture swaps in a PDF print service and a preview
 * opener that records requests, then puts a few accounts with known balances into the data file. A
 * click leaves the report path and selection in the shared state, and the tests compare these with
 * the caught request and its document. Both swapped services are global, so they have to be put
 * back after each test. The last test checks the report descriptions alone, without a form or a
 * data file.
 */
#include "masters_fixture.h"
#include "support/source_dir.h"

#include "report/printing.h"
#include "report/document.h"
#include "report/print_services.h"
#include "report/report.h"
#include "masters/account_lists.h"
#include "masters/chart_of_accounts.h"
#include "masters/forms/led_list.h"
#include "masters/ledger_accounts.h"
#include "masters/ledger_groups.h"

#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

namespace {

// The accounts made here fix the record counts the tests expect: one credit balance, one debit
// balance, and one discontinued account.
class AccountListPrint : public MastersTest {
protected:
    // Holds the PDF files of the draft prints; the directory goes with the fixture, so a test can
    // still read a job's file after the click.
    QTemporaryDir out;
    // Borrowed, not owned: it points into the installed service and must not be used once TearDown
    // has installed the previous one.
    report::PdfPrintService* printer = nullptr;
    std::unique_ptr<PrintService> previous_printer;
    PreviewOpener previous_opener;
    // Requests in the order of the clicks; the tests read the last one.
    std::vector<PreviewRequest> previews;

    void SetUp() override
    {
        auto service = std::make_unique<report::PdfPrintService>(out.path());
        // The pointer is taken before the move, after which `service` is empty.
        printer = service.get();
        previous_printer = install_print_service(std::move(service));
        // The opener captures this fixture, so it must be replaced before the fixture is
        // destroyed; TearDown does that.
        previous_opener = set_preview_opener([this](SharedState&, const PreviewRequest& r) {
            previews.push_back(r);
            return true;
        });
        state.app_path = tarvo::test::source_dir();

        const long long town = column("insert into city (name) values ('KOCHI') returning code").toLongLong();
        add("Abc Traders", group_suppliers, "500", true, town);
        // The key is kept because the next statement marks this account as discontinued, which
        // makes it the single record of that list.
        const long long xyz = add("Xyz Agencies", group_suppliers, "300", false, town);
        db().run_sql("update ledger_acts set stop_billing = 1 where code = ?", {xyz});
        // Its only balance is unaccounted: a zero opening balance.
        AccountInput in;
        in.name = "Unaccounted Only";
        // A group other than the suppliers' one, so this account does not turn up among the Sundry
        // Creditors.
        in.type = 34;
        in.un_opbal = "50";
        ASSERT_TRUE(add_ledger_account(db(), in).ok());
    }
    void TearDown() override
    {
        set_preview_opener(previous_opener);
        install_print_service(std::move(previous_printer));
        // The forms change the group-tree flag in these options, so the defaults are put back.
        state.rpt_window_options = RptWindowOptions();
    }
    // Saves an account with an opening balance on the given side; "500" as credit is stored as
    // -500, "300" as debit as 300.
    long long add(const QString& name, long long type, const QString& opbal, bool credit, long long city)
    {
        AccountInput in;
        in.name = name;
        in.type = type;
        in.opbal = opbal;
        in.opbal_credit = credit;
        in.city = city;
        const SaveResult r = add_ledger_account(db(), in);
        EXPECT_TRUE(r.ok()) << r.refusal.text.toStdString();
        return r.key;
    }
    // Counts the rows in the data file, so the expected numbers follow the delivered chart of
    // accounts. The condition is pasted into the SQL as it stands; the default "true" counts every
    // account.
    int accounts(const QString& where = "true")
    {
        return column("select count(*) from ledger_acts where " + where).toInt();
    }
};

}  // namespace

// Each list of the account-list form: its template, selection, heading and
// group tree, the 8.5 x 12 inch form in every display mode, and the group
// tree switched on again afterwards.
TEST_F(AccountListPrint, AccountListFormRunsEachList)
{
    auto* f = new led_list(state);
    EXPECT_TRUE(f->Option1->isChecked());
    EXPECT_TRUE(f->Optprv->isChecked());
    // One row for each list: the button to choose, then what the click must leave in the state and
    // in the request.
    struct Case {
        QRadioButton* option;
        const char* path;
        const char* selection;
        bool group_tree;
        int records;
        const char* text;  // a line of the heading
    } cases[] = {
        {f->Option1, "mas_rpts/led_list.rpt", "", false, accounts(),
         "List Of Ledger Accounts, Alphabetical. Discontinued Accounts Are Marked With **"},
        {f->Option3, "mas_rpts/led_city_list.rpt", "{ledger_acts.code}>100", true, accounts("code > 100"),
         "City : KOCHI"},
        {f->Option4, "mas_rpts/led_list.rpt", "{ledger_acts.stop_billing}=1", false, 1, "Xyz Agencies **"},
        {f->Option5, "mas_rpts/led_grp_act_list.rpt", "", true, accounts(), "Sundry Creditors"},
    };
    for (const Case& c : cases) {
        c.option->setChecked(true);
        // Set to false first, so that finding it true after the click proves the form switched it
        // on. For the lists without a tree, the request must still carry false, so the form has to
        // use one value for the preview and leave another behind.
        state.rpt_window_options.has_group_tree = false;
        f->Command1->click();
        // A fatal check, since back() on an empty vector is undefined.
        ASSERT_FALSE(previews.empty()) << c.path;
        const PreviewRequest& p = previews.back();
        EXPECT_TRUE(state.rpt_path.endsWith(c.path)) << state.rpt_path.toStdString();
        // The selection is compared as text, so a change of spacing inside the formula fails here
        // even if it means the same.
        EXPECT_EQ(state.rpt_selection, c.selection);
        EXPECT_EQ(p.options.has_group_tree, c.group_tree) << c.path;
        EXPECT_TRUE(state.rpt_window_options.has_group_tree);
        EXPECT_EQ(p.window, QRect(0, 0, 1024, 740));
        EXPECT_EQ(p.zoom, 114);
        // 12 inches of 25.4 mm make 304.8 mm.
        EXPECT_NEAR(p.page_mm.height(), 304.8, 0.01) << c.path;
        if (c.records >= 0) {
            EXPECT_EQ(p.document->records, c.records) << c.path;
        }
        EXPECT_TRUE(p.document->plain_text().contains(c.text)) << c.path;
    }
    // The screen layout keeps the paper form; the draft print prints one copy.
    f->Option3->setChecked(true);
    // The screen layout uses a template of its own, named with "_s" after the same base name.
    f->Optscr->setChecked(true);
    f->Command1->click();
    EXPECT_TRUE(state.rpt_path.endsWith("mas_rpts/led_city_list_s.rpt")) << state.rpt_path.toStdString();
    EXPECT_NEAR(previews.back().page_mm.height(), 304.8, 0.01);
    EXPECT_EQ(previews.back().document->records, accounts("code > 100"));
    f->Optprt->setChecked(true);
    f->Command1->click();
    // The clicks before this one went to the preview, so the single job proves that they printed
    // nothing.
    ASSERT_EQ(printer->jobs().size(), 1u);
    EXPECT_EQ(printer->jobs().back().page, paper_8x12);
    // No message box came up during any of the runs.
    EXPECT_TRUE(msg.shown().empty());
    f->close();
}

// "Groupwise" lists every group that holds accounts, in the order of the
// tree, each with its accounts' codes, names and balances: a new group under
// the suppliers' root follows that root, before the next branch.
TEST_F(AccountListPrint, GroupwiseListsEachGroupWithItsAccounts)
{
    // The group is named under its parent by the parent's name; the key that comes back serves as
    // the account's type below.
    const SaveResult g = add_ledger_group(db(), {"Local Suppliers", "Sundry Creditors", false});
    ASSERT_TRUE(g.ok());
    const long long local = add("Rao Medicals", g.key, "1250.50", true, 0);
    auto* f = new led_list(state);
    f->Option5->setChecked(true);
    // One click for each mode: the draft goes to the printer as a PDF, the screen layout to the
    // preview, so the same content can be checked in both.
    for (QRadioButton* mode : {f->Optprt, f->Optscr}) {
        mode->setChecked(true);
        f->Command1->click();
    }
    ASSERT_EQ(printer->jobs().size(), 1u);
    QProcess pdftotext;
    // "-layout" keeps the columns in their printed places and "-" sends the text to standard
    // output, where it is read below.
    pdftotext.start("pdftotext", {"-layout", printer->jobs().back().file, "-"});
    // Waits without a time limit; the call returns false if the program did not start, which ends
    // the test here.
    ASSERT_TRUE(pdftotext.waitForFinished(-1));
    const QString draft = QString::fromUtf8(pdftotext.readAllStandardOutput());
    const QString screen = previews.back().document->plain_text();
    for (const QString& text : {draft, screen}) {
        EXPECT_TRUE(text.contains("List Of Ledger Accounts Grouped By Account Type")) << text.toStdString();
        // Not the whole report but marks along it. The new account's code stands between its group
        // and its name, which ties the three together.
        const QStringList in_order{"Cash-In-Hand",
                                   "CASH",
                                   "Sundry Creditors",
                                   "Abc Traders",
                                   "Xyz Agencies **",
                                   "Local Suppliers",
                                   QString::number(local),
                                   "Rao Medicals",
                                   "1250.50",
                                   "Suspense Account",
                                   "Indirect Expenses",
                                   "Sales Accounts"};
        // Each search starts where the last match ended, so a text that appears only earlier in
        // the report counts as missing. "Rao Medicals" found at 400 has 12 characters, so
        // "1250.50" is looked for from 412 on.
        qsizetype at = 0;
        for (const QString& t : in_order) {
            const qsizetype found = text.indexOf(t, at);
            EXPECT_GE(found, 0) << t.toStdString() << " after " << at << "\n" << text.toStdString();
            // After a miss the position stays where it was, so the remaining texts are still
            // checked and reported.
            if (found >= 0)
                at = found + t.size();
        }
        EXPECT_TRUE(text.contains("Cr")) << text.toStdString();
    }
    EXPECT_EQ(previews.back().document->records, accounts());
    EXPECT_TRUE(msg.shown().empty());
    f->close();
}

// The five selections are run in both orders, alphabetical and groupwise, which makes ten previews
// before the totals are looked at.
TEST_F(AccountListPrint, OpeningBalanceListSelectsByBalance)
{
    auto* f = new opbal_list(state);
    EXPECT_TRUE(f->Opt1->isChecked());
    EXPECT_TRUE(f->opt3->isChecked());
    EXPECT_TRUE(f->Optprv->isChecked());
    // The counts follow from the fixture: Abc Traders stands at -500 and Xyz Agencies at 300, so
    // one is below zero, one above, and the other accounts, including the one with an unaccounted
    // balance, are at zero.
    struct Case {
        QRadioButton* option;
        const char* selection;
        int records;
    } cases[] = {
        {f->opt3, "", accounts()},
        {f->opt4, "{ledger_acts.opbal}<0", 1},
        {f->opt5, "{ledger_acts.opbal}<>0", 2},
        {f->opt6, "{ledger_acts.opbal}=0", accounts() - 2},
        {f->opt7, "{ledger_acts.opbal}>0", 1},
    };
    for (QRadioButton* order : {f->Opt1, f->Opt2}) {
        order->setChecked(true);
        for (const Case& c : cases) {
            c.option->setChecked(true);
            // Set to true first, the opposite of what is expected, so that false afterwards proves
            // the form switched it off. Unlike the account list, this form leaves the tree off.
            state.rpt_window_options.has_group_tree = true;
            f->Command1->click();
            ASSERT_FALSE(previews.empty());
            const PreviewRequest& p = previews.back();
            // The order picks the template, "_A" for alphabetical and "_G" for groupwise; the
            // selection does not change it.
            const QString path = order == f->Opt1 ? "acc_rpts/opbal_list_A.rpt" : "acc_rpts/opbal_list_G.rpt";
            EXPECT_TRUE(state.rpt_path.endsWith(path)) << state.rpt_path.toStdString();
            EXPECT_EQ(state.rpt_selection, c.selection);
            EXPECT_EQ(p.document->records, c.records) << c.selection;
            EXPECT_FALSE(p.options.has_group_tree);
            EXPECT_FALSE(state.rpt_window_options.has_group_tree);
            EXPECT_NEAR(p.page_mm.height(), 304.8, 0.01);
        }
    }
    // The totals: 300.00 debit against 500.00 credit.
    f->opt3->setChecked(true);
    f->Opt1->setChecked(true);
    f->Command1->click();
    const QString text = previews.back().document->plain_text();
    EXPECT_TRUE(text.contains("List Of Opening Balance - Alphabetical.")) << text.toStdString();
    EXPECT_TRUE(text.contains("300.00")) << text.toStdString();
    EXPECT_TRUE(text.contains("500.00")) << text.toStdString();
    EXPECT_TRUE(text.contains("200.00")) << text.toStdString();  // the difference, on the credit side

    f->Optscr->setChecked(true);
    f->Opt2->setChecked(true);
    f->Command1->click();
    EXPECT_TRUE(state.rpt_path.endsWith("acc_rpts/opbal_list_G_s.rpt")) << state.rpt_path.toStdString();
    EXPECT_NEAR(previews.back().page_mm.height(), 304.8, 0.01);
    EXPECT_TRUE(previews.back().document->plain_text().contains("Account Type : Sundry Creditors"));
    EXPECT_TRUE(msg.shown().empty());
    f->close();
}

// A plain TEST, because the descriptions are worked out from the enum values without the data
// file.
TEST(AccountListReports, HeadingsAndSelections)
{
    const AccountListReport g = account_list_report(AccountListKind::groupwise);
    EXPECT_EQ(g.base_name, "led_grp_act_list");
    // The single quotes belong to the value, so the heading is compared with them.
    EXPECT_EQ(g.heading,
              "'List Of Ledger Accounts Grouped By Account Type. Discontinued Accounts Are Marked With **.'");
    EXPECT_EQ(account_list_report(AccountListKind::discontinued).heading,
              "'List Of Discontinued Ledger Accounts.'");
    const AccountListReport o =
        opening_balance_report(OpeningBalanceOrder::groupwise, OpeningBalanceSelection::zero);
    // Opening-balance reports have a folder of their own, apart from the account lists under
    // "mas_rpts".
    EXPECT_EQ(o.folder, "acc_rpts");
    EXPECT_EQ(o.heading, "'List Of Opening Balance - Groupwise.'");
    EXPECT_FALSE(o.group_tree);
}
