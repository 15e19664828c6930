// Bar-code labels: the list handed over, the label report through
// bar_printing read back from its PDF with ZXing, the label sheets, and the
// screen by keys.
#define ZX_USE_UTF8
#include "core/work_tables.h"
#include "main_window/forms/mdiform1.h"
#include "report/document.h"
#include "report/render.h"
#include "stock_fixture.h"
#include "stock_reports/bar_labels.h"
#include "stock_reports/forms/bar_code.h"
#include "stock_reports/forms/stock_report_menus.h"
#include "support/focus.h"
#include "report_test_support.h"
#include "support/wait.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>
#include <QPainter>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QAction>
#include <QTimer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

namespace tarvo::stock_reports {
namespace {

// The Code 128 text ZXing reads in a grey image; "" when none.
std::string code128_in(const QImage& grey)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code128);
    const ZXing::Result found = ZXing::ReadBarcode(
        {grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine())}, hints);
    return found.isValid() ? found.text() : std::string();
}

// Voucher 715: three batches, codes 1256, 1257 and 1258; voucher 716 one.
class LabelsTest : public test::StockYearTest {
protected:
    LabelsTest()
    {
        db().run_sql("insert into medicines (mcode, mname, packing, man) values (3, 'O''NEIL''S SYRUP', 1, 1)");
        const char* row = "insert into inventory (code, vno, op, vdate, mcode, supcode, batch, exp_dt, p_sqty, p_fqty, "
                          "packing, mrp_in, rate, tax_rate, modify) values (?, ?, 3, ?, ?, 301, ?, ?, ?, ?, 10, "
                          "'12.5', '10', '5', 0)";
        const QDate in(2026, 3, 1), exp(2027, 3, 1);
        db().run_sql(row, {1257, 715, in, 3, "S1", exp, 1, 0});
        db().run_sql(row, {1256, 715, in, 1, "X1", exp, 2, 1});
        db().run_sql(row, {1258, 715, in, 2, "Q1", exp, 1, 0});
        db().run_sql(row, {1300, 716, in, 2, "Q2", exp, 4, 0});
    }

    // The sheet's screen shown at 1366 x 768 and its labels printed into an
    // A4 PDF at 300 dpi with the labels' margins, as its PRINT prints them.
    struct PrintedSheet {
        QString pdf;
        bars::Printed printed;
        QRect paint_rect;
    };
    PrintedSheet print_to_pdf(bars& form, const QString& name)
    {
        form.resize(1366, 768);
        form.show();
        QApplication::processEvents();
        PrintedSheet out{printers_.folder() + "/" + name, {}, {}};
        QPdfWriter writer(out.pdf);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        bars::set_label_margins(writer);
        out.paint_rect = writer.pageLayout().paintRectPixels(300);
        out.printed = form.print_sheet(writer);
        return out;
    }

    std::vector<LabelRow> voucher_715_with_counts()
    {
        std::vector<LabelRow> rows = label_list(db(), 715, 0);
        rows[0].labels = "2";
        rows[1].labels = "0";
        rows[2].labels = "1";
        return rows;
    }

    // The bar codes of the label places of the first page, read back from
    // the PDF drawn at 300 dpi; "" for a place with none.
    std::vector<std::string> read_back(const report::Document& doc, int places)
    {
        const QString pdf = printers_.folder() + "/labels.pdf";
        EXPECT_TRUE(report::write_pdf(doc, pdf));
        QProcess p;
        p.start("pdftoppm", {"-r", "300", "-gray", "-png", "-singlefile", pdf, printers_.folder() + "/labels"});
        EXPECT_TRUE(p.waitForFinished(-1));
        QImage page(printers_.folder() + "/labels.png");
        EXPECT_FALSE(page.isNull());
        page = page.convertToFormat(QImage::Format_Grayscale8);
        const double px = 300 / 25.4, column = (210.0 - 16) / 7;
        std::vector<std::string> codes;
        for (int i = 0; i < places; ++i) {
            const QRect r(int((8 + (i % 7) * column) * px), int((10 + (i / 7) * 21) * px), int(column * px),
                          int(12 * px));
            codes.push_back(code128_in(page.copy(r)));
        }
        return codes;
    }
};

TEST_F(LabelsTest, TheHandOverListsAVoucherByCodeOrOneStockRow)
{
    const std::vector<LabelRow> voucher = label_list(db(), 715, 1300);
    ASSERT_EQ(voucher.size(), 3u) << "a voucher named goes before the stock row";
    EXPECT_EQ(voucher[0].cells(), QStringList({"", "P", "10", "3", "1256", "3", "03/27", "X1", "301", "12.5",
                                               "10.5000"}));
    EXPECT_EQ(voucher[1].code, "1257");
    const std::vector<LabelRow> one = label_list(db(), 0, 1300);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].code, "1300");
}

TEST_F(LabelsTest, TheLabelReportPrintsBlankPlacesThenEachBatchsLabels)
{
    const ReportResult r = print_label_report(state, voucher_715_with_counts(), 5);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(db().scalar("select string_agg(code::text || ':' || coalesce(prod_name, '-'), ',') from bar_printing")
                  .toString(),
              "0:-,0:-,0:-,0:-,1256:P,1256:P,1258:Q");
    ASSERT_EQ(previews_.requests().size(), 1u);
    const PreviewRequest& p = previews_.requests()[0];
    EXPECT_EQ(p.window, QRect(0, 0, 1078, 724));
    EXPECT_EQ(p.zoom, 200);
    EXPECT_TRUE(p.options.has_print_setup);
    const auto codes = read_back(*p.document, 8);
    EXPECT_EQ(codes, (std::vector<std::string>{"", "", "", "", "1256", "1256", "1258", ""}));

    // A name with apostrophes is a bound value like any other.
    std::vector<LabelRow> syrup = voucher_715_with_counts();
    syrup[0].labels = "0";
    syrup[1].labels = "1.5";  // halves to even: 2
    ASSERT_TRUE(print_label_report(state, syrup, 1).ok);
    EXPECT_EQ(db().scalar("select string_agg(prod_name, ',') from bar_printing").toString(),
              "O'NEIL'S SYRUP,O'NEIL'S SYRUP,Q");
}

// Long labels first, then short ones: once a page of the work table is
// full, a short label goes into the room an earlier page kept, so the rows
// do not lie in the table as they went in. The sheet still prints them in
// the list's order, batch after batch.
TEST_F(LabelsTest, TheLabelsPrintInTheListsOrder)
{
    std::vector<LabelRow> rows;
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        LabelRow r;
        const bool long_name = i < 15;
        r.product = QString("D'SOUZA %1 ").arg(i) + QString(long_name ? 38 : 0, 'X');
        r.packing = "10";
        r.code = QString::number(2000 + i);
        r.labels = QString::number(long_name ? 30 : 60);
        r.exp = "03/27";
        rows.push_back(r);
        for (int n = 0; n < r.labels.toInt(); ++n) expected << r.code;
    }
    const ReportResult r = print_label_report(state, rows, 3);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QStringList held;
    for (const QVariantMap& b : db().rows("select code from bar_printing where code <> 0"))
        held << b.value("code").toString();
    EXPECT_NE(held, expected) << "the fixture leaves the rows out of the list's order";
    QStringList printed;
    static const QRegularExpression code(R"(\bC\.(\d+))");
    for (auto m = code.globalMatch(previews_.requests().at(0).document->plain_text()); m.hasNext();)
        printed << m.next().captured(1);
    EXPECT_EQ(printed, expected);
}

TEST_F(LabelsTest, TheStartPositionAskedDecidesWhetherLabelsPrint)
{
    struct Case {
        const char* typed;
        LabelStart how;
        int blank_rows;  // -1: nothing printed
    } cases[] = {
        {"x", LabelStart::button, -1}, {"x", LabelStart::key, -1},   {"0", LabelStart::button, -1},
        {"0", LabelStart::key, 0},     {"3", LabelStart::key, 2},    {"40000", LabelStart::key, -1},
    };
    for (const Case& c : cases) {
        msg.expect_input(c.typed);
        const auto r = label_report(state, voucher_715_with_counts(), c.how);
        EXPECT_EQ(r.has_value(), c.blank_rows >= 0) << c.typed;
        if (r) {
            EXPECT_EQ(db().scalar("select count(*) from bar_printing where code = 0").toInt(), c.blank_rows)
                << c.typed;
        }
    }
    EXPECT_EQ(msg.shown().size(), 6u);
    EXPECT_EQ(msg.shown()[0].prompt, "START POSITION OF LABEL.");
    EXPECT_EQ(msg.shown()[0].title, "NUMBER INPUT");
}

TEST_F(LabelsTest, AFailedFillIsToldAndNothingPrints)
{
    std::vector<LabelRow> rows = voucher_715_with_counts();
    rows[2].code = "12x";  // an edited cell that is no code
    msg.expect("");
    const ReportResult r = print_label_report(state, rows, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(previews_.requests().empty());
    ASSERT_FALSE(msg.shown().empty());
    EXPECT_TRUE(msg.shown().back().prompt.startsWith("THE LABELS COULD NOT BE MADE"));
}

TEST_F(LabelsTest, TwoWorkstationsPrintTheirOwnLabels)
{
    Db other = file.open_another();
    recreate_work_table(other, "bar_printing");
    other.run_sql("insert into pg_temp.bar_printing (code) values (9)");
    ASSERT_TRUE(print_label_report(state, voucher_715_with_counts(), 1).ok);
    EXPECT_EQ(db().scalar("select count(*) from bar_printing").toInt(), 3);
    EXPECT_EQ(other.scalar("select string_agg(code::text, ',') from bar_printing").toString(), "9");
}

TEST(LabelSheet, StartPlacesAndRows)
{
    LabelRow one;
    one.code = "1256";
    one.product = "X";
    one.exp = "03/11";
    one.mrp_in = "12.5";
    one.labels = "1";
    struct Case {
        const char* typed;
        int bar_row;  // -1 refused
        int column;
        const char* refusal;
    } cases[] = {
        {"1", 1, 1, ""},   {"8", 3, 1, ""}, {"147", 41, 13, ""}, {"148", -1, 0, "Invalid Position"},
        {"0", -1, 0, "Invalid Position"}, {"x", -1, 0, "Error in input"},
    };
    for (const Case& c : cases) {
        const auto made = label_sheet({one}, c.typed, sheet_in_use());
        if (c.bar_row < 0) {
            ASSERT_TRUE(std::holds_alternative<SheetRefusal>(made)) << c.typed;
            EXPECT_EQ(std::get<SheetRefusal>(made).text, c.refusal);
            continue;
        }
        const LabelSheet& s = std::get<LabelSheet>(made);
        ASSERT_EQ(s.cells.size(), 3u) << c.typed;
        EXPECT_EQ(s.cells[0].row, c.bar_row) << c.typed;
        EXPECT_EQ(s.cells[0].column, c.column) << c.typed;
    }
    const LabelSheet s = std::get<LabelSheet>(label_sheet({one}, "1", sheet_in_use()));
    EXPECT_EQ(s.cells[1].text, "Tarvo");
    EXPECT_EQ(s.cells[2].text, "X Exp:03/11 MRPIN:12.5 C.1256");
    EXPECT_EQ(s.display_column(3), 4);  // a gap column after each label
    EXPECT_EQ(s.display_column(14), 20);

    // Seven labels from place 1 fill the row and open the next one at once.
    one.labels = "7";
    const LabelSheet full = std::get<LabelSheet>(label_sheet({one}, "1", sheet_in_use()));
    EXPECT_EQ(full.rows, 5);
    one.labels = "5";
    const LabelSheet large = std::get<LabelSheet>(label_sheet({one}, "48", sheet_large()));
    EXPECT_EQ(large.cells[3].row, 25);
    EXPECT_TRUE(large.cells[2].text.contains(" S:"));
}

// The sheet drawn by `bars`, four times life size, read back label by label.
TEST_F(LabelsTest, EveryCodeOnTheSheetReadsBack)
{
    std::vector<LabelRow> rows = voucher_715_with_counts();
    const LabelSheet sheet = std::get<LabelSheet>(label_sheet(rows, "6", sheet_in_use()));
    bars form(sheet);
    form.resize(1366, 768);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), "Form3");
    const int scale = 4;
    QImage image(form.fg1->size() * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.scale(scale, scale);
        form.fg1->render(&p);
    }
    image = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<std::string> codes;
    for (const SheetCell& cell : sheet.cells) {
        if (cell.kind != SheetCell::Kind::bar_code)
            continue;
        const QTableWidgetItem* it = form.fg1->item(cell.row, sheet.display_column(cell.column));
        ASSERT_NE(it, nullptr);
        const QRect r = form.fg1->visualItemRect(it).translated(form.fg1->viewport()->pos());
        codes.push_back(code128_in(image.copy(QRect(r.topLeft() * scale, r.size() * scale))));
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"1256", "1256", "1258"}));

    // The print draws the same places, here at 300 dpi.
    const double k = 300 / 96.0;
    QImage printed(form.fg1->size() * k, QImage::Format_Grayscale8);
    printed.fill(Qt::white);
    {
        QPainter p(&printed);
        form.paint_sheet(p, 300);
    }
    std::vector<std::string> printed_codes;
    for (const SheetCell& cell : sheet.cells) {
        if (cell.kind != SheetCell::Kind::bar_code)
            continue;
        const QRect r = form.fg1->visualItemRect(form.fg1->item(cell.row, sheet.display_column(cell.column)));
        printed_codes.push_back(code128_in(printed.copy(QRect(r.topLeft() * k, r.size() * k))));
    }
    EXPECT_EQ(printed_codes, codes);
}

// A sheet of 1,110 labels runs over several pages, and every label prints:
// each code read back from its page of the PDF, in the sheet's order.
TEST_F(LabelsTest, EveryLabelOfASheetOfManyPagesPrints)
{
    std::vector<LabelRow> rows = label_list(db(), 715, 0);
    ASSERT_EQ(rows.size(), 3u);
    rows[0].labels = "500";
    rows[1].labels = "310";
    rows[2].labels = "300";
    const LabelSheet sheet = std::get<LabelSheet>(label_sheet(rows, "1", sheet_in_use()));
    std::vector<const SheetCell*> bars_cells;
    std::vector<std::string> expected;
    for (const SheetCell& cell : sheet.cells)
        if (cell.kind == SheetCell::Kind::bar_code) {
            bars_cells.push_back(&cell);
            expected.push_back(cell.text.toStdString());
        }
    ASSERT_EQ(expected.size(), 1110u);

    bars form(sheet);
    const auto [pdf, printed, paint_rect] = print_to_pdf(form, "sheet.pdf");
    ASSERT_GT(printed.first_rows.size(), 2u);
    QProcess p;
    p.start("pdftoppm", {"-r", "300", "-gray", "-png", pdf, printers_.folder() + "/page"});
    // Drawing many pages at 300 dpi takes minutes on a loaded machine: the
    // tools here wait without a bound of their own, the test's time-out
    // bounds them.
    ASSERT_TRUE(p.waitForFinished(-1));
    // pdftoppm numbers the pages with as many digits as the last one has.
    const size_t count = printed.first_rows.size();
    const int digits = int(QString::number(count).size());
    const auto page_file = [&](size_t i) {
        return printers_.folder() + "/page-" + QString::number(i).rightJustified(digits, '0') + ".png";
    };
    std::vector<QImage> pages;
    for (size_t i = 1; i <= count; ++i) {
        QImage page(page_file(i));
        ASSERT_FALSE(page.isNull()) << i;
        pages.push_back(page.convertToFormat(QImage::Format_Grayscale8));
    }
    EXPECT_FALSE(QFileInfo::exists(page_file(count + 1)));
    std::vector<std::string> codes;
    for (const SheetCell* cell : bars_cells) {
        const size_t page =
            size_t(std::upper_bound(printed.first_rows.begin(), printed.first_rows.end(), cell->row) -
                   printed.first_rows.begin()) -
            1;
        SheetCell top = *cell;
        top.row = printed.first_rows[page];
        const QRectF r = form.cell_rect(*cell, printed.dots_per_inch)
                             .translated(paint_rect.left(),
                                         paint_rect.top() - form.cell_rect(top, printed.dots_per_inch).top());
        codes.push_back(code128_in(pages[page].copy(r.toAlignedRect())));
    }
    EXPECT_EQ(codes, expected);
}

// Every label prints its text and its side text whole: the product, the
// expiry, the MRP and the code; the sheet in use and the large one.
TEST_F(LabelsTest, EveryLabelPrintsItsTextWhole)
{
    db().run_sql("update medicines set mname = 'LEVOSALNEFLOX 1000MG CAPSULES' where mcode = 1");
    std::vector<LabelRow> rows = label_list(db(), 715, 0);
    for (LabelRow& r : rows) r.labels = "1";
    for (const SheetLayout* layout : {&sheet_in_use(), &sheet_large()}) {
        SCOPED_TRACE(layout->across);
        const LabelSheet sheet = std::get<LabelSheet>(label_sheet(rows, "1", *layout));
        bars form(sheet);
        const auto [pdf, printed, paint_rect] = print_to_pdf(form, "whole.pdf");
        ASSERT_EQ(printed.first_rows.size(), 1u);
        // Each label's text read from its own place on the page, as printed.
        for (const SheetCell& cell : sheet.cells) {
            if (cell.kind == SheetCell::Kind::bar_code)
                continue;
            const QRect r = form.cell_rect(cell, printed.dots_per_inch).translated(paint_rect.topLeft()).toAlignedRect();
            QProcess p;
            p.start("pdftotext", {"-r", "300", "-x", QString::number(r.x()), "-y", QString::number(r.y()), "-W",
                                  QString::number(r.width()), "-H", QString::number(r.height()), pdf, "-"});
            ASSERT_TRUE(p.waitForFinished(-1));
            const QString read = QString::fromUtf8(p.readAllStandardOutput()).simplified().remove(' ');
            EXPECT_EQ(read, QString(cell.text).remove(' ')) << cell.text.toStdString();
        }
    }
}

// The sheet's one button by keys: Tab from the sheet reaches it, and Alt+P
// presses it from anywhere on the sheet.
TEST_F(LabelsTest, ThePreviewButtonIsReachedByKeys)
{
    std::vector<LabelRow> rows = voucher_715_with_counts();
    const LabelSheet sheet = std::get<LabelSheet>(label_sheet(rows, "1", sheet_in_use()));
    bars form(sheet);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, tarvo::test::state_wait_ms));
    form.fg1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.fg1->hasFocus(); }, tarvo::test::state_wait_ms));
    QTest::keyClick(form.fg1, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Command1->hasFocus(); }, tarvo::test::state_wait_ms));

    form.fg1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.fg1->hasFocus(); }, tarvo::test::state_wait_ms));
    bool previewed = false;
    QTimer::singleShot(0, [&] {
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            previewed = true;
            preview->reject();
        }
    });
    QTest::keyClick(form.fg1, Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(previewed);
}

// Esc closes the label sheet, and its preview offers the sheet as a PDF file.
TEST_F(LabelsTest, TheSheetClosesByEscAndItsPreviewExportsAPdf)
{
    std::vector<LabelRow> rows = voucher_715_with_counts();
    const LabelSheet sheet = std::get<LabelSheet>(label_sheet(rows, "1", sheet_in_use()));
    bars form(sheet);
    form.show();
    QApplication::processEvents();
    form.fg1->setFocus();
    QTest::keyClick(form.fg1, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());

    // The preview's own bar has the export.
    const QString pdf = printers_.folder() + "/exported.pdf";
    form.ask_pdf_path = [&pdf] { return pdf; };
    bool exported = false;
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        QAction* pdf_action = nullptr;
        for (QAction* a : preview->findChildren<QAction*>())
            if (a->objectName() == "export_pdf")
                pdf_action = a;
        ASSERT_NE(pdf_action, nullptr) << "no PDF export in the preview";
        pdf_action->trigger();
        exported = QFileInfo::exists(pdf);
        preview->reject();
    });
    form.Command1_Click();
    EXPECT_TRUE(exported);
    const QString text = tarvo::test::pdf_text(pdf);
    EXPECT_TRUE(text.contains("1256") && text.contains("MRPIN")) << text.toStdString();
}

// The screen on the main window: the hand-over opener and F11 by keys.
class LabelScreen : public LabelsTest {
protected:
    LabelScreen() : main_(state)
    {
        msg.set_lenient(true);
        register_stock_report_menus(main_, state);
        main_.show();
    }
    bar_code* open_on(long voucher)
    {
        EXPECT_TRUE(main_.hand_over("bar_code", LabelSource{.voucher = voucher}));
        return tarvo::test::active_form<bar_code>(main_.mdi());
    }
    MDIForm1 main_;
};

TEST_F(LabelScreen, ANewHandOverRefillsTheOpenList)
{
    bar_code* f = open_on(715);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Grid1->rowCount(), 3);
    EXPECT_EQ(f->Grid1->currentColumn(), 5);
    EXPECT_EQ(open_on(716), f);
    ASSERT_EQ(f->Grid1->rowCount(), 1);
    EXPECT_EQ(f->Grid1->item(0, 4)->text(), "1300");
    EXPECT_FALSE(f->Grid1->item(0, 4)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(f->Grid1->item(0, 5)->flags() & Qt::ItemIsEditable);
}

TEST_F(LabelScreen, F11InTheListAsksTheStartAndPrints)
{
    bar_code* f = open_on(715);
    ASSERT_NE(f, nullptr);
    f->Grid1->item(1, 5)->setText("0");
    msg.set_lenient(false);
    msg.expect_input("3");
    f->Grid1->setFocus();
    QTest::keyClick(f->Grid1, Qt::Key_F11);
    EXPECT_TRUE(tarvo::test::comes([&] { return !previews_.requests().empty(); }, "the sheet's preview asked for",
                                   [] { return std::string("none"); }));
    ASSERT_EQ(previews_.requests().size(), 1u);
    EXPECT_EQ(db().scalar("select string_agg(code::text, ',') from bar_printing").toString(),
              "0,0,1256,1256,1256,1258");

    // "Show Bar Code", by its key from the list, with a place outside the
    // sheet tells and shows an empty one.
    int shown = 0;
    f->show_sheet = [&](const LabelSheet& s) {
        ++shown;
        EXPECT_TRUE(s.cells.empty());
    };
    msg.expect_input("148");
    msg.expect("Invalid Position");
    f->Grid1->setFocus();
    QTest::keyClick(f->Grid1, Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(shown, 1);
    tarvo::test::expect_boxes_done(msg);
}

// Esc closes the list, also from the list itself.
TEST_F(LabelScreen, EscClosesTheList)
{
    bar_code* f = open_on(715);
    ASSERT_NE(f, nullptr);
    f->Grid1->setFocus();
    QTest::keyClick(f->Grid1, Qt::Key_Escape);
    EXPECT_TRUE(tarvo::test::sub_windows_are(main_.mdi(), 0));
}

// F11 while a count is being typed prints the count typed, not the one before.
TEST_F(LabelScreen, F11WhileACountIsTypedPrintsTheTypedCount)
{
    bar_code* f = open_on(715);
    ASSERT_NE(f, nullptr);
    f->Grid1->setFocus();
    f->Grid1->setCurrentCell(1, 5);
    f->Grid1->editItem(f->Grid1->item(1, 5));
    QWidget* editor = tarvo::test::focus_in(f->Grid1->viewport());  // the cell's editor
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "0");
    msg.set_lenient(false);
    msg.expect_input("1");
    QTest::keyClick(editor, Qt::Key_F11);
    EXPECT_TRUE(tarvo::test::comes([&] { return !previews_.requests().empty(); }, "the sheet's preview asked for",
                                   [] { return std::string("none"); }));
    ASSERT_EQ(previews_.requests().size(), 1u);
    EXPECT_EQ(f->Grid1->item(1, 5)->text(), "0");
    EXPECT_EQ(
        db().scalar("select count(*) from bar_printing where code::text = ?", {f->Grid1->item(1, 4)->text()})
            .toInt(),
        0);
    tarvo::test::expect_boxes_done(msg);
}

}  // namespace
}  // namespace tarvo::stock_reports
