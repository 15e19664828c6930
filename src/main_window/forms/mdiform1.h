// The main window: an MDI frame that every other screen opens inside, with
// the menu tree bound to the user's permissions, the toolbar of reminders,
// the seconds counter that drives the automatic backup, and the commands
// that act by themselves.
//
// Screens of the other subsystems are reached through the menu handlers
// their own code registers:
//     w.set_menu_handler("mmpur", [&] { w.show_child(new purchase(state)); });
// A menu without a handler is shown and bound to the permissions but does
// nothing. Forms the window opens itself (the maintenance window after the
// access code, the unlock form of "Lock", the backup form at the end) are
// registered with set_form_opener.
//
// The window's keys (the menu bar by Alt, Ctrl+Tab, Ctrl+F4, the screens'
// access keys) are in mdiform1_keys.cpp; the seconds counter and the
// automatic backup in mdiform1_backup.cpp.
#pragma once

#include "core/program_log.h"
#include "core/settings.h"
#include "main_window/main_window_logic.h"
#include "screen_kit/desk.h"
#include "users/main_menu.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QKeyEvent;

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QTimer;

namespace tarvo {

struct SharedState;
class DbError;
class frm_reg_cust;
class frm_reg_short;
class frmBrowser;

class MDIForm1 : public QMainWindow, public Desk {
    Q_OBJECT
public:
    // Runs the window's Load: caption, start-up scripts, scratch folder,
    // report records and the binding of the menus to the user's rows.
    explicit MDIForm1(SharedState& state, QWidget* parent = nullptr);
    ~MDIForm1() override;

    // ---- The desk ----
    QWidget* desk_widget() override { return this; }
    QMdiArea* mdi() const override { return mdi_; }
    SharedState& state() override { return state_; }
    void show_child(QWidget* form) override;

    // The main window a screen stands in (null outside one).
    static MDIForm1* of(QWidget* w);

    // ---- Menus ----
    // The command of menu `mnu_name` (replaces any earlier one).
    void set_menu_handler(const QString& mnu_name, std::function<void()> handler) override;
    // Forms the window opens itself: "service" (after the access code of
    // "Service Tools"), "frmLogin1" (shown modally by "Lock"; while it runs,
    // locking() is true and its Cancel must stay disabled; without one, Lock
    // shows a password box of its own) and "backup" (shown, and waited for,
    // when the window closes after every screen in it has closed).
    void set_form_opener(const QString& form_name, std::function<void()> opener) override;
    // Opens a form registered above; nothing happens for one not (yet) registered.
    void open_form(const QString& form_name) override;
    QAction* menu_action(const QString& mnu_name) const;
    // The menu's check mark (the switches, "Preview Mode", …).
    bool menu_checked(const QString& mnu_name) const override;
    // A right a screen reads from a switch menu: the super user always passes.
    bool has_right(const QString& mnu_name) const override;
    // The menu is shown and enabled, and so is every menu above it.
    bool menu_reachable(const QString& mnu_name) const;
    // Runs the menu's command as a click would; false when it is not reachable.
    bool run_menu(const QString& mnu_name);
    // True while "Lock" shows the unlock form.
    bool locking() const override { return locking_; }

    // ---- Release Locked Data ----
    // The subsystems' releases of their tables' marks and drafts, which the
    // program hands over (see release_locked_data).
    void set_marks_releases(std::vector<MarksRelease> releases) { marks_releases_ = std::move(releases); }

    // ---- Automatic backup ----
    // Replaces the start of a dump (tests record the jobs instead).
    void set_backup_starter(std::function<void(const BackupJob&)> starter);
    DumpRunner* dump_runner() const { return dump_runner_; }
    long long seconds() const { return seconds_; }

    // Toolbar `Picture2` and its controls.
    QWidget* Picture2;
    QPushButton* Command3;  // "Expected Reg Cust"
    QPushButton* Command2;  // "Sold Item List"
    QPushButton* Command1;  // "Reg C's Short"
    QLabel* Label1;         // seconds since the window opened
    QLabel* Label2;         // the user's name
    QTimer* Timer2;

    QPointer<frm_reg_cust> reg_cust_form;
    QPointer<frm_reg_short> reg_short_form;
    QPointer<frmBrowser> browser_form;

public slots:
    void Timer2_Timer();
    void Label1_Change();
    void Command3_Click();
    void Command2_Click();
    void Command1_Click();

    void mnu_rel_data_Click();
    void mnu_change_Click();
    void all_hide_Click();
    void mnu_lock_Click();
    void mnu_tools_Click();
    void mnu_disp_prop_Click();
    void mnu_ext_Click();
    void web_Click();

    // Shows the window filling the screen it is on (the program's start and
    // "Set Display Properties").
    void fill_screen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Ctrl+F4, when no control of the screen in front took it, closes that
    // screen.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void keep_working_size(QMdiSubWindow* w);
    void build_menus();
    void apply_states(const MenuStates& states);
    void menu_triggered(const QString& mnu_name);
    void start_auto_backup();
    // A data server error no screen took: one message at a time, and on the
    // server's workstation a lost connection is tried again every few
    // seconds until it stands.
    void data_error(const DbError& e);
    void try_reconnect();
    void backup_finished(const QString& file, bool ok, const QString& output);
    // Marks the menu bar for the next key, as Alt alone does.
    void mark_menu_bar();
    // A menu of the bar marked by the keys is drawn lit, as an open one is.
    void light_marked_menus();
    // Alt with a printable letter, and the same key sent on with no text.
    static bool alt_letter(const QKeyEvent* ke);
    static bool send_without_text(QObject* watched, QEvent* event);
    bool menu_on_bar(const QMenu* menu) const;
    // Keys and moves in a menu of the bar: Right goes along the bar until the
    // user has moved within the menu.
    bool bar_menu_event(QMenu* menu, QEvent* event);
    // The keyboard back to the screen in front, where it was before the
    // menu bar took it.
    void focus_back_to_screen();
    // The screen of the active child window when `focus` lies in it.
    QWidget* active_screen(QWidget* focus) const;

    SharedState& state_;
    QMdiArea* mdi_;
    Settings settings_;
    QHash<QString, QAction*> actions_;
    QHash<QString, std::function<void()>> handlers_;
    QHash<QString, std::function<void()>> openers_;
    std::vector<std::pair<QKeyCombination, QString>> shortcuts_;
    long long seconds_ = 0;
    bool locking_ = false;
    // Alt is down and no other key has come since: its release opens the menu bar.
    bool menu_key_armed_ = false;
    // The menu of the bar the user has moved within since it opened.
    QPointer<QMenu> menu_browsed_;
    DumpRunner* dump_runner_;
    std::function<void(const BackupJob&)> backup_starter_;
    std::vector<MarksRelease> marks_releases_;
    std::function<bool()> previous_preview_source_;
    bool telling_data_error_ = false;
    QTimer* reconnect_timer_;
    // Only the first failed try and the success are logged.
    RepeatedTry reconnect_tries_{"reaching the data server again"};
    QTimer* listing_keeper_;
    RepeatedTry upkeep_tries_{"the server's upkeep"};
};

}  // namespace tarvo
