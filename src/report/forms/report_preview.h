// The preview window of a report: a child of the main window at the place,
// size and zoom the report gives (a window of its own when there is no main
// window), with page navigation, zoom, print, export to PDF and close as the
// report's window options allow, and the group tree when it is switched on.
#pragma once

#include "report/report.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QTreeView;

namespace tarvo {

class ReportPageView;
class GroupTreeModel;

class ReportPreview : public QWidget {
    Q_OBJECT
public:
    ReportPreview(SharedState& state, const PreviewRequest& request, QWidget* parent = nullptr);

    const report::Document& document() const { return *doc_; }
    int current_page() const { return page_; }  // 0-based
    int page_count() const;
    int zoom() const { return zoom_; }
    bool has_group_tree() const;

    void show_page(int page);
    void set_zoom(int percent);
    // The zoom made no larger than shows the page's whole width in the
    // preview as it now stands.
    void fit_page_width();
    // The print button: one copy on the preview's printer at the report's page size.
    bool print();
    // The refresh button: the report laid out again from the data as it is
    // now; false (the page kept) when it could not be made.
    bool refresh();
    // The print set-up button's choice: where the print button prints.
    void set_printer(const QString& printer);
    const QString& printer() const { return printer_; }
    // The export button without its file dialog.
    bool export_pdf(const QString& path);
    // Closes the preview (and its frame inside the main window).
    void close_window();
    // The screen that asked for the report: it comes forward again when the
    // preview closes, rather than whichever screen the desk would choose.
    void return_to(QMdiSubWindow* opener) { opener_ = opener; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void update_controls();

    SharedState& state_;
    std::shared_ptr<const report::Document> doc_;
    QString printer_;
    QSizeF page_mm_;
    std::function<std::shared_ptr<const report::Document>()> refresh_;
    int page_ = 0;
    int zoom_ = 100;
    ReportPageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* page_label_ = nullptr;
    QComboBox* zoom_box_ = nullptr;
    QTreeView* tree_ = nullptr;  // the group tree, over `tree_model_`
    GroupTreeModel* tree_model_ = nullptr;
    QPointer<QMdiSubWindow> opener_;
};

// Opens a preview for a request: inside the main window when there is one.
bool open_report_preview(SharedState& state, const PreviewRequest& request);

// The check mark of the main window's "Preview Mode" menu (`m_pre_view`);
// false without a main window.
bool main_window_preview_mode();

// Puts the preview and the "Preview Mode" source into the report engine.
void install_report_preview();

}  // namespace tarvo
