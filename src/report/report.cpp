/*
 * Takes a report from request to output: finds its template, parses formulas and selections, reads
 * the data, lays it out and hands the document to a preview, a printer or a PDF file. run_report
 * readies the printer, then calls lay_out_report, whose result carries the document, page size and
 * printer name the output uses. Pages are made on demand, so a formula can still fail during
 * output; printing and PDF writing therefore look at the document's failure text again afterwards.
 * The preview window, progress display and preview mode are functions set from outside and kept in
 * static slots. A cancel ends the run without a message box.
 */
#include "report.h"

#include "core/settings.h"
#include "report/printing.h"
#include "layout.h"
#include "query.h"
#include "render.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tarvo {

using namespace report;

namespace {

// The slot is built on the first call, so setting an opener works even from another file's static
// initialisation. It starts empty, and run_report tests it before calling it.
PreviewOpener& opener()
{
    static PreviewOpener o;
    return o;
}

ProgressSource& progress_source()
{
    static ProgressSource s;
    return s;
}

PreviewModeSource& mode_source()
{
    static PreviewModeSource s;
    return s;
}

const QString regret_title = "TARVO : REGRET";

// Works on a copy of the result, so what was filled in before the error, such as the template
// path, still reaches the caller. `show` is false where the user has already had a message.
ReportResult failed(SharedState& state, ReportResult r, const QString& text, bool show = true)
{
    r.ok = false;
    r.error = text;
    if (show)
        state.ask(text, mb_ok + mb_critical, regret_title);
    return r;
}

// Stands in for a formula whose text parses to nothing, so that the formula map holds a node and
// not a null pointer. Each call makes a new node.
NodePtr empty_text_node()
{
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::literal;
    n->literal = Value::of_text(QString());
    return n;
}

}  // namespace

// Hands back the opener that was set before, so a caller can put it back when done.
PreviewOpener set_preview_opener(PreviewOpener o)
{
    PreviewOpener old = std::move(opener());
    opener() = std::move(o);
    return old;
}

ProgressSource set_progress_source(ProgressSource s)
{
    ProgressSource old = std::move(progress_source());
    progress_source() = std::move(s);
    return old;
}

PreviewModeSource set_preview_mode_source(PreviewModeSource s)
{
    PreviewModeSource old = std::move(mode_source());
    mode_source() = std::move(s);
    return old;
}

bool preview_mode_checked()
{
    return mode_source() ? mode_source()() : false;
}

// A template named outright wins and keeps its own ending; only its slashes are evened out and
// leading ones dropped, so "\sales\bill.rpt" gives "sales/bill.rpt". Otherwise the name is put
// together: folder "sales", base "bill", suffix "2" and the screen layout give
// "sales/bill2_s.rpt".
QString template_relative_path(const ReportRun& run)
{
    if (!run.template_name.isEmpty()) {
        QString rel = run.template_name;
        rel.replace('\\', '/');
        while (rel.startsWith('/')) rel.remove(0, 1);
        return rel;
    }
    return run.folder + "/" + run.base_name + run.option_suffix + (run.screen_layout ? "_s" : "") + ".rpt";
}

// Walks the path one part at a time, so that a name written in another case is still found on a
// file system that tells cases apart. Returns a null string when a part has no match or no part is
// left.
QString find_template(const QString& root, const QString& relative)
{
    const QStringList parts = relative.split(QRegularExpression(R"([/\\])"), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    QString path = root;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part == "." || part == "..")
            return QString();  // templates stay under the template root
        const bool last = i == parts.size() - 1;
        const QString exact = path + "/" + part;
        const QFileInfo fi(exact);
        // An exact name counts only if it is of the right sort, a folder on the way and a file at
        // the end. It is tried first, so "Bill.rpt" wins over "bill.rpt" when both stand there and
        // "Bill.rpt" was asked for.
        if (fi.exists() && (last ? fi.isFile() : fi.isDir())) {
            path = exact;
            continue;
        }
        const QDir dir(path);
        const QStringList entries =
            dir.entryList(last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QString found;
        // The entries are sorted by name, so among several that differ only in case the choice
        // does not hang on the order the disk lists them.
        for (const QString& e : entries) {
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        }
        if (found.isEmpty())
            return QString();
        path += "/" + found;
    }
    return path;
}

namespace {

// Steps 4 to 12: the template, its formulas, the data and the laid-out
// document on the page of the job's printer.
ReportResult lay_out_report(SharedState& state, const ReportRun& run)
{
    ReportResult r;
    // 4: the template.
    const QString root = shipped_folder(state.app_path, "reports");
    const QString relative = template_relative_path(run);
    const QString path = find_template(root, relative);
    // Set even when nothing was found, so the state and the result name the place that was
    // searched.
    state.rpt_path = path.isEmpty() ? root + "/" + relative : path;
    r.template_path = state.rpt_path;
    if (path.isEmpty())
        return failed(state, r, "REPORT TEMPLATE NOT FOUND : " + relative);
    // The document's pages are made as they are shown, so it keeps its template.
    auto kept_template = std::make_shared<Template>();
    Template& tmpl = *kept_template;
    try {
        tmpl = load_template(path);
    } catch (const TemplateError& e) {
        return failed(state, r,
                      QString("REPORT TEMPLATE HAS AN ERROR : %1 LINE %2\n%3")
                          .arg(relative)
                          .arg(e.line())
                          .arg(e.message()));
    }

    // 6: the named formulas; co_name always receives the empty text.
    std::map<QString, NodePtr> formulas = tmpl.formulas;
    // The run's formulas replace the template's of the same name. Keys are trimmed and
    // lower-cased, so " Party " and "party" are one formula.
    for (const auto& [name, text] : run.formulas) {
        const QString key = name.trimmed().toLower();
        try {
            NodePtr body = parse_formula(text);
            formulas[key] = body ? body : empty_text_node();
        } catch (const FormulaError& e) {
            return failed(state, r, "INVALID FORMULA " + key + "\n" + e.message());
        }
    }
    // Set after the loop, so a co_name given by the run is replaced as well.
    formulas["co_name"] = empty_text_node();

    // 7: the record selection.
    NodePtr selection, group_selection;
    try {
        selection = parse_formula(run.selection);
        group_selection = parse_formula(run.group_selection);
    } catch (const FormulaError& e) {
        return failed(state, r, "INVALID SELECTION\n" + e.message());
    }

    // The reading and the layout tell their progress; a cancel ends the run
    // with nothing made.
    std::unique_ptr<ReportProgress> watch =
        progress_source()
            ? progress_source()(state, tmpl.title.isEmpty() ? QFileInfo(path).completeBaseName() : tmpl.title)
            : nullptr;
    ProgressStep progress;
    // With no watcher `progress` stays an empty function, which the reading takes as nobody to
    // tell.
    if (watch)
        progress = [&watch](int done, int total) { return watch->step(done, total); };
    const auto cancelled = [&r] {
        r.ok = false;
        r.cancelled = true;
        r.error = "CANCELLED";
        return r;
    };

    // 8-11: the data, through the logged-on connection.
    DataSet data;
    try {
        const FieldCatalog catalog = read_catalog(state.conn, tmpl);
        try {
            // Built only to see whether it throws; the statement is dropped. With the template's
            // own formulas and no selection, an error here belongs to the template, so one from
            // the second build can be put down to what the run supplied.
            build_query(tmpl, catalog, tmpl.formulas, nullptr, nullptr);
        } catch (const FormulaError& e) {
            return failed(state, r, "REPORT TEMPLATE HAS AN ERROR : " + relative + "\n" + e.message());
        }
        BuiltQuery q;
        try {
            // A run marked by_record is read record by record even where the template would allow
            // the grouped reading.
            q = build_query(tmpl, catalog, formulas, selection, group_selection, !run.by_record);
        } catch (const FormulaError& e) {
            return failed(state, r, "INVALID SELECTION\n" + e.message());
        }
        data = fetch(state.conn, q, progress);
    } catch (const ReportCancelled&) {
        return cancelled();
    } catch (const FormulaError& e) {
        return failed(state, r, "REPORT TEMPLATE HAS AN ERROR : " + relative + "\n" + e.message());
    } catch (const DbError& e) {
        return failed(state, r, "REPORT DATA CAN NOT BE READ\n" + e.message());
    }

    // The page: the paper form of the printer the job is for, else the template's.
    const QString printer = run.printer.isEmpty() ? state.printer_name : run.printer;
    const std::optional<PaperForm> paper = paper_of_next_job(printer);
    r.printer = printer;
    r.page_mm = paper ? paper->mm() : QSizeF(tmpl.page_width, tmpl.page_height);

    // 12: lay the report out: measured whole, its pages made as they are
    // shown or written; the first is made now, so that an expression that
    // fails stops the report before anything is shown.
    std::shared_ptr<Document> doc;
    try {
        LayoutInput in;
        in.tmpl = &tmpl;
        // The layout input has a plain pointer to the template; this shared one keeps it alive for
        // pages made after this function has returned.
        in.keep = kept_template;
        in.data = std::move(data);
        in.formulas = formulas;
        in.group_selection = group_selection;
        in.page_mm = r.page_mm;
        in.progress = progress;
        doc = lay_out_on_demand(std::move(in));
    } catch (const ReportCancelled&) {
        return cancelled();
    } catch (const FormulaError& e) {
        return failed(state, r, "REPORT TEMPLATE HAS AN ERROR : " + relative + "\n" + e.message());
    }
    doc->page(0);
    if (!doc->failure().isEmpty())
        return failed(state, r, "REPORT TEMPLATE HAS AN ERROR : " + relative + "\n" + doc->failure());

    // The title also names the print job and goes into the PDF file, so the template's file name
    // fills in for an empty one.
    if (doc->title.isEmpty())
        doc->title = QFileInfo(path).completeBaseName();
    r.document = doc;
    r.pages = doc->page_count();
    r.records = doc->records;
    r.ok = true;
    return r;
}

}  // namespace

// The printer is readied before the layout, because the layout takes its page size from the paper
// of that printer's next job.
ReportResult run_report(SharedState& state, const ReportRun& run)
{
    // 1-3: the default printer and the report's paper form on it. Only a
    // job for the printer needs one; a preview or a PDF opens without.
    if (!run.printer_ready)
        ready_printer(state, run.output == ReportOutput::printer, run.paper);

    ReportResult r = lay_out_report(state, run);
    if (!r.ok)
        return r;
    const std::shared_ptr<const Document> doc = r.document;
    const QString printer = r.printer;
    // A laid-out report is not yet a delivered one: ok stays false until the output has succeeded,
    // which the early returns below rely on.
    r.ok = false;

    // 5, 12, 13: the output.
    switch (run.output) {
        case ReportOutput::preview: {
            PreviewRequest req;
            req.document = doc;
            req.title = run.window_title;
            req.window = run.window;
            req.zoom = run.zoom > 0 ? run.zoom : 100;
            req.options = state.rpt_window_options;
            req.printer = printer;
            req.page_mm = r.page_mm;
            // Lays the report out afresh with newly read data, without readying the printer again.
            // The run is copied because the preview may outlive this call; the state is held by
            // reference and must outlive the request. Gives null on an error or a cancel.
            req.refresh = [&state, run]() -> std::shared_ptr<const Document> {
                const ReportResult again = lay_out_report(state, run);
                return again.ok ? again.document : nullptr;
            };
            if (!opener())
                return failed(state, r, "THE PREVIEW WINDOW IS NOT AVAILABLE");
            if (!opener()(state, req))
                return failed(state, r, "THE PREVIEW WINDOW CAN NOT BE OPENED");
            break;
        }
        case ReportOutput::printer: {
            // Without a printer the user has been told already ("NO PRINTER FOUND").
            if (printer.isEmpty())
                return failed(state, r, "NO PRINTER FOUND", false);
            // Millimetres become whole thousandths, rounded by the added half: 215.9 mm gives
            // 215900 even if the product falls just short of it.
            const PaperForm page{int(r.page_mm.width() * 1000 + 0.5), int(r.page_mm.height() * 1000 + 0.5)};
            // The pages are made as they are printed; a job begun is printed whole.
            std::unique_ptr<ReportProgress> watch = progress_source() ? progress_source()(state, doc->title) : nullptr;
            const ProgressStep step = [&watch](int done, int total) {
                if (watch)
                    watch->step(done, total);
                // The watcher's answer is ignored, since a false here would make paint_document
                // stop in the middle of the job.
                return true;
            };
            const bool printed = print_service().print_job(
                printer, doc->title, page, [&](QPagedPaintDevice& d) { paint_document(d, *doc, step); });
            if (!printed)
                return failed(state, r, "PRINTING FAILED ON " + printer);
            // Pages after the first are made inside print_job, so an expression that fails on page
            // 7, say, shows only now.
            if (!doc->failure().isEmpty())
                return failed(state, r,
                              "REPORT TEMPLATE HAS AN ERROR : " + template_relative_path(run) + "\n" +
                                  doc->failure());
            break;
        }
        case ReportOutput::pdf: {
            // The pages are made as they are written; a cancelled file is removed.
            std::unique_ptr<ReportProgress> watch = progress_source() ? progress_source()(state, doc->title) : nullptr;
            // No watcher counts as go on. The painter asks before every fiftieth page after the
            // first: a file of 120 pages can be cancelled at 50 and 100, one of 50 pages not at
            // all.
            const ProgressStep step = [&watch](int done, int total) { return !watch || watch->step(done, total); };
            const PdfWritten written = write_pdf(*doc, run.pdf_path, r.page_mm, step);
            if (written == PdfWritten::cancelled) {
                r.cancelled = true;
                r.error = "CANCELLED";
                return r;
            }
            if (written == PdfWritten::failed)
                return failed(state, r, "THE FILE CAN NOT BE WRITTEN : " + run.pdf_path);
            if (!doc->failure().isEmpty()) {
                // The writer finished, but a page could not be made properly, so the file is
                // removed rather than left looking like a good report.
                QFile::remove(run.pdf_path);
                return failed(state, r,
                              "REPORT TEMPLATE HAS AN ERROR : " + template_relative_path(run) + "\n" +
                                  doc->failure());
            }
            break;
        }
    }
    r.ok = true;
    return r;
}

}  // namespace tarvo
