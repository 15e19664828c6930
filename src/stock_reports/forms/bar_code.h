// Bar Code Printing: the batches handed over by a stock-in voucher
// ("PRINT &B.CODE") or a stock row (the cash bill's batch code), the number
// of labels of each, the label report ("Print Tarvo Code", F11 in the list)
// and the label sheets ("Show &Bar Code", "Show &Large Bar Code") on the
// preview form `bars`. Thin over stock_reports/bar_labels.h.
#pragma once

#include <functional>

#include "screen_kit/hand_overs.h"
#include "screen_kit/master_form.h"
#include "stock_reports/bar_labels.h"

#include <QDialog>
#include <QRectF>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPushButton;
class QTableWidget;

namespace tarvo::stock_reports {

class bar_code : public masters::MasterForm {
    Q_OBJECT
public:
    bar_code(SharedState& state, const LabelSource& handed, QWidget* parent = nullptr);

    QTableWidget* Grid1;
    QPushButton* Command2;  // "Print Tarvo Code"
    QPushButton* Command1;  // "Show &Bar Code"
    QPushButton* Command3;  // "Show &Large Bar Code"

    // Fills the list from what was handed over (at opening, and again for
    // each new hand-over while the screen stays open).
    void fill_from_hand_over(const LabelSource& handed);
    std::vector<LabelRow> list_rows() const;

    // Shows the sheet modally (tests replace it to read the sheet).
    std::function<void(const LabelSheet&)> show_sheet;

public slots:
    void Command2_Click();
    void Command1_Click();
    void Command3_Click();
    void Grid1_F11();

protected:
    bool form_key(QWidget* control, int key) override;

private:
    void sheet(const SheetLayout& layout);
    // A count being typed in the list counts: its editor is committed first.
    void commit_edit();
};

// The label sheet's preview form ("Form3"), modal and maximised: the sheet
// in `fg1`, printed through "Print Preview".
class bars : public QDialog {
    Q_OBJECT
public:
    explicit bars(const LabelSheet& sheet, QWidget* parent = nullptr);

    QTableWidget* fg1;
    QPushButton* Command1;

    // Draws the sheet as the grid lays it out, a grid pixel being 1/96 in
    // on the painter's device of `dots_per_inch` (the print).
    void paint_sheet(QPainter& p, double dots_per_inch) const;

    // The sheet on as many pages of `device` as it takes, life size or
    // smaller where a row of labels is wider than the page; a label's bar
    // and text rows stay on one page. What was printed: the scale as dots
    // per inch and the grid row each page starts with.
    struct Printed {
        double dots_per_inch = 0;
        std::vector<int> first_rows;
    };
    Printed print_sheet(QPagedPaintDevice& device) const;
    // Where a cell stands on the whole sheet drawn at `dots_per_inch`.
    QRectF cell_rect(const SheetCell& cell, double dots_per_inch) const;
    // The page margins of the label print, set on `device`.
    static void set_label_margins(QPagedPaintDevice& device);
    // The file the preview's "Export PDF" writes (a save dialog; tests set it).
    std::function<QString()> ask_pdf_path;

public slots:
    void Command1_Click();

private:
    void paint_rows(QPainter& p, double dots_per_inch, int first_row, int end_row) const;
    LabelSheet sheet_;
};

}  // namespace tarvo::stock_reports
