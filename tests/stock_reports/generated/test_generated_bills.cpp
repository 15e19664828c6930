// A generated year's bills printed, every cash, counter and credit bill and
// every customer credit note, and read back with pdftotext: each bill's
// arithmetic holds as printed (gross less discount plus VAT, with the
// round-off line where the lines' rounded amounts differ, is the amount
// payable), its VAT is the VAT the books take for it, and the conversion
// list shows each counter bill at the amount its print sums to.
#include "small_year.h"
#include "core/credit_postings.h"
#include "core/day_postings.h"
#include "credit_sales/counter_conversion.h"
#include "datagen/generator.h"
#include "report/report.h"
#include "report/report_test_support.h"
#include "support/test_db.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace tarvo::test {
namespace {

class GeneratedBills : public DataFileTest {
protected:
    GeneratedBills()
    {
        gen::Sizes s = tarvo::test::small_generated_year(240, 11);
        s.returns_per_thousand_bills = 150;
        sum_ = gen::generate_year(db(), s);
        state.app_path = source_dir();
        state.load_options();
    }

    // One printed document: its number and the figures of its foot.
    struct Printed {
        long number = 0;
        Money gross, discount, vat, round_off, payable;
        Money credit_note;  // taken off a cash bill's payable
        bool has_foot = false;
        QString foot;  // the page of the foot, for a failure's message
    };
    int lines_checked = 0;

    // The figure after `caption` (a regular expression) on the page, 0 without one.
    static Money figure(const QString& page, const QString& caption)
    {
        const QRegularExpression re("(?:" + caption + ")\\s+(-?[0-9]+\\.[0-9]{2})(?![0-9])");
        const QRegularExpressionMatch m = re.match(page);
        return m.hasMatch() ? Money::from_text(m.captured(1)) : Money{};
    }

    // The template's documents of `selection` printed into one PDF: its path.
    QString print_pdf(const QString& template_name, const QString& selection)
    {
        ReportRun run;
        run.template_name = template_name;
        run.output = ReportOutput::pdf;
        run.pdf_path = dir_.filePath(QString(template_name).replace('/', '_') + ".pdf");
        run.selection = selection;
        run.printer_ready = true;
        const ReportResult r = run_report(state, run);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return run.pdf_path;
    }

    // Every document of the template, in one PDF, page by page. Format 2
    // prints each class's taxable value and VAT on one line, and no gross:
    // its taxable values stand for the gross less the discount. Each line
    // of format 1 (quantity, rate, VAT%, discount%, amount) is its rate's
    // amount, counted in `lines_checked`; so is each credit note's line.
    std::vector<Printed> print_all(const QString& template_name, const QString& selection,
                                   const QString& number_caption)
    {
        const QString pdf_path = print_pdf(template_name, selection);
        std::vector<Printed> out;
        const QRegularExpression number(number_caption + " ([0-9]+)");
        const QRegularExpression by_class("VAT [0-9.]+% on (-?[0-9]+\\.[0-9]{2}) = (-?[0-9]+\\.[0-9]{2})");
        const QRegularExpression line(
            " ([0-9]+) +([0-9]+\\.[0-9]{4}) +([0-9]+\\.[0-9]{2}) +([0-9]+\\.[0-9]{2}) +(-?[0-9]+\\.[0-9]{2})$");
        const QString payable = "AMOUNT PAYABLE :|Amount Payable|NET AMOUNT :|CREDIT NOTE AMOUNT :";
        for (const QString& page : pdf_text(pdf_path).split('\f')) {
            const QRegularExpressionMatch m = number.match(page);
            if (!m.hasMatch())
                continue;
            const long n = m.captured(1).toLong();
            if (out.empty() || out.back().number != n) {
                out.push_back(Printed{});
                out.back().number = n;
            }
            for (const QString& l : page.split('\n')) {
                const QRegularExpressionMatch d = line.match(l.trimmed().prepend(' '));
                const bool bill = template_name.endsWith("_bill.rpt");
                if (!(bill || template_name.endsWith("cr_note.rpt")) || !d.hasMatch())
                    continue;
                // A bill prints the VAT% before the discount, a credit note after it.
                EXPECT_EQ(printed_line_amount(d.captured(1).toLong(), d.captured(2), d.captured(bill ? 4 : 3),
                                              d.captured(bill ? 3 : 4)),
                          d.captured(5))
                    << template_name.toStdString() << ": " << l.toStdString();
                ++lines_checked;
            }
            const QRegularExpressionMatch pay = QRegularExpression("(?:" + payable + ")\\s+-?[0-9]").match(page);
            if (!pay.hasMatch())
                continue;
            Printed& p = out.back();
            p.has_foot = true;
            p.foot = page;
            p.payable = figure(page, payable);
            p.round_off = figure(page, QString::fromUtf8("Round O(?:ff|\uFB00) ?:?"));  // pdftotext may give the ligature
            p.credit_note = figure(page, "LESS CREDIT NOTE No [0-9]+ :|Less Cr Note [0-9]+ :|Less Credit Note No [0-9]+");
            QRegularExpressionMatchIterator classes = by_class.globalMatch(page);
            if (classes.hasNext()) {
                while (classes.hasNext()) {
                    const QRegularExpressionMatch c = classes.next();
                    p.gross += Money::from_text(c.captured(1));
                    p.vat += Money::from_text(c.captured(2));
                }
                p.gross += figure(page, "Exempt");
            } else {
                p.gross = figure(page, "Gross :|Gross Amount");
                p.discount = figure(page, "Discount :|Less Discount");
                p.vat = figure(page, "VAT :|Add VAT");
            }
        }
        return out;
    }

    // Format 4 (Pre Printed): each page's foot, read by where its words stand.
    std::vector<PrePrintedFoot> print_pre_printed(const QString& template_name, const QString& selection)
    {
        return pre_printed_feet(print_pdf(template_name, selection));
    }

    // Each printed document's arithmetic; the printed VAT by number.
    std::map<long, Money> check_arithmetic(const std::vector<Printed>& docs, const QString& what)
    {
        std::map<long, Money> vat;
        int rounded_off = 0;
        for (const Printed& p : docs) {
            EXPECT_TRUE(p.has_foot) << what.toStdString() << " " << p.number;
            EXPECT_EQ((p.gross - p.discount + p.vat + p.round_off - p.credit_note).fmt2(), p.payable.fmt2())
                << what.toStdString() << " " << p.number << ": " << p.gross.fmt2().toStdString() << " - " << p.discount.fmt2().toStdString() << " + "
                << p.vat.fmt2().toStdString() << " + " << p.round_off.fmt2().toStdString() << " - "
                << p.credit_note.fmt2().toStdString() << "\n"
                << p.foot.toStdString();
            rounded_off += p.round_off.is_zero() ? 0 : 1;
            vat[p.number] = p.vat;
        }
        EXPECT_GT(docs.size(), 10u) << what.toStdString();
        std::cout << what.toStdString() << ": " << docs.size() << " printed, " << rounded_off << " with a round-off line\n";
        return vat;
    }

    gen::Summary sum_;
    QTemporaryDir dir_;
    PrintToFiles printers_;
};

TEST_F(GeneratedBills, EveryPrintedBillAddsUpAndPrintsTheBooksVat)
{
    // The books' VAT of each document. Cash bills and credit notes: each
    // day's voucher (checked against the day's printed bills below) takes
    // each document's VAT of a class rounded once; counter bills post so
    // once converted; credit bills as their postings.
    std::map<long, Money> cash_books, counter_books, credit_books;
    for (const QVariantMap& r : db().rows("select cash_no, counter_no, round(sum(vat4_amt), 2) + "
                                          "round(sum(vat12_amt), 2) as vat from bills where cash_no > 0 or "
                                          "counter_no > 0 group by cash_no, counter_no"))
        (r.value("cash_no").toLongLong() > 0 ? cash_books[r.value("cash_no").toLongLong()]
                                              : counter_books[r.value("counter_no").toLongLong()]) =
            Money::from_variant(r.value("vat"));
    for (const QVariantMap& r :
         db().rows(credit_postings_with("true") +
                   "select bill_no, coalesce(sum(amount) filter (where n = 2), 0) as vat from credit_postings "
                   "group by bill_no"))
        credit_books[r.value("bill_no").toLongLong()] = Money::from_variant(r.value("vat"));
    std::map<QDate, Money> cash_days;
    for (const QVariantMap& r :
         db().rows(day_postings_with("kind = 1 and not accounted_only") +
                   "select day, coalesce(sum(amount) filter (where n = 2), 0) as vat from day_postings group by day"))
        cash_days[r.value("day").toDate()] = Money::from_variant(r.value("vat"));
    std::map<QDate, Money> summed_days;
    for (const QVariantMap& r : db().rows("select distinct cash_no, inv_date from bills where cash_no > 0"))
        summed_days[r.value("inv_date").toDate()] += cash_books.at(r.value("cash_no").toLongLong());
    EXPECT_EQ(summed_days, cash_days) << "each cash bill's VAT rounded once is what its day posts";

    struct Kind {
        const char* base;
        const char* selection;
        const std::map<long, Money>& books;
    };
    std::map<std::string, std::map<long, Money>> payable;  // Format 1's, by kind
    for (const Kind& k : {Kind{"cash_bill", "{bills.cash_no}>0", cash_books},
                          Kind{"counter_bill", "{bills.counter_no}>0", counter_books},
                          Kind{"credit_bill", "{bills.credit_no}>0", credit_books}})
        for (const char* format : {"", "2", "3"}) {
            const QString name = QString("invoices/") + k.base + format + ".rpt";
            SCOPED_TRACE(name.toStdString());
            const std::vector<Printed> docs = print_all(name, k.selection, *format == '2' ? "No\\." : "Bill No :");
            EXPECT_EQ(check_arithmetic(docs, name), k.books);
            if (*format == 0)
                for (const Printed& p : docs) payable[k.base][p.number] = p.payable;
        }
    EXPECT_GT(lines_checked, 500);

    // Format 4: on every page of every document, the taxable values and
    // the VAT plus the round-off are the amount payable, the VAT is the
    // books' and the amount payable the one Format 1 prints.
    for (const Kind& k : {Kind{"cash_bill", "{bills.cash_no}>0", cash_books},
                          Kind{"counter_bill", "{bills.counter_no}>0", counter_books},
                          Kind{"credit_bill", "{bills.credit_no}>0", credit_books}}) {
        const QString name = QString("invoices/") + k.base + "4.rpt";
        SCOPED_TRACE(name.toStdString());
        std::map<long, Money> vat_printed;
        int pages = 0;
        for (const PrePrintedFoot& f : print_pre_printed(name, k.selection)) {
            ++pages;
            EXPECT_EQ(f.lines, 3) << f.number << ": " << f.words.toStdString();
            EXPECT_EQ((f.taxable + f.vat + f.round_off + f.credit_note).fmt2(), f.payable.fmt2()) << f.number << ": " << f.words.toStdString();
            EXPECT_EQ(k.books.count(f.number), 1u) << f.number << ": " << f.words.toStdString();
            if (k.books.count(f.number)) {
                EXPECT_EQ(f.vat.fmt2(), k.books.at(f.number).fmt2()) << f.number << ": " << f.words.toStdString();
            }
            EXPECT_EQ(f.payable.fmt2(), payable[k.base][f.number].fmt2()) << f.number << ": " << f.words.toStdString();
            vat_printed[f.number] = f.vat;
        }
        EXPECT_EQ(vat_printed.size(), k.books.size());
        std::cout << name.toStdString() << ": " << vat_printed.size() << " documents on " << pages << " pages\n";
    }

    // The conversion list shows each counter bill at its printed payable.
    std::map<long, Money> listed;
    for (const QVariantMap& d : db().rows("select distinct inv_date from bills where counter_no > 0"))
        for (const credit_sales::CounterBillValue& v :
             credit_sales::day_counter_bills(db(), d.value("inv_date").toDate()))
            listed[v.counter_no] = v.amount;
    EXPECT_EQ(listed, payable["counter_bill"]);

    // Credit notes: each day's printed VAT is the VAT of that day's returns voucher.
    const int bill_lines = lines_checked;
    const std::map<long, Money> notes = check_arithmetic(
        print_all("invoices/cr_note.rpt", "{inventory.op}=2 and {inventory.cr_note_no}>0", "No :"), "credit note");
    EXPECT_GE(lines_checked - bill_lines, int(notes.size())) << "a line of every credit note checked";
    std::map<QDate, Money> printed_notes, books_notes;
    for (const QVariantMap& r :
         db().rows("select distinct cr_note_no, vdate from inventory where op = 2 and cr_note_no > 0"))
        printed_notes[r.value("vdate").toDate()] += notes.at(r.value("cr_note_no").toLongLong());
    for (const QVariantMap& r :
         db().rows(day_postings_with("kind = 2 and not accounted_only") +
                   "select day, coalesce(sum(amount) filter (where n = 2), 0) as vat from day_postings group by day"))
        books_notes[r.value("day").toDate()] = Money::from_variant(r.value("vat"));
    EXPECT_EQ(printed_notes, books_notes);
}

}  // namespace
}  // namespace tarvo::test
