#include "bill_fixture.h"
#include "core/return_rows.h"
#include "main_window/forms/mdiform1.h"
#include "report/bill_printers.h"
#include "report/printing.h"
#include "report/document.h"
#include "report/forms/report_preview.h"
#include "report_test_support.h"
#include "support/test_db.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>

using namespace tarvo;
using namespace tarvo::test;

namespace {

class BillPrintersTest : public DataFileTest {
protected:
    BillPrintersTest()
    {
        state.app_path = source_dir();
        add_masters(db());
        add_cash_bills(db());
        state.load_options();  // a new data file: eight_by_four, Format 1
        previous_mode_ = set_preview_mode_source([this] { return preview_mode_; });
    }
    ~BillPrintersTest() override { set_preview_mode_source(previous_mode_); }

    QString last_job_text() const
    {
        return printers_.jobs().empty() ? QString() : pdf_text(printers_.jobs().back().file);
    }
    double last_job_height() const { return pdf_page_sizes(printers_.jobs().back().file).at(0).height(); }

    // The line of the PDF text that holds `key`.
    static QString line_with(const QString& text, const QString& key)
    {
        for (const QString& l : text.split('\n'))
            if (l.contains(key))
                return l.simplified();
        return QString();
    }

    PrintToFiles printers_;
    bool preview_mode_ = false;
    PreviewModeSource previous_mode_;
};

using report_bills = BillPrintersTest;

}  // namespace

TEST_F(report_bills, CashBillShowsItsLinesVatSplitAndTotal)
{
    const ReportResult r = print_cash_bill(state, 17);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(printers_.jobs().size(), 1u);
    EXPECT_EQ(printers_.jobs()[0].printer, "TEST");
    const QString text = last_job_text();

    EXPECT_EQ(line_with(text, "PARACETAMOL 500"),
              "1 PARACETAMOL 500 10 CIP B1 06/10 0.00 10 1.5000 5.00 0.00 15.75")
        << text.toStdString();
    EXPECT_EQ(line_with(text, "AMOXYCILLIN 250"),
              "2 AMOXYCILLIN 250 10 CIP A7 12/10 0.00 3 10.0000 13.50 10.00 30.65");
    EXPECT_EQ(line_with(text, "COTTON ROLL"), "3 COTTON ROLL 10 CIP C3 12/10 0.00 2 12.0000 0.00 0.00 24.00");
    // Class, gross, discount, taxable, VAT; then the totals on the right.
    EXPECT_TRUE(line_with(text, "VAT 5%").startsWith("VAT 5% 15.00 0.00 15.00 0.75")) << text.toStdString();
    EXPECT_TRUE(line_with(text, "VAT 13.5%").startsWith("VAT 13.5% 30.00 3.00 27.00 3.65"))
        << text.toStdString();
    EXPECT_TRUE(line_with(text, "Exempt").startsWith("Exempt 24.00 0.00 24.00 0.00")) << text.toStdString();
    EXPECT_TRUE(line_with(text, "AMOUNT PAYABLE").endsWith("AMOUNT PAYABLE : 70.40")) << text.toStdString();
    for (const char* want : {"SHANTI MEDICALS", "CASH BILL", "Bill No : 17", "Date : 04/05/2009",
                             "MEERA NAIR", "DR. JOSE", "TIN32070001"})
        EXPECT_TRUE(text.contains(want)) << want;
    EXPECT_FALSE(text.contains("DOLO 650"));
    EXPECT_FALSE(text.contains("CROCIN"));
    EXPECT_NEAR(last_job_height(), 101.6, 0.4);  // cash_paper "eight_by_four"
}

TEST_F(report_bills, EachDocumentAndFormatHasItsOwnLayout)
{
    BillLine l;
    l.mcode = 2, l.sqty = 3, l.rate = "10.00", l.disc = "10", l.tax_rate = "13.5";
    l.op = 1, l.number = 5, l.cust_name = "MEERA NAIR";
    add_bill_line(db(), l);
    l.op = 3, l.number = 7, l.cuscode = "150";
    add_bill_line(db(), l);

    struct Doc {
        ReportResult (*print)(SharedState&, long);
        long number;
        const char* title;
        const char* party;
    };
    const Doc docs[] = {
        {print_cash_bill, 17, "CASH BILL", "MEERA NAIR"},
        {print_counter_bill, 5, "COUNTER BILL", "MEERA NAIR"},
        {print_credit_bill, 7, "CREDIT BILL", "RAVI KUMAR"},
    };
    for (const Doc& d : docs) {
        std::set<QString> layouts;
        for (int format = 1; format <= 4; ++format) {
            state.cust_opt_rec.bill_format = format;
            const ReportResult r = d.print(state, d.number);
            ASSERT_TRUE(r.ok) << d.title << " format " << format << ": " << r.error.toStdString();
            const QString text = last_job_text();
            EXPECT_TRUE(text.contains("AMOXYCILLIN 250")) << d.title << " format " << format;
            EXPECT_TRUE(text.contains(d.party)) << d.title << " format " << format;
            // Pre Printed stationery carries its own captions.
            EXPECT_EQ(text.contains(d.title), format != 4) << d.title << " format " << format;
            layouts.insert(text.simplified());
        }
        EXPECT_EQ(layouts.size(), 4u) << d.title;
    }
}

TEST_F(report_bills, NotesPrintTheirOwnRows)
{
    BillLine l;
    l.op = 10, l.number = 3, l.cuscode = "160", l.mcode = 5, l.rate = "8.00", l.sqty = 4;
    add_bill_line(db(), l);
    db().run_sql(
        "insert into inventory (code, op, cr_note_no, vdate, mcode, batch, exp_dt, p_sqty, packing, rate, "
        "p_rate, "
        "tax_rate, vat4_pur, vat4_amt, row_amt, cust_name) "
        "values (900, 2, 5, '2009-05-04', 1, 'B1', '2010-06-01', 2, 10, 1.5, 1.5, 5, 3.00, 0.15, 3.15, "
        "'ANIL')");

    ASSERT_TRUE(print_debit_note(state, 3).ok);
    QString text = last_job_text();
    for (const char* want : {"DEBIT NOTE", "PHARMA DISTRIBUTORS", "TIN32079999", "CROCIN ADVANCE", "33.60"})
        EXPECT_TRUE(text.contains(want)) << want << "\n" << text.toStdString();

    ASSERT_TRUE(print_cr_note(state, 5).ok);
    text = last_job_text();
    for (const char* want : {"CREDIT NOTE", "No : 5", "ANIL", "PARACETAMOL 500", "3.15"})
        EXPECT_TRUE(text.contains(want)) << want << "\n" << text.toStdString();
    EXPECT_TRUE(line_with(text, "VAT 5%").startsWith("VAT 5% 3.00 0.00 0.15")) << text.toStdString();
}

// A supplier's debit note prints as a bill does: each line's rate to its
// four places (quantity × rate less discount plus VAT is its amount), each
// class's figures rounded once, and Gross − Discount + VAT + Round Off as
// the NET AMOUNT, the sum of the lines. Five lines of 1.6633, three at 5 %
// and two at 13.5 %, are 8.32 + 0.70 against lines of 9.03.
TEST_F(report_bills, ADebitNoteAddsUpAsABillDoes)
{
    BillLine l;
    l.op = 10, l.number = 42, l.rate = "1.6633", l.cuscode = "160";
    for (int mcode : {1, 1, 1, 2, 2}) {
        l.mcode = mcode, l.tax_rate = mcode == 1 ? "5" : "13.5";
        add_bill_line(db(), l);
    }
    ASSERT_TRUE(print_debit_note(state, 42).ok);
    const QString text = last_job_text();
    int lines = 0;
    for (const QString& row : text.split('\n')) {
        const QRegularExpressionMatch m =
            QRegularExpression(" ([0-9]+) +([0-9.]+) +([0-9.]+) +([0-9.]+) +([0-9.]+)$").match(row);
        if (!row.contains("PARACETAMOL") && !row.contains("AMOXYCILLIN"))
            continue;
        ++lines;
        ASSERT_TRUE(m.hasMatch()) << row.toStdString();
        const Money rate = Money::from_text(m.captured(2));
        const Money net = rate * m.captured(1).toLong() - (rate * m.captured(1).toLong()).percent(Money::from_text(m.captured(4)));
        EXPECT_EQ((net + net.percent(Money::from_text(m.captured(3)))).round2().fmt2(), m.captured(5)) << row.toStdString();
    }
    EXPECT_EQ(lines, 5);
    EXPECT_TRUE(line_with(text, "VAT 5%").startsWith("VAT 5% 4.99 0.25")) << text.toStdString();
    EXPECT_TRUE(line_with(text, "VAT 13.5%").startsWith("VAT 13.5% 3.33 0.45")) << text.toStdString();
    EXPECT_TRUE(line_with(text, "Gross :").endsWith("Gross : 8.32")) << text.toStdString();
    EXPECT_TRUE(line_with(text, "VAT :").endsWith("VAT : 0.70")) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Round O(ff|\\x{FB00}) ?: +0\\.01"))) << text.toStdString();
    EXPECT_TRUE(line_with(text, "NET AMOUNT").endsWith("NET AMOUNT : 9.03")) << text.toStdString();
}

// A credit note's line prints the VAT rate its VAT and its class were
// worked out at (`p_tax`), also where the rate of its accounts
// (`tax_rate`) differs: 2 × 10.0000 less 2.5 % at 5 % is 20.48, in the class
// of 5 %; beside it a line whose two rates agree.
TEST_F(report_bills, ACreditNotePrintsTheRateItsVatWasWorkedAt)
{
    const QStringList columns{"code",   "cr_note_no", "vdate", "mcode", "batch",    "exp_dt",   "p_sqty",
                              "packing", "p_rate",    "disc",  "p_tax", "tax_rate", "cust_name"};
    for (const QVariantList& row :
         {QVariantList{901, 6, QDate(2009, 5, 4), 1, "B1", QDate(2010, 6, 1), 2, 10, "10.00", "2.5", "5", "13.5",
                       "D'SOUZA"},
          QVariantList{902, 6, QDate(2009, 5, 4), 2, "A7", QDate(2010, 12, 1), 1, 10, "10.00", "0", "13.5", "13.5",
                       "D'SOUZA"}})
        db().run_sql(return_rows::insert_statement(columns, return_rows::json_row_source()),
                     {return_rows::row_json(columns, row)});
    ASSERT_TRUE(print_cr_note(state, 6).ok);
    const QString text = last_job_text();
    EXPECT_TRUE(line_with(text, "PARACETAMOL 500").endsWith("2 10.0000 2.50 5.00 20.48")) << text.toStdString();
    EXPECT_TRUE(line_with(text, "AMOXYCILLIN 250").endsWith("1 10.0000 0.00 13.50 11.35")) << text.toStdString();
    EXPECT_TRUE(line_with(text, "VAT 5%").startsWith("VAT 5% 20.00 0.50 0.98")) << text.toStdString();
    EXPECT_TRUE(line_with(text, "VAT 13.5%").startsWith("VAT 13.5% 10.00 0.00 1.35")) << text.toStdString();
}

// A bill whose lines' rounded amounts differ from its gross less discount
// plus VAT prints the round-off among those sums, above the amount payable
// and clear of every other text: five lines of 1.6633, three at 5 % and two
// at 13.5 %, are 8.32 + 0.70 against lines of 9.03.
TEST_F(report_bills, TheRoundOffStandsWithTheSumsItCompletes)
{
    for (int op : {1, 2, 3}) {
        BillLine l;
        l.op = op, l.number = 40, l.rate = "1.6633", l.cuscode = op == 3 ? "160" : "0";
        for (int mcode : {1, 1, 1, 2, 2}) {
            l.mcode = mcode, l.tax_rate = mcode == 1 ? "5" : "13.5";
            add_bill_line(db(), l);
        }
    }
    using Print = ReportResult (*)(SharedState&, long);
    for (const auto& [kind, print] : {std::pair<const char*, Print>{"counter", print_counter_bill},
                                      {"cash", print_cash_bill},
                                      {"credit", print_credit_bill}})
        for (int format : {1, 3}) {
            SCOPED_TRACE(std::string(kind) + " bill, format " + std::to_string(format));
            state.cust_opt_rec.bill_format = format;
            const ReportResult r = print(state, 40);
            ASSERT_TRUE(r.ok && r.document);
            const report::Page& page =
                r.document->pages.empty() ? r.document->maker->page(0) : r.document->pages.front();
            const auto find = [&](const QRegularExpression& re) -> const report::DrawOp* {
                for (const report::DrawOp& op : page.ops)
                    if (op.kind == report::DrawOp::Kind::text && re.match(op.text).hasMatch())
                        return &op;
                return nullptr;
            };
            const report::DrawOp* vat = find(QRegularExpression("^(VAT :|Add VAT)$"));
            const report::DrawOp* payable = find(QRegularExpression("^(AMOUNT PAYABLE :|Amount Payable)$"));
            const report::DrawOp* round_off = find(QRegularExpression("^Round Off"));
            ASSERT_TRUE(vat && payable && round_off);
            EXPECT_GT(round_off->rect.top(), vat->rect.top());
            EXPECT_LT(round_off->rect.top(), payable->rect.top());
            EXPECT_LT(round_off->rect.left(), payable->rect.right());
            EXPECT_GT(round_off->rect.right(), payable->rect.left()) << "the round-off stands beside the sums";
            for (const report::DrawOp& op : page.ops)
                if (&op != round_off && op.kind == report::DrawOp::Kind::text && !op.text.isEmpty()) {
                    EXPECT_FALSE(op.rect.intersects(round_off->rect)) << op.text.toStdString();
                }
            EXPECT_TRUE(last_job_text().contains(QRegularExpression("Round O(ff|\\x{FB00}) ?:? +0\\.01")));
        }
}

// A bill longer than a page of the stationery (Format 4 takes 12 lines a
// page) carries the bill's whole foot on every page: its taxable values,
// VAT, round-off and amount payable, the VAT the books take for it. Thirty
// lines of 1.6633 at 5 %, 13.5 % and exempt, less 2.5 %.
TEST_F(report_bills, EveryPageOfAPrePrintedBillCarriesTheBillsFoot)
{
    for (int op : {1, 2, 3}) {
        BillLine l;
        l.op = op, l.number = 41, l.rate = "1.6633", l.disc = "2.5", l.cuscode = op == 3 ? "160" : "0";
        for (int i = 0; i < 30; ++i) {
            l.mcode = 1 + i % 3, l.sqty = 1 + i % 4;
            l.tax_rate = l.mcode == 1 ? "5" : l.mcode == 2 ? "13.5" : "0";
            add_bill_line(db(), l);
        }
    }
    state.cust_opt_rec.bill_format = 4;
    using Print = ReportResult (*)(SharedState&, long);
    for (const auto& [column, print] : {std::pair<const char*, Print>{"counter_no", print_counter_bill},
                                        {"cash_no", print_cash_bill},
                                        {"credit_no", print_credit_bill}}) {
        SCOPED_TRACE(column);
        const ReportResult r = print(state, 41);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const auto books = db().rows(QString("select round(sum(vat4_amt), 2) + round(sum(vat12_amt), 2) as vat, "
                                             "sum(row_amt) as payable from bills where %1 = 41")
                                         .arg(column));
        const Money vat = Money::from_variant(books[0].value("vat"));
        const Money payable = Money::from_variant(books[0].value("payable"));
        const std::vector<PrePrintedFoot> feet = pre_printed_feet(printers_.jobs().back().file);
        EXPECT_EQ(feet.size(), 3u);
        for (size_t page = 0; page < feet.size(); ++page) {
            const PrePrintedFoot& f = feet[page];
            const std::string at = "page " + std::to_string(page + 1) + ": " + f.words.toStdString();
            EXPECT_EQ(f.number, 41) << at;
            EXPECT_EQ(f.lines, 3) << at;
            EXPECT_EQ(f.vat.fmt2(), vat.fmt2()) << at;
            EXPECT_EQ(f.payable.fmt2(), payable.fmt2()) << at;
            EXPECT_EQ((f.taxable + f.vat + f.round_off).fmt2(), f.payable.fmt2()) << at;
        }
    }
}

TEST_F(report_bills, PaperFollowsTheCashPaperOption)
{
    struct Case {
        const char* cash_paper;
        ReportResult (*print)(SharedState&, long);
        long number;
        double height;  // of the page printed
    };
    const Case cases[] = {
        {"eight_by_six", print_cash_bill, 17, 152.4},
        {"eight_by_three", print_cash_bill, 17, 76.2},
        {"eight_by_four", print_counter_bill, 1, 101.6},
        {"EIGHT_BY_SIX", print_cash_bill, 17, 101.6},  // not one of the names: the form stays
        {"eight_by_six", print_cr_note, 1, 152.4},
        {"eight_by_three", print_cr_note, 1, 152.4},  // the credit note knows no 8 x 3: the form stays
        {"eight_by_three", print_debit_note, 1, 76.2},
    };
    for (const Case& c : cases) {
        state.cust_opt_rec.cash_paper = c.cash_paper;
        const ReportResult r = c.print(state, c.number);
        ASSERT_TRUE(r.ok) << c.cash_paper << ": " << r.error.toStdString();
        EXPECT_NEAR(last_job_height(), c.height, 0.4) << c.cash_paper;
    }
}

TEST_F(report_bills, BillFormatOutsideOneToFourIsReported)
{
    for (int format : {0, 5, -1}) {
        state.cust_opt_rec.bill_format = format;
        msg.expect(bill_format_missing_text);
        const ReportResult r = print_cash_bill(state, 17);
        EXPECT_FALSE(r.ok);
        msg.expect(bill_format_missing_text);
        EXPECT_FALSE(print_credit_bill(state, 17).ok);
    }
    EXPECT_TRUE(printers_.jobs().empty());
    // The notes have one layout each and do not depend on it.
    EXPECT_TRUE(print_debit_note(state, 1).ok);
}

TEST_F(report_bills, MissingTemplateIsReported)
{
    QTemporaryDir empty;
    state.app_path = empty.path();
    msg.expect("REPORT TEMPLATE NOT FOUND : invoices/cash_bill2.rpt");
    state.cust_opt_rec.bill_format = 2;
    EXPECT_FALSE(print_cash_bill(state, 17).ok);
    EXPECT_TRUE(printers_.jobs().empty());
}

TEST_F(report_bills, NumberWithoutRowsPrintsAnEmptyBill)
{
    const ReportResult r = print_cash_bill(state, 99);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.records, 0);
    EXPECT_EQ(printers_.jobs().size(), 1u);
    EXPECT_FALSE(last_job_text().contains("PARACETAMOL"));
}

TEST_F(report_bills, PreviewModeOpensPreviewsOfTheirSizeButTheCreditBillPrints)
{
    BillLine l;
    l.op = 3, l.number = 7, l.cuscode = "150";
    add_bill_line(db(), l);
    CatchPreviews previews;
    preview_mode_ = true;

    struct Case {
        ReportResult (*print)(SharedState&, long);
        long number;
        QRect window;  // empty: printed
    };
    const Case cases[] = {
        {print_cash_bill, 17, QRect(0, 0, 1078, 724)},
        {print_counter_bill, 1, QRect(0, 0, 1078, 724)},
        {print_cr_note, 1, QRect(0, 0, 1078, 724)},
        {print_debit_note, 1, QRect(0, 0, 800, 600)},
        {print_credit_bill, 7, QRect()},
    };
    for (const Case& c : cases) {
        const size_t previews_before = previews.requests().size();
        const size_t jobs_before = printers_.jobs().size();
        ASSERT_TRUE(c.print(state, c.number).ok);
        if (c.window.isNull()) {
            EXPECT_EQ(previews.requests().size(), previews_before);
            EXPECT_EQ(printers_.jobs().size(), jobs_before + 1);
            continue;
        }
        ASSERT_EQ(previews.requests().size(), previews_before + 1);
        EXPECT_EQ(printers_.jobs().size(), jobs_before);
        const PreviewRequest& p = previews.requests().back();
        EXPECT_EQ(p.window, c.window);
        EXPECT_EQ(p.zoom, 100);  // the bill printers do not zoom
        EXPECT_EQ(p.title, QString());
    }
}

TEST(report_preview_mode, IsTheCheckMarkOfTheMainWindowsMenu)
{
    EXPECT_FALSE(main_window_preview_mode());  // no main window
    SharedState state;
    MDIForm1 w(state);
    QAction* a = w.menu_action("m_pre_view");
    ASSERT_NE(a, nullptr);
    a->setChecked(false);
    EXPECT_FALSE(main_window_preview_mode());
    a->setChecked(true);
    EXPECT_TRUE(main_window_preview_mode());
    EXPECT_TRUE(preview_mode_checked());  // the engine reads it through the installed preview
}

// A range of cash bills goes to a preview of its own, whatever "Preview
// Mode" says, holding the bills of the range only.
TEST_F(report_bills, CashBillRangeAlwaysPreviews)
{
    CatchPreviews previews;
    preview_mode_ = false;
    for (const auto& [from, to] : {std::pair{17L, 17L}, std::pair{10L, 20L}}) {
        const ReportResult r = print_cash_bill_range(state, from, to);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_FALSE(previews.requests().empty());
        EXPECT_EQ(previews.requests().back().window, QRect(0, 0, 1024, 740));
        EXPECT_EQ(previews.requests().back().zoom, 114);
    }
    EXPECT_EQ(previews.requests().size(), 2u);
    EXPECT_TRUE(printers_.jobs().empty());
}

// A range of cash bills takes each bill's credit note off its payable, as
// the bill printed alone does; a bill without one prints its total.
TEST_F(report_bills, CashBillRangeTakesEachBillsCreditNoteOff)
{
    CatchPreviews previews;
    db().run_sql("update bills set vno = 41 where cash_no = 17");
    db().run_sql("update bills set vno = 45 where cash_no = 18");
    // Returns saved with bill 17 (its voucher number plus one): note 4 of
    // two lines, 3.15 and 12.60.
    db().run_sql(
        "insert into inventory (code, op, cr_note_no, bills_code, vdate, mcode, batch, exp_dt, p_sqty, packing, "
        "rate, p_rate, tax_rate, vat4_pur, vat4_amt, row_amt, cust_name) values "
        "(900, 2, 4, 42, '2009-05-04', 1, 'B1', '2010-06-01', 2, 10, 1.5, 1.5, 5, 3.00, 0.15, 3.15, 'O''NEIL'), "
        "(901, 2, 4, 42, '2009-05-04', 1, 'B1', '2010-06-01', 8, 10, 1.5, 1.5, 5, 12.00, 0.60, 12.60, 'O''NEIL')");
    // Bill 17's lines: 15.75 + 30.65 + 24.00 = 70.40, less the note.
    const ReportResult alone = print_cash_bill(state, 17);
    ASSERT_TRUE(alone.ok) << alone.error.toStdString();
    const QString one = last_job_text();
    EXPECT_EQ(line_with(one, "LESS CREDIT NOTE"), "LESS CREDIT NOTE No 4 : 15.75") << one.toStdString();
    EXPECT_TRUE(line_with(one, "AMOUNT PAYABLE").endsWith("AMOUNT PAYABLE : 54.65")) << one.toStdString();

    const ReportResult range = print_cash_bill_range(state, 16, 18);
    ASSERT_TRUE(range.ok) << range.error.toStdString();
    // The preview's document gives each field on a line of its own: a
    // caption, then its figure.
    const QString text = range.document->plain_text();
    const QStringList l = text.split('\n');
    QStringList payable, notes;
    for (int i = 0; i + 1 < l.size(); ++i) {
        if (l[i].simplified() == "AMOUNT PAYABLE :")
            payable << l[i].simplified() + " " + l[i + 1].simplified();
        if (l[i].contains("LESS CREDIT NOTE"))
            notes << l[i].simplified() + " " + l[i + 1].simplified();
    }
    EXPECT_EQ(notes, QStringList{"LESS CREDIT NOTE No 4 : 15.75"}) << text.toStdString();
    ASSERT_EQ(payable.size(), 3) << text.toStdString();
    EXPECT_EQ(payable[1], "AMOUNT PAYABLE : 54.65") << text.toStdString();
    EXPECT_EQ(payable[0], "AMOUNT PAYABLE : 1.05") << text.toStdString();
}

// Each printed line of a bill works out from its printed quantity, rate,
// VAT% and discount% by the rule the bills state, to the paisa; among them
// a line whose VAT, rounded to four places first, takes the amount a paisa
// above the product worked out whole (3 x 14.7548 x 1.04 = 46.034976).
TEST_F(report_bills, APrintedLineWorksOutFromItsPrintedFigures)
{
    BillLine l;
    l.number = 30, l.cust_name = "O'NEIL";
    const struct {
        int mcode, qty;
        const char *rate, *disc, *vat;
    } lines[] = {{1, 3, "14.7548", "0", "4"}, {2, 7, "3.3333", "7.5", "13.5"}, {3, 2, "12.0050", "2.25", "0"},
                 {5, 12, "0.9999", "10", "5"}};
    for (const auto& x : lines) {
        l.mcode = x.mcode, l.sqty = x.qty, l.rate = x.rate, l.disc = x.disc, l.tax_rate = x.vat;
        add_bill_line(db(), l);
    }
    ASSERT_TRUE(print_cash_bill(state, 30).ok);
    const QString text = last_job_text();
    // Qty, Rate, VAT%, Disc%, Amount: the line's last five figures.
    const QRegularExpression figures(
        " ([0-9]+) +([0-9]+\\.[0-9]{4}) +([0-9]+\\.[0-9]{2}) +([0-9]+\\.[0-9]{2}) +(-?[0-9]+\\.[0-9]{2})$");
    QStringList amounts;
    for (const QString& line : text.split('\n')) {
        const QRegularExpressionMatch m = figures.match(line.trimmed().prepend(' '));
        if (!m.hasMatch())
            continue;
        EXPECT_EQ(printed_line_amount(m.captured(1).toLong(), m.captured(2), m.captured(4), m.captured(3)),
                  m.captured(5))
            << line.toStdString();
        amounts << m.captured(5);
    }
    ASSERT_EQ(amounts.size(), 4) << text.toStdString();
    EXPECT_EQ(amounts[0], "46.04");
}
