// The report sequence: every printed thing of the system (bills, notes,
// vouchers, books, registers, stock reports, lists, labels) goes through
// run_report with a template, named formulas and a record selection, to a
// preview window, the printer or a PDF file.
#pragma once

#include "core/shared_state.h"

#include <QRect>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tarvo {

namespace report {
struct Document;
}

enum class ReportOutput { preview, printer, pdf };

struct ReportRun {
    // The template, under `<app_path>/reports`: the folder, the base name, the
    // report's option suffixes and "_s" for the "Screen / Inkjet / Laser"
    // layout, then ".rpt"; names are matched without regard to case.
    QString folder;
    QString base_name;
    QString option_suffix;
    bool screen_layout = false;
    // Instead of the above: the path under the template root as a report
    // names it ("invoices\cash_bill.rpt" or "invoices/cash_bill.rpt").
    QString template_name;

    // The paper-form routine of the report (set_paper_form_8x12, …); none
    // leaves the printer's form as the last job left it.
    std::function<void(SharedState&)> paper;
    // The caller has read the default printer and put the paper form itself
    // (reports that ask their question in between).
    bool printer_ready = false;

    ReportOutput output = ReportOutput::preview;
    QString printer;   // another printer than the default one (the VAT registers' inkjet printer)
    QString pdf_path;  // ReportOutput::pdf

    // The preview window: title, place and size, zoom in per cent (0: none).
    QString window_title;
    QRect window{0, 0, 1024, 740};
    int zoom = 114;

    // Named formulas in the formula language ("'Alphabetical List Of Citys.'",
    // "Date(2009,04,01)"): `hd1`, `hd2` and the report's own. `co_name`
    // always receives the empty text, whatever is passed.
    std::vector<std::pair<QString, QString>> formulas;
    QString selection;        // record selection, e.g. "{bills.cash_no}=17"
    QString group_selection;  // groups of the innermost group kept
    // The records are read one by one even where the server could sum them
    // by group: a list whose innermost group is most often one record (a
    // batch in stock) is read at the pace of its records, while summing it
    // on the server first costs a group kept for each.
    bool by_record = false;
};

struct ReportResult {
    bool ok = false;
    bool cancelled = false;  // the user cancelled it: nothing was shown, printed or written
    QString template_path;  // the file used (or looked for)
    QString error;          // what went wrong, as it was shown
    QString printer;        // the printer the page size came from
    QSizeF page_mm;
    int pages = 0;
    int records = 0;
    std::shared_ptr<const report::Document> document;
};

// Runs the report sequence. Failures (no template, an error in it, an invalid
// selection, data that cannot be read, a printer that refuses) are shown to
// the user through `state.msg` and returned; nothing half-printed is shown as
// done.
ReportResult run_report(SharedState& state, const ReportRun& run);

// "folder/base_name<option_suffix>[_s].rpt"
QString template_relative_path(const ReportRun& run);
// The file under `root` whose path matches `relative` without regard to
// case (either separator); empty when there is none.
QString find_template(const QString& root, const QString& relative);

// ---- Preview window ----
// The preview window lives in the forms library, which installs itself
// here when it is linked in; the engine itself has no widgets.

struct PreviewRequest {
    std::shared_ptr<const report::Document> document;
    QString title;
    QRect window;
    int zoom = 100;
    RptWindowOptions options;
    QString printer;  // where its print button prints
    QSizeF page_mm;
    // The same report laid out again from the data as it is now (the
    // refresh button); null when it cannot be made again. Failures are told.
    std::function<std::shared_ptr<const report::Document>()> refresh;
};
using PreviewOpener = std::function<bool(SharedState&, const PreviewRequest&)>;
// Returns the opener it replaces.
PreviewOpener set_preview_opener(PreviewOpener opener);

// ---- Progress ----
// A report that is filled and laid out for longer than half a second shows
// how far it is and can be cancelled; the forms library installs the
// dialog that does it here. Without one a report runs to its end.

class ReportProgress {
public:
    virtual ~ReportProgress() = default;
    // `done` of `total` (total 0: not known yet); lets the windows repaint.
    // False once the user has cancelled.
    virtual bool step(int done, int total) = 0;
};
using ProgressSource = std::function<std::unique_ptr<ReportProgress>(SharedState&, const QString& title)>;
// Returns the source it replaces.
ProgressSource set_progress_source(ProgressSource source);

// "Preview Mode" of the main window, read at the moment of printing.
using PreviewModeSource = std::function<bool()>;
PreviewModeSource set_preview_mode_source(PreviewModeSource source);
bool preview_mode_checked();

}  // namespace tarvo
