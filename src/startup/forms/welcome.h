// The start form: the first window of the program. It finds this
// workstation's data folders, names the data server, lists the data files
// and lets the user pick one for log-on, and offers the maintenance of the
// server and of one data file.
#pragma once

#include "startup/datafile_list.h"
#include "startup/server_place.h"
#include "startup/user_roles.h"
#include "frmlogin.h"
#include "startup_hooks.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tarvo {

struct SharedState;

class welcome : public QWidget {
    Q_OBJECT
public:
    welcome(SharedState& state, StartupHooks hooks, QWidget* parent = nullptr);

    QPushButton* Command1;   // "List Datafiles"
    QPushButton* Command7;   // "List Datafiles Via Internet"
    QPushButton* Command12;  // "Set"
    QPushButton* Command6;   // "Log on Datafile"
    QPushButton* Command2;   // "Delete Datafile"
    QPushButton* Command8;   // "Compact and Reindex Datafile"
    QPushButton* Command11;  // "Install ODBC"
    QPushButton* Command5;   // "Create Data Folder"
    QPushButton* Command3;   // "Backup Datafile"
    QPushButton* Command4;   // "Restore from Backup file"
    QLineEdit* Text1;        // "SERVER"
    QTableWidget* g;         // data file (hidden), company, financial year

    bool log_on_started = false;
    // Set once the program was told to end (the load's question, Esc, ...).
    bool program_ended() const { return ended_; }
    frmLogin* login_form() const { return login_; }

    // The grid's cursor row as the list counts it: 0 is the heading row
    // (no data row chosen), 1 the first data file.
    int cursor_row() const;

public slots:
    void Form_Load();
    void Command1_Click();
    void Command7_Click();
    void Command12_Click();
    void Command6_Click();
    // The data files of an earlier version the listing found out of sight
    // (data_files_out_of_sight), each named with the question whether to
    // bring it in now; a yes brings it in by the hook `bring_in`. Without
    // that hook they are named with how to bring them in by hand. True when
    // one was brought in (the list is then read again).
    bool offer_bringing_in(const QStringList& databases, const ServerAccess& access);

    void Command2_Click();
    void Command8_Click();
    void Command11_Click();
    void Command5_Click();
    void Command3_Click();
    void Command4_Click();
    void g_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void end_program();
    // "List Datafiles" could not reach the server: told, and the program ends.
    void listing_failed(const DbError& e, const ServerPlace& place);
    void clear_grid();
    void choose_data_file(bool by_enter);
    // Drops the keys that wait to be handled (typed while this form was busy).
    static void drop_keys_typed_ahead();
    void show_listing(const std::vector<DataFileRow>& rows);
    QString row_text(int row, int col) const;

    SharedState& state_;
    StartupHooks hooks_;
    QPointer<frmLogin> login_;
    // The look into the data files, begun while the form is read and kept
    // for every list the form makes (StrayTableLook).
    std::unique_ptr<StrayTableLook> stray_look_;
    bool ended_ = false;
};

}  // namespace tarvo
