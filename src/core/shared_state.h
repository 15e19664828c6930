// The values every screen shares for one run: the log-on connection, the
// user's identity and period, the options of `cust_options`, the report and
// printer state, the main window's view and which sale-bill screen is
// active. One object, owned by the application, handed to forms. A value
// one screen hands another is not kept here: the screen it is meant for
// takes it (`hand_over.h`, `screen_kit/hand_overs.h`).
#pragma once

#include "db.h"
#include "money.h"
#include "msgbox.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace tarvo {

// The row of `cust_options`, field by field.
struct CustOptRec {
    int cr_inv_copies = 0;
    int ca_inv_copies = 0;
    int dc_copies = 0;
    int db_no_copies = 0;
    int disp_pre_sale_rate = 0;
    int ret_typ_inv = 0;
    int disp_low_profit_msg = 0;
    double low_profit = 0;
    QString cash_printer;
    QString cr_printer;
    QString db_printer;
    QString dc_printer;
    QString cash_paper;  // "eight_by_four", "eight_by_six", "eight_by_three", …
    QString cr_paper;
    QString db_paper;
    QString dc_paper;
    int bill_format = 0;  // 1 to 4
    int db_format = 0;
    int dc_format = 0;
    int ask_paper_bef_print = 0;
    int sort_batch = 0;
    QString inkjet_printer;
    int conv_qty = 0;
    int unit_rate = 0;
};

// Log-on record of the report engine: which data file and as whom.
struct RptLogon {
    QString data_source;
    QString user;
};

struct RptWindowOptions {
    bool has_group_tree = false;
    bool can_drill_down = false;
    bool has_navigation = true;
    bool has_print = true;
    bool has_export = true;
    bool has_zoom = true;
    bool has_close = true;
    bool has_search = false;
    bool has_print_setup = false;  // the preview's button that chooses the printer it prints on
    bool has_refresh = false;      // the preview's button that runs the same report again
};

// The minutes between automatic backups as the data file's options row
// gives them: any user may write that row, and every workstation logged on
// dumps the whole data file at that pace. No interval is shorter than the
// least the settings screen offers (a minute); 0, or what is no number,
// turns the automatic backup off.
double automatic_backup_interval(double from_data_file);

struct SharedState {
    // Database objects.
    Db conn;        // the log-on connection, as the logged-on user
    Db other_conn;  // a second data file, opened by the screen that needs one
    MsgBox* msg = nullptr;  // every box of every screen

    // Identity, period and places.
    QStringList datafile_list;
    QString sel_datafile;
    QString company_name;
    QString datafile;
    QString prev_datafile;
    int cur_user_id = 0;  // 1 is the super user
    QString user_name;
    QString user_password;
    QString super_name;
    QString unlock_password;
    double user_discount = 0;
    QDate fin_yr_start;
    QDate fin_yr_end;
    int vat_scheme = 0;  // 0: 4 % and 12.5 %; 1: 5 % and 13.5 %; 2: 5 % and 14 %
    int accounted_only = 0;  // -1 on
    QDate def_bill_date;
    QString db_server;
    QString db_port;
    QString dump_port;
    QString app_path;       // the program folder
    QString user_temp_dir;  // the user's scratch folder

    // Options of `cust_options`.
    CustOptRec cust_opt_rec;
    int opt_max_items = 0;
    int opt_per_order = 0;
    int opt_p_name = 0;
    int opt_lock_ptax = 0;
    Money opt_cr_disc;
    int opt_kle_gkk = 0;
    double opt_back_int = 0;  // as read, bounded by automatic_backup_interval
    QString opt_auto_back;
    long long rand_min_code = 0;
    long long rand_max_code = 0;

    // Report and printer state.
    QString rpt_path;
    QString rpt_title;
    QString rpt_co_name;  // always empty
    QString rpt_selection;
    QString rpt_date_from;  // "yyyy,MM,dd"
    QString rpt_date_to;
    RptLogon rpt_logon;
    RptWindowOptions rpt_window_options;
    QString printer_name;
    QString paper_form = "tarvo";
    // False while a report that needs no printer (a preview, a PDF) readies
    // its page: a missing printer is then not worth a box.
    bool tell_missing_printer = true;

    // The main window's "Reset Menu": -1 once chosen (counter sales
    // hidden), else 0.
    int menu_reset = 0;

    // The sale-bill screen activated last of those that mark their
    // activation (the cash, counter and credit bills); null once it is
    // gone. The regular customer's products beside a bill go into it only
    // while it is this one.
    QPointer<QObject> bill_activated_last;

    bool is_super_user() const { return cur_user_id == 1; }

    // Shows a box through `msg`; its answer (1 OK, 2 Cancel, 6 Yes, 7 No),
    // OK without a box.
    int ask(const QString& prompt, int style = mb_ok, const QString& title = QString());

    // Loads `cust_opt_rec` and the single options from the first row of
    // `cust_options` on `conn`; without a row everything stays 0 or empty.
    void load_options();
};

}  // namespace tarvo
