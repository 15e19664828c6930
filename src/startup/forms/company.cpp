/*
 * Lists the data files of a server in a grid and hands the chosen one to the log-on form.
 * Form_Load fills the grid from the server's catalog; a click, or Enter on the grid, goes through
 * choose(), which writes the choice into the shared state before frmLogin reads it from there.
 * Closing the window ends the program unless a data file was chosen before, so the log-on form can
 * close it after a log-on while the run goes on.
 */
#include "company.h"
#include "startup/user_roles.h"

#include "core/shared_state.h"
#include "startup/datafile_list.h"
#include "frmlogin.h"

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo {

Company::Company(SharedState& state, StartupHooks hooks, QWidget* parent)
    : QWidget(parent),
      g(new QTableWidget(0, 3, this)),
      Label1(new QLabel(this)),
      state_(state),
      hooks_(std::move(hooks))
{
    setObjectName("Company");
    setWindowTitle("Select / Create Company");
    g->setObjectName("g");
    Label1->setObjectName("Label1");
    g->setHorizontalHeaderLabels({"", "Data File Name", "Financial Year"});
    // The hidden column carries the name that choose() reads back; the visible ones are for show.
    g->setColumnHidden(0, true);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->verticalHeader()->hide();
    auto* box = new QVBoxLayout(this);
    box->addWidget(g);
    box->addWidget(Label1);
    resize(640, 480);
    connect(g, &QTableWidget::cellClicked, this, &Company::g_Click);
    // The filter sees the grid's key presses before the table does, so Enter and Escape can be
    // taken over there.
    g->installEventFilter(this);
}

void Company::Form_Load()
{
    g->setRowCount(0);
    // This list read the server's address and port from the current folder.
    const QString here = QDir::currentPath();
    const QString address = read_whole_file(here + "/8.3R/adrs.txt").trimmed();
    const QString port = read_whole_file(here + "/8.3R/port.txt").trimmed();
    // Address and port are taken separately: a text left empty by the trimming keeps the value the
    // state had.
    if (!address.isEmpty())
        state_.db_server = address;
    if (!port.isEmpty())
        state_.db_port = port;
    const ServerAccess access = server_access(state_.app_path, state_.db_server, state_.db_port);
    QStringList candidates;
    try {
        Db catalog = open_listing(access);
        candidates = catalog_candidates(catalog);
    } catch (const DbError& e) {
        if (listing_log_on_refused(e))
            state_.ask(listing_refused_text(), mb_exclamation, "TARVO");
        else
            state_.ask(e.sqlstate() + " " + e.message() + " UNABLE TO CONNECT", mb_ok);
        return;
    }
    for (const DataFileRow& r : list_data_files(access, candidates, ListingOptions{false})) {
        // Rows with another package1 than 2, or named as the server's own, are passed over, so the
        // grid's row is counted from the grid and not from the listing.
        if (r.package1 != 2 || r.name.startsWith("edb"))
            continue;
        const int row = g->rowCount();
        g->insertRow(row);
        g->setItem(row, 0, new QTableWidgetItem(r.name));
        g->setItem(row, 1, new QTableWidgetItem(r.name));
        g->setItem(row, 2, new QTableWidgetItem(r.year));
    }
}

void Company::g_Click()
{
    choose();
}

void Company::choose()
{
    const int row = g->currentRow();
    if (row < 0 || !g->item(row, 0))
        return;
    Label1->setText("Loading  Company.  Please  Wait  ...");
    // A log-on form still open from an earlier choice is closed first. The QPointer turns null
    // when its form is deleted, so no dead form is touched.
    if (login_)
        login_->close();
    // Set before the log-on form is loaded, because closeEvent reads it when that form closes this
    // window.
    chosen_ = true;
    state_.sel_datafile = g->item(row, 0)->text();
    state_.company_name = state_.sel_datafile;
    auto* form = new frmLogin(state_, hooks_);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->start_form = this;
    login_ = form;
    form->Form_Load();
    // A load that failed has closed the form already; loaded() keeps it from being shown.
    if (login_ && form->loaded()) {
        form->show();
        form->raise();
    }
}

void Company::closeEvent(QCloseEvent* event)
{
    if (!chosen_ && hooks_.end_program)
        hooks_.end_program();
    event->accept();
}

void Company::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

bool Company::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == g && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Returning true keeps the key from the table, which would otherwise handle it too.
            choose();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            if (hooks_.end_program)
                hooks_.end_program();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarvo
