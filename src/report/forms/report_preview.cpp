#include "report_preview.h"
#include "report_progress.h"

#include "screen_kit/desk.h"
#include "report/printing.h"
#include "report/document.h"
#include "report/render.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <unordered_map>

namespace tarvo {

// One page of the report, drawn at the preview's zoom.
class ReportPageView : public QWidget {
public:
    ReportPageView(const report::Document& doc, QWidget* parent) : QWidget(parent), doc_(&doc)
    {
        setAutoFillBackground(false);
    }

    void set_document(const report::Document& doc) { doc_ = &doc; }

    void set_page(int page, int zoom)
    {
        page_ = page;
        zoom_ = zoom;
        const double d = dpmm();
        setFixedSize(int(doc_->page_mm.width() * d + 0.5), int(doc_->page_mm.height() * d + 0.5));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        report::paint_page(p, *doc_, page_, dpmm());
    }

private:
    // Zoom 100 shows the paper at its own size.
    double dpmm() const { return logicalDpiX() / 25.4 * zoom_ / 100.0; }

    const report::Document* doc_;
    int page_ = 0;
    int zoom_ = 100;
};

// The document's group tree as the view asks for it: a group's children
// are found when it is opened and a label is made when its row is shown, so
// a year's bills (some 330,000 groups) cost nothing until a day is opened.
// An index's internal id is its entry's place in the document's tree.
class GroupTreeModel : public QAbstractItemModel {
public:
    explicit GroupTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

    void set_document(const report::Document* doc)
    {
        beginResetModel();
        doc_ = doc;
        find_parents();
        children_.clear();
        endResetModel();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        if (column != 0 || row < 0)
            return QModelIndex();
        const std::vector<int>& kids = children(parent.isValid() ? int(parent.internalId()) : -1);
        if (row >= int(kids.size()))
            return QModelIndex();
        return createIndex(row, 0, quintptr(kids[size_t(row)]));
    }

    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid())
            return QModelIndex();
        const int p = parent_[child.internalId()];
        if (p < 0)
            return QModelIndex();
        // The parent's row is known: the child's index came from its list.
        return createIndex(row_[size_t(p)], 0, quintptr(p));
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        if (parent.column() > 0)
            return 0;
        return int(children(parent.isValid() ? int(parent.internalId()) : -1).size());
    }

    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !doc_)
            return QVariant();
        const size_t i = index.internalId();
        if (role == Qt::DisplayRole)
            return doc_->group_label(i);
        if (role == Qt::UserRole)
            return doc_->group_entries()[i].page;
        return QVariant();
    }

private:
    // Each entry stands under the last entry one level up; where there is
    // none since the last entry of a lower level (a level skipped), it
    // stands at the top.
    void find_parents()
    {
        const std::vector<report::TreeMark>& entries = doc_ ? doc_->group_entries() : none_;
        parent_.assign(entries.size(), -1);
        row_.assign(entries.size(), 0);
        std::vector<int> last;  // per level: its last entry, or -1
        for (size_t i = 0; i < entries.size(); ++i) {
            const size_t level = size_t(std::max(0, entries[i].level));
            last.resize(level, -1);
            parent_[i] = level == 0 ? -1 : last[level - 1];
            last.push_back(int(i));
        }
    }

    // The entries under `node` (-1: the top), in the document's order.
    const std::vector<int>& children(int node) const
    {
        auto found = children_.find(node);
        if (found != children_.end())
            return found->second;
        std::vector<int> kids;
        const size_t from = node < 0 ? 0 : size_t(node) + 1;
        const int level = node < 0 ? -1 : doc_->group_entries()[size_t(node)].level;
        for (size_t j = from; j < parent_.size(); ++j) {
            // Below the top, a node's children come before the next entry
            // of its level or a lower one.
            if (node >= 0 && doc_->group_entries()[j].level <= level)
                break;
            if (parent_[j] == node) {
                row_[j] = int(kids.size());
                kids.push_back(int(j));
            }
        }
        return children_.emplace(node, std::move(kids)).first->second;
    }

    const report::Document* doc_ = nullptr;
    std::vector<int> parent_;       // per entry: the entry it stands under, or -1
    mutable std::vector<int> row_;  // per entry: its row under its parent, once listed
    mutable std::unordered_map<int, std::vector<int>> children_;
    static inline const std::vector<report::TreeMark> none_{};
};

ReportPreview::ReportPreview(SharedState& state, const PreviewRequest& req, QWidget* parent)
    : QWidget(parent),
      state_(state),
      doc_(req.document),
      printer_(req.printer),
      page_mm_(req.page_mm),
      refresh_(req.refresh)
{
    setObjectName("report_preview");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(req.title);
    const RptWindowOptions& o = req.options;

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    auto button = [&](const QString& name, const QString& text, bool shown, auto slot) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setVisible(shown);
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button("cmd_first", "|<", o.has_navigation, [this] { show_page(0); });
    button("cmd_prev", "<", o.has_navigation, [this] { show_page(page_ - 1); });
    page_label_ = new QLabel(this);
    page_label_->setVisible(o.has_navigation);
    bar->addWidget(page_label_);
    button("cmd_next", ">", o.has_navigation, [this] { show_page(page_ + 1); });
    button("cmd_last", ">|", o.has_navigation, [this] { show_page(page_count() - 1); });
    zoom_box_ = new QComboBox(this);
    zoom_box_->setObjectName("combo_zoom");
    for (int z : {50, 75, 100, 109, 114, 120, 150, 200}) zoom_box_->addItem(QString("%1 %").arg(z), z);
    zoom_box_->setVisible(o.has_zoom);
    connect(zoom_box_, &QComboBox::activated, this,
            [this](int i) { set_zoom(zoom_box_->itemData(i).toInt()); });
    bar->addWidget(zoom_box_);
    button("cmd_print", "Print", o.has_print, [this] { print(); });
    button("cmd_print_setup", "Print Setup", o.has_print_setup, [this] {
        bool chosen = false;
        const QStringList printers = print_service().printers();
        const QString p = QInputDialog::getItem(this, "Print Setup", "Printer", printers,
                                                int(std::max<qsizetype>(0, printers.indexOf(printer_))),
                                                false, &chosen);
        if (chosen)
            set_printer(p);
    });
    button("cmd_refresh", "Refresh", o.has_refresh && bool(refresh_), [this] { refresh(); });
    button("cmd_export", "Export", o.has_export, [this] {
        const QString f = QFileDialog::getSaveFileName(this, "Export", QString(), "PDF (*.pdf)");
        if (!f.isEmpty())
            export_pdf(f);
    });
    button("cmd_close", "Close", o.has_close, [this] { close_window(); });
    bar->addStretch();

    view_ = new ReportPageView(*doc_, this);
    scroll_ = new QScrollArea(this);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    QWidget* body = scroll_;
    if (o.has_group_tree && !doc_->group_entries().empty()) {
        tree_ = new QTreeView(this);
        tree_->setObjectName("group_tree");
        tree_->setHeaderHidden(true);
        // Every row one line high: the view then does not measure the rows
        // it does not show.
        tree_->setUniformRowHeights(true);
        tree_model_ = new GroupTreeModel(tree_);
        tree_model_->set_document(doc_.get());
        tree_->setModel(tree_model_);
        auto go_to = [this](const QModelIndex& i) {
            if (i.isValid())
                show_page(i.data(Qt::UserRole).toInt());
        };
        connect(tree_, &QTreeView::clicked, this, go_to);
        connect(tree_, &QTreeView::activated, this, go_to);
        auto* split = new QSplitter(this);
        split->addWidget(tree_);
        split->addWidget(scroll_);
        split->setStretchFactor(1, 1);
        split->setSizes({std::max(120, req.window.width() / 6), req.window.width()});
        body = split;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(body, 1);

    zoom_ = req.zoom > 0 ? req.zoom : 100;
    show_page(0);

    // Esc closes the preview wherever its focus is (the zoom list, the tree,
    // a button), not only on the page.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] { close_window(); });
}

bool ReportPreview::refresh()
{
    if (!refresh_)
        return false;
    std::shared_ptr<const report::Document> again = refresh_();
    if (!again)
        return false;
    // The view and the tree show the new document before the old one goes.
    view_->set_document(*again);
    if (tree_model_)
        tree_model_->set_document(again.get());
    doc_ = std::move(again);
    show_page(0);
    return true;
}

void ReportPreview::set_printer(const QString& printer)
{
    printer_ = printer;
}

int ReportPreview::page_count() const
{
    return doc_->page_count();
}

bool ReportPreview::has_group_tree() const
{
    return tree_ != nullptr;
}

void ReportPreview::show_page(int page)
{
    page_ = qBound(0, page, qMax(0, page_count() - 1));
    view_->set_page(page_, zoom_);
    update_controls();
}

void ReportPreview::set_zoom(int percent)
{
    zoom_ = qBound(10, percent, 400);
    view_->set_page(page_, zoom_);
    update_controls();
}

void ReportPreview::fit_page_width()
{
    if (layout())
        layout()->activate();
    const int room = scroll_->viewport()->width() - 2 * scroll_->frameWidth() - 4;
    const double paper = doc_->page_mm.width() * logicalDpiX() / 25.4;
    if (room <= 0 || paper <= 0)
        return;
    const int fits = int(room * 100.0 / paper);
    if (fits < zoom_)
        set_zoom(std::max(10, fits));
}

void ReportPreview::update_controls()
{
    page_label_->setText(QString("%1 of %2").arg(page_ + 1).arg(page_count()));
    int i = zoom_box_->findData(zoom_);
    if (i < 0) {
        zoom_box_->addItem(QString("%1 %").arg(zoom_), zoom_);
        i = zoom_box_->count() - 1;
    }
    zoom_box_->setCurrentIndex(i);
}

bool ReportPreview::print()
{
    if (printer_.isEmpty()) {
        state_.ask("NO PRINTER FOUND", mb_ok, QString());
        return false;
    }
    const PaperForm page{int(page_mm_.width() * 1000 + 0.5), int(page_mm_.height() * 1000 + 0.5)};
    const bool ok = print_service().print_job(
        printer_, doc_->title, page, [this](QPagedPaintDevice& d) { report::paint_document(d, *doc_); });
    if (!ok)
        state_.ask("PRINTING FAILED ON " + printer_, mb_ok + mb_critical, "TARVO : REGRET");
    return ok;
}

bool ReportPreview::export_pdf(const QString& path)
{
    const bool ok = report::write_pdf(*doc_, path, page_mm_);
    if (!ok)
        state_.ask("THE FILE CAN NOT BE WRITTEN : " + path, mb_ok + mb_critical, "TARVO : REGRET");
    return ok;
}

void ReportPreview::close_window()
{
    // Inside the main window the sub-window frame goes with the preview.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void ReportPreview::closeEvent(QCloseEvent* e)
{
    // Its frame is still the active one here: made inactive now, the desk
    // has no other screen to bring forward when the frame goes.
    if (opener_ && opener_->isVisible() && opener_->mdiArea()) {
        opener_->mdiArea()->setActiveSubWindow(opener_);
        // The keys go with it, once this frame has gone: to the control that
        // had them there, else to the screen itself (a preview behind this
        // one, whose Esc then closes it).
        QTimer::singleShot(0, opener_.data(), [opener = opener_] {
            QWidget* screen = opener ? opener->widget() : nullptr;
            if (!screen || opener->mdiArea()->activeSubWindow() != opener)
                return;
            QWidget* f = QApplication::focusWidget();
            if (f && (f == screen || screen->isAncestorOf(f)))
                return;
            (screen->focusWidget() ? screen->focusWidget() : screen)->setFocus(Qt::ActiveWindowFocusReason);
        });
    }
    QWidget::closeEvent(e);
}

void ReportPreview::keyPressEvent(QKeyEvent* e)
{
    // A page larger than the window (zoomed) is read by keys as on paper:
    // the arrows, PgDn and PgUp move along it before they turn the page, Home
    // and End go to its top and foot; with Ctrl, Home and End go to the first
    // and the last page.
    QScrollBar* down = scroll_->verticalScrollBar();
    QScrollBar* across = scroll_->horizontalScrollBar();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
        case Qt::Key_Escape:
            close_window();
            return;  // Esc closes report windows
        case Qt::Key_Down:
            down->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return;
        case Qt::Key_Up:
            down->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return;
        case Qt::Key_Right:
            across->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return;
        case Qt::Key_Left:
            across->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return;
        case Qt::Key_PageDown:
            if (down->value() < down->maximum()) {
                down->triggerAction(QAbstractSlider::SliderPageStepAdd);
                return;
            }
            if (page_ + 1 < page_count()) {
                show_page(page_ + 1);
                down->setValue(down->minimum());
            }
            return;
        case Qt::Key_PageUp:
            if (down->value() > down->minimum()) {
                down->triggerAction(QAbstractSlider::SliderPageStepSub);
                return;
            }
            if (page_ > 0) {
                show_page(page_ - 1);
                down->setValue(down->maximum());
            }
            return;
        case Qt::Key_Home:
            if (ctrl)
                show_page(0);
            down->setValue(down->minimum());
            return;
        case Qt::Key_End:
            if (ctrl)
                show_page(page_count() - 1);
            down->setValue(down->maximum());
            return;
        default:
            break;
    }
    QWidget::keyPressEvent(e);
}

bool open_report_preview(SharedState& state, const PreviewRequest& req)
{
    if (!req.document)
        return false;
    auto* preview = new ReportPreview(state, req);
    if (Desk* m = Desk::current()) {
        preview->return_to(m->mdi()->activeSubWindow());
        QMdiSubWindow* sub = m->mdi()->addSubWindow(preview);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(req.title);
        // The report's own place and size, kept inside the desk: the page
        // scrolls within the preview rather than the preview off the desk.
        // Over the whole desk, the page as large as shows its whole width
        // (the report's zoom at most): nothing of it cut at the right.
        sub->setGeometry(req.window);
        sub->showMaximized();
        m->mdi()->setActiveSubWindow(sub);
    } else {
        preview->setGeometry(req.window);
        preview->show();
    }
    preview->fit_page_width();
    preview->setFocus();
    return true;
}

bool main_window_preview_mode()
{
    Desk* m = Desk::current();
    return m && m->menu_checked("m_pre_view");
}

void install_report_preview()
{
    set_preview_opener(open_report_preview);
    set_preview_mode_source(main_window_preview_mode);
    set_progress_source(report_progress_dialogs());
}

}  // namespace tarvo
