/*
 * Puts the maintenance tools on one screen of 32 numbered buttons, whose slots call the
 * maintenance functions and tell the result. Most slots go through a wrapper: run shows the wait
 * cursor and turns a DbError into a message, run_as_owner first asks for the super user and an
 * owner log-on, and with_old_file stages an older data file before its tool runs. Closing words
 * are told inside the wrapped work, so an error before them leaves only the error message. The
 * full transfer and the copies into another data file make their own checks and catch their own
 * errors, because their refusals are worded differently.
 */
#include "service.h"

#include "core/program_log.h"
#include "core/shared_state.h"
#include "core/settings.h"
#include "maintenance/data_file_copies.h"
#include "maintenance/old_data_transfer.h"
#include "maintenance/old_data_updates.h"
#include "maintenance/owner_log_on.h"
#include "maintenance/service_tools.h"
#include "maintenance/stock_repairs.h"
#include "maintenance/year_carry.h"
#include "screen_kit/desk.h"
#include "screen_kit/form_util.h"
#include "startup/datafile_list.h"
#include "startup/user_roles.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvo {

namespace {

// The buttons' captions; those the window names only by their work carry
// a caption of it.
const char* const captions[33] = {
    nullptr,
    "Transfer Data",
    "Check Cur Stk Trigger",
    "Fill Row Total in Cr Note",
    "Cus Code From Credit Bills",
    "Fill Reg Cust From Led Acts",
    "Update Rack Id",
    "Fill Old Inventory For Ref",
    "Set op=3 Where Qty=0",
    "Fill Defined Supplier",
    "Discont Med",
    "Copy Inventory Table",
    "Command12",
    "Replace",
    "Set Inventory Packing",
    "Correct Purchase Entries",
    "Check supcode from inventory",
    "Update PV from old datafile",
    "Correct Accounted Stock",
    "Check racact n payact From Daybok To Ledger_acts",
    "Copy Inv,med,bills Table to new database",
    "Update CE from old datafile",
    "remove duplicate restores in city",
    "Transfer Credit bills once",
    "Rectify credit bills for cuscode",
    "Replace From Medicines",
    "execute",
    "Command27",
    "remove duplicate in inventory",
    "delete duplicate in daybok",
    "Renumber Stock Codes",
    "max code from inventory",
    "VAT Conversion",
};

const int button_columns = 3;

// The whole-number value of a typed text, as far as it reads as a number.
long long number_in(const QString& typed)
{
    // Text that is no number gives 0, as an empty box does, and a fraction is rounded: "12.6"
    // gives 13. The way through double keeps whole numbers exact up to 2^53.
    bool ok = false;
    const double v = typed.trimmed().toDouble(&ok);
    return ok ? qRound64(v) : 0;
}

}  // namespace

// Text5 and Text6 start with a straight and a backward quote, which Command13_Click hands to the
// replacement unless they are typed over.
service::service(SharedState& state, QWidget* parent)
    : QWidget(parent),
      Label1(new QLabel("Datafile Path", this)),
      Text1(new QLineEdit(this)),
      Label2(new QLabel("Datafile Path", this)),
      Text2(new QLineEdit(this)),
      Text3(new QLineEdit(this)),
      Label3(new QLabel("TBL", this)),
      Combo1(new QComboBox(this)),
      Label4(new QLabel("FLD", this)),
      Text4(new QLineEdit(this)),
      Text5(new QLineEdit("'", this)),
      Text6(new QLineEdit("`", this)),
      Line1(new QFrame(this)),
      cmd_rates(new QPushButton("Change Rates and Tax", this)),
      lbl_target(new QLabel("Copy Into", this)),
      cbo_target(new QComboBox(this)),
      end_program([] { QCoreApplication::quit(); }),
      old_file_reader(std::make_shared<MdbToolsReader>()),
      state_(state)
{
    setObjectName("service");
    setWindowTitle("Service Tools");
    const std::pair<QWidget*, const char*> names[] = {
        {Label1, "Label1"}, {Text1, "Text1"},   {Label2, "Label2"}, {Text2, "Text2"},   {Text3, "Text3"},
        {Label3, "Label3"}, {Combo1, "Combo1"}, {Label4, "Label4"}, {Text4, "Text4"},   {Text5, "Text5"},
        {Text6, "Text6"},   {Line1, "Line1"},   {cmd_rates, "cmd_rates"}, {lbl_target, "lbl_target"},
        {cbo_target, "cbo_target"}};
    for (const auto& [w, name] : names) w->setObjectName(name);
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    Combo1->setMinimumContentsLength(16);
    cbo_target->setMinimumContentsLength(16);
    Text3->setMinimumWidth(360);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(Label2, 0, 2);
    grid->addWidget(Text2, 0, 3);
    grid->addWidget(Text3, 1, 0, 1, 4);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(Combo1, 2, 1);
    grid->addWidget(Label4, 2, 2);
    grid->addWidget(Text4, 2, 3);
    grid->addWidget(Text5, 3, 1);
    grid->addWidget(Text6, 3, 3);
    grid->addWidget(lbl_target, 4, 0);
    grid->addWidget(cbo_target, 4, 1);
    grid->addWidget(cmd_rates, 4, 3);
    grid->addWidget(Line1, 5, 0, 1, 4);
    auto* buttons = new QGridLayout;
    // Counts from 1, so that the index, the object name and the ClickN slot carry the same number;
    // captions[0] is a null placeholder. With three columns, button 5 lands in row 1, column 1.
    for (int i = 1; i <= 32; ++i) {
        Command[i] = new QPushButton(captions[i], this);
        Command[i]->setObjectName(QString("Command%1").arg(i));
        // Lets Enter press the focused button although the screen is no dialog. The event filter
        // below is put on the boxes only, so it does not take that Enter away.
        Command[i]->setAutoDefault(true);
        buttons->addWidget(Command[i], (i - 1) / button_columns, (i - 1) % button_columns);
    }
    cmd_rates->setAutoDefault(true);
    Command[26]->setToolTip(
        "Runs the statement in the box as your own user: it reads and changes the data file's rows, "
        "never its tables, functions or the server. What the data file refuses is shown as it says it.");
    grid->addLayout(buttons, 6, 0, 1, 4);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Enter moves on as Tab does: the boxes first, then the buttons.
    QWidget* order[] = {Text1, Text2, Text3, Combo1, Text4, Text5, Text6, cbo_target, cmd_rates};
    // Each call places one widget right after the one before it, so the chain has to be built from
    // front to back. It is also the order Enter follows, since eventFilter moves by
    // focusNextChild.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    setTabOrder(cmd_rates, Command[1]);
    for (int i = 2; i <= 32; ++i) setTabOrder(Command[i - 1], Command[i]);
    for (QWidget* w : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Text2), static_cast<QWidget*>(Text3),
                       static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Text4), static_cast<QWidget*>(Text5),
                       static_cast<QWidget*>(Text6), static_cast<QWidget*>(cbo_target)})
        w->installEventFilter(this);

    // Pairs each button's number with its slot, so the order of the entries does not matter. A
    // button added without an entry here would show and do nothing.
    const std::pair<int, void (service::*)()> handlers[] = {
        {1, &service::Command1_Click},   {4, &service::Command4_Click},   {6, &service::Command6_Click},
        {7, &service::Command7_Click},   {9, &service::Command9_Click},   {17, &service::Command17_Click},
        {18, &service::Command18_Click}, {21, &service::Command21_Click},
        {2, &service::Command2_Click},   {3, &service::Command3_Click},   {5, &service::Command5_Click},
        {8, &service::Command8_Click},   {10, &service::Command10_Click}, {11, &service::Command11_Click},
        {12, &service::Command12_Click}, {13, &service::Command13_Click}, {14, &service::Command14_Click},
        {15, &service::Command15_Click}, {16, &service::Command16_Click}, {19, &service::Command19_Click},
        {20, &service::Command20_Click}, {22, &service::Command22_Click}, {23, &service::Command23_Click},
        {24, &service::Command24_Click}, {25, &service::Command25_Click}, {26, &service::Command26_Click},
        {27, &service::Command27_Click}, {28, &service::Command28_Click}, {29, &service::Command29_Click},
        {30, &service::Command30_Click}, {31, &service::Command31_Click}, {32, &service::Command32_Click}};
    for (const auto& [i, slot] : handlers) connect(Command[i], &QPushButton::clicked, this, slot);
    connect(cmd_rates, &QPushButton::clicked, this, &service::cmd_rates_Click);
    Form_Load();
}

void service::Form_Load()
{
    Combo1->clear();
    cbo_target->clear();
    // One try covers both lists, the tables first: if they fail, the target box stays empty too,
    // while a failure in listing the data files leaves the tables in place.
    try {
        Combo1->addItems(data_file_tables(state_.conn));
        // Any data file of the server but the one in use: what the data-file
        // list shows, so neither the server's own databases nor an empty
        // leftover.
        QStringList names;
        // The data file in use is left out under the name the state holds and under the one the
        // connection was opened with, so it is not offered as a copy's target even if the two
        // differ.
        for (const QString& name : candidate_data_files(state_.datafile_list, state_.conn))
            if (is_listed_database_name(name) && name != state_.datafile && name != state_.conn.params().database)
                names << name;
        // With no candidate left, the server is not asked for a listing.
        if (!names.isEmpty()) {
            const ServerAccess access = server_access(state_.app_path, state_.db_server, state_.db_port);
            for (const DataFileRow& row : list_data_files(access, names, ListingOptions{false}))
                cbo_target->addItem(row.name);
        }
    } catch (const DbError& passed) {
        log_passed_over("the service tools' lists", passed);
        // Lists the server cannot give stay empty; every other tool works.
    }
    // Adding entries to an empty combo box selects the first one. Taking that back leaves no table
    // or target chosen by default, and copy_into refuses to start until the user has picked one.
    Combo1->setCurrentIndex(-1);
    cbo_target->setCurrentIndex(-1);
}

bool service::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The cast gives null for the line edits, so only a combo box is asked about its list.
            // While that list is open, Enter is left to it for choosing an entry.
            auto* list = qobject_cast<QComboBox*>(watched);
            if (!(list && list->view()->isVisible())) {
                focusNextChild();
                // Swallows the key, so the box that is being left does not handle Enter as well.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void service::keyPressEvent(QKeyEvent* event)
{
    // Esc does not close the window.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key stops it here; an ignored key would go on to the parent widgets.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Runs a tool and tells a database error. Only DbError is caught. The message says that nothing
// changed, so a tool handed in here must undo its work before it throws.
void service::run(const std::function<void()>& tool)
{
    try {
        // Lives inside the try block, so the cursor is already back to normal when the catch shows
        // its message.
        WaitCursor wait;
        tool();
    } catch (const DbError& e) {
        state_.ask("NOTHING CHANGED.\n\n" + e.message(), mb_critical, "TARVO");
    }
}

// For tools that need the rights of the data file's owner. A user who is not the super user is
// turned away without a message, and without an owner log-on the tool is not called. The
// connection lasts for this call only, and the tool must work on the Db it is handed, as
// state_.conn is still the user's own.
void service::run_as_owner(const std::function<void(Db&)>& tool)
{
    if (!state_.is_super_user())
        return;
    Db owner;
    if (open_owner_log_on(state_, owner,
                          "THIS TOOL IS RUN ON THE WORKSTATION THAT HOLDS THE DATA SERVER. NO DATA CHANGED."))
        run([&] { tool(owner); });
}

// Words may be empty; the text is then made from the changes alone.
void service::closing(const QString& words, const Changes& changes)
{
    state_.ask(closing_text(words, changes), mb_ok, QString());
}

// ---- Free SQL, masters, ledger accounts, credit bills and the day book ----

void service::Command26_Click()
{
    // Typed statements are for the super user only, yet they run on the user's own connection and
    // not on an owner log-on.
    if (!state_.is_super_user())
        return;
    Executed r;
    {
        WaitCursor wait;
        // A refused statement comes back as r.ok false with its text in r.error, which is why this
        // does not go through run and its "NOTHING CHANGED" message. The inner block ends the wait
        // cursor before the answer is shown.
        r = execute_statement(state_.conn, Text3->text());
    }
    if (r.ok)
        state_.ask(QString("EXECUTED\n\n%1 %2").arg(r.rows).arg(r.rows == 1 ? "ROW" : "ROWS"), mb_ok, QString());
    else
        state_.ask("ERROR\n\n" + r.error, mb_ok, QString());
}

void service::Command25_Click()
{
    run([this] { closing("END", strip_stars_from_names(state_.conn)); });
}

void service::Command10_Click()
{
    run([this] { closing("END", discontinue_unstocked(state_.conn)); });
}

void service::Command12_Click()
{
    Diagnosis d;
    run([&] { d = catalog_diagnosis(state_.conn); });
    // An empty server_user means that run caught an error and has already told it, since d then
    // keeps its initial state.
    if (d.server_user.isEmpty())
        return;
    state_.ask(d.server_user, mb_ok, QString());
    state_.ask(QString::number(d.tables), mb_ok, QString());
    for (const QString& p : d.parameters) state_.ask(p, mb_ok, QString());
}

void service::Command13_Click()
{
    run([this] {
        // The table comes from the list and the other three values from the boxes, passed as they
        // stand: blanks around the texts are not trimmed here and count as part of them.
        closing("END", replace_in_field(state_.conn, Combo1->currentText(), Text4->text(), Text5->text(),
                                        Text6->text()));
    });
}

void service::Command29_Click()
{
    run([this] {
        const Renumbered r = repair_daybook_keys(state_.conn);
        closing("OVER " + QString::number(r.rows), r.changes);
    });
}

void service::Command5_Click()
{
    run([this] { closing(QString(), fill_reg_cust_from_accounts(state_.conn)); });
}

void service::Command27_Click()
{
    run([this] {
        const Renumbered r = repair_opening_packing(state_.conn);
        closing(QString::number(r.rows), r.changes);
    });
}

void service::Command30_Click()
{
    if (state_.ask("CONTINUE", mb_yes_no, "TARVO") != ans_yes)
        return;
    bool done = false;
    run_as_owner([&](Db& owner) {
        // The number passed is the typed one plus 100: "250" gives 350, while an empty box or text
        // that is no number gives 100.
        const StockRenumbered r = renumber_stock_codes(owner, number_in(Text3->text()) + 100);
        closing("CORRECTIONS DONE", r.changes);
        // Reached only after the renumbering has succeeded and its closing words have been
        // answered. A refused log-on or an error caught by run leaves done false.
        done = true;
    });
    // The program ends only when codes were really renumbered; otherwise the session goes on as
    // before. An unset end_program is passed over.
    if (done && end_program)
        end_program();
}

void service::Command22_Click()
{
    // It sets the cities' key sequence: the owner's alone.
    run_as_owner([&](Db& owner) { closing("END", clean_up_cities(owner).changes); });
}

void service::Command24_Click()
{
    run([this] {
        const CustomersRectified r = rectify_credit_bill_customers(state_.conn);
        // Each bill without a customer found gets its own message, before the changes are told.
        for (long long bill : r.not_found) state_.ask(QString::number(bill), mb_ok, QString());
        closing(QString(), r.changes);
    });
}

void service::Command19_Click()
{
    run([this] {
        const AccountsChecked r = check_daybook_accounts(state_.conn);
        // Two separate lists are told, one message for each code: r.made under PAY_ACT and
        // r.recact_missing under REC_ACT. OVER follows even when both are empty.
        for (long long code : r.made)
            state_.ask("PAY_ACT FOUND IN DAYBOK ABSENT IN LEDGER : ACT CODE: " + QString::number(code), mb_critical,
                       " TARVO");
        for (long long code : r.recact_missing)
            state_.ask("REC_ACT FOUND IN DAYBOK ABSENT IN LEDGER : ACT CODE: " + QString::number(code), mb_critical,
                       " TARVO");
        closing("OVER", r.changes);
    });
}

void service::Command32_Click()
{
    run_as_owner([this](Db& owner) { closing("END", convert_vat(owner)); });
}

// ---- Stock, stock-in and day-book repairs ----

void service::Command31_Click()
{
    run([this] { state_.ask(QString::number(highest_stock_code(state_.conn)), mb_ok, QString()); });
}

void service::Command16_Click()
{
    run([this] {
        // One message for each supplier code; END on its own means that none was found.
        for (long long code : suppliers_without_account(state_.conn))
            state_.ask(QString::number(code), mb_ok, QString());
        state_.ask("END", mb_ok, QString());
    });
}

void service::Command2_Click()
{
    // The first count is told at once, the second only after a yes. The summaries are written anew
    // only when some differ and the user agrees, so answering no throughout leaves them as they
    // are.
    run([this] {
        state_.ask(QString::number(count_stock_disagreements(state_.conn)), mb_ok, QString());
        if (state_.ask("CHECK A_SQTY OF INVENTORY WITH RESPECT TO BILLS", mb_yes_no, "TARVO") == ans_yes)
            state_.ask(QString::number(count_batches_off_bills(state_.conn)), mb_ok, QString());
        // The summaries the triggers keep (core/kept_summaries.h): the
        // checker names this tool as the one that writes them anew.
        const int drifts = count_kept_summary_drifts(state_.conn);
        // The count is tested first, so the question does not appear when there is nothing to
        // mend.
        if (drifts > 0 && state_.ask("KEPT SUMMARIES DIFFERING FROM THEIR ROWS: " + QString::number(drifts) +
                                         ". WRITE THEM ANEW?",
                                     mb_yes_no, "TARVO") == ans_yes)
            closing("END", mend_kept_summaries(state_.conn));
    });
}

void service::Command8_Click()
{
    run_as_owner([this](Db& owner) { closing(QString(), set_reference_rows_purchases(owner)); });
}

void service::Command14_Click()
{
    run_as_owner([this](Db& owner) { closing("END", set_inventory_packing(owner)); });
}

void service::Command28_Click()
{
    // Needs the owner as Command30_Click does, but the program stays open afterwards.
    run_as_owner([this](Db& owner) {
        const StockRenumbered r = renumber_duplicate_stock_codes(owner);
        closing("OVER " + QString::number(r.rows), r.changes);
    });
}

void service::Command3_Click()
{
    run([this] {
        const ReturnTotals r = fill_return_row_totals(state_.conn);
        closing(QString::number(r.rows), r.changes);
    });
}

void service::Command23_Click()
{
    // The credit bills' sales vouchers are what the credit bill's own SAVE
    // posts, through its posting step; without it nothing is posted.
    if (!post_credit_bill) {
        state_.ask("NOTHING DONE. THE CREDIT BILLS' POSTING IS NOT AVAILABLE HERE YET.", mb_ok, QString());
        return;
    }
    run([this] { closing("END", post_unposted_credit_bills(state_.conn, post_credit_bill).changes); });
}

void service::Command15_Click()
{
    run([this] { closing(QString(), delete_duplicate_purchase_lines(state_.conn)); });
}

// ---- Tools that read an older data file ----

void service::with_old_file(const QString& path, const OldFileNeeds& needs, const std::function<void()>& tool)
{
    // Staging and tool share one run, so a file that cannot be staged is told once and the tool is
    // not started. Both work on state_.conn. The needs say what is staged from the old file, so a
    // slot must pass those that belong to its own tool.
    run([&] {
        stage_old_data_file(state_.conn, *old_file_reader, path.trimmed(), needs);
        tool();
    });
}

void service::Command1_Click()
{
    // The checks come before any data is touched: super user, a yes, the typed code, then the
    // owner's log-on. The message boxes are needed as well, because the code is asked through
    // them.
    if (!state_.is_super_user() || !state_.msg)
        return;
    // The second button is the default, so pressing Enter without reading does not start the
    // transfer.
    if (state_.ask("THIS WILL REMOVE DATA FROM SYSTEM. PROCEED?", mb_yes_no + mb_question + mb_default2,
                   "TARV;") != ans_yes)
        return;
    bool ok = false;
    // Typed into a masked box: nobody reads the code off the screen.
    const QString code = state_.msg->password("PASSWORD PLEASE", "TAKE CONFIRMATION FROM OFFICE.", &ok);
    // The code is compared exactly as typed, without trimming. Cancel or a wrong code ends the
    // command without a message.
    if (!ok || code != Settings::load(state_.app_path).get("access/transfer_code"))
        return;
    // The older file's rows are written past the triggers, which the data
    // file's owner alone may: its log-on reaches the server from the
    // server's workstation only.
    Db owner;
    if (!open_owner_log_on(
            state_, owner,
            "TRANSFER DATA IS DONE ON THE WORKSTATION THAT HOLDS THE DATA SERVER. NO DATA CHANGED.",
            state_.datafile))
        return;
    // Not done through run, because its error message would begin with other words and the
    // financial year has to be taken over after success.
    try {
        Transferred t;
        {
            WaitCursor wait;
            // Staging and transfer both use the owner's connection, unlike with_old_file, which
            // stages on the user's.
            stage_old_data_file(owner, *old_file_reader, Text1->text().trimmed(), transfer_needs());
            t = transfer_old_data_file(owner);
        }
        // A valid dt1 moves the running session to the transferred financial year, so the program
        // need not be restarted to work in it; dt2 is taken along untested. Without a valid dt1
        // the session keeps its present year.
        if (t.dt1.isValid()) {
            state_.fin_yr_start = t.dt1;
            state_.fin_yr_end = t.dt2;
        }
        closing(QString("TRANSFERRED.\nBILL LINES PASSED OVER: %1").arg(t.bills_passed_over), t.changes);
    } catch (const DbError& e) {
        // Keeps the assurance from appearing twice: a message that already contains "NO DATA
        // CHANGED." is shown as it is, while "DISK FULL" would be shown below that line.
        const QString words = e.message().contains("NO DATA CHANGED.") ? e.message()
                                                                       : "NO DATA CHANGED.\n\n" + e.message();
        state_.ask(words, mb_information, "TARVO");
    }
}

void service::Command4_Click()
{
    with_old_file(Text1->text(), credit_customer_needs(),
                  [this] { closing("end", customers_from_credit_bills(state_.conn)); });
}

void service::Command18_Click()
{
    with_old_file(Text1->text(), accounted_stock_needs(),
                  [this] { closing("End", correct_accounted_stock(state_.conn)); });
}

void service::Command9_Click()
{
    with_old_file(Text1->text(), defined_supplier_needs(),
                  [this] { closing("OVER", fill_defined_suppliers(state_.conn)); });
}

// Takes its path from Text2; the other tools that read an older file take theirs from Text1.
void service::Command7_Click()
{
    with_old_file(Text2->text(), reference_rows_needs(), [this] {
        const ReferenceRows r = fill_reference_rows(state_.conn);
        closing(QString::number(r.products), r.changes);
    });
}

// Shares its needs and its import function with Command17_Click; only the kind of voucher handed
// over differs, contra here and payment there. A change to the import touches both buttons.
void service::Command21_Click()
{
    with_old_file(Text1->text(), voucher_import_needs(),
                  [this] { closing("END", import_old_vouchers(state_.conn, contra_import())); });
}

void service::Command17_Click()
{
    with_old_file(Text1->text(), voucher_import_needs(),
                  [this] { closing("END", import_old_vouchers(state_.conn, payment_import())); });
}

void service::Command6_Click()
{
    with_old_file(Text1->text(), rack_needs(), [this] { closing("UPDATED", update_rack_ids(state_.conn)); });
}

// ---- Copies into another data file ----

void service::Command11_Click()
{
    copy_into(DataFileCopy::inventory);
}

void service::Command20_Click()
{
    copy_into(DataFileCopy::inventory_bills_medicines);
}

// Copies from the data file in use into the chosen one. The user must first prove to be the
// target's super user with that file's own password; only then is the owner's log-on opened for
// the writing. Each refusal returns before anything is copied.
void service::copy_into(DataFileCopy copy)
{
    const QString target = cbo_target->currentText();
    if (target.isEmpty()) {
        state_.ask("CHOOSE THE DATA FILE TO COPY INTO.", mb_information, "TARVO");
        cbo_target->setFocus();
        return;
    }
    if (!state_.msg)
        return;
    bool ok = false;
    // Asked every time and forgotten after the connection.
    const QString password =
        state_.msg->password("PASSWORD OF " + state_.user_name.toUpper() + " IN " + target, "TARVO", &ok);
    // Cancel ends quietly, whereas an empty password confirmed with OK goes on to the log-on,
    // which decides about it.
    if (!ok)
        return;
    const ServerAccess access = server_access(state_.app_path, state_.db_server, state_.db_port);
    Db to;
    try {
        // Asks the server again, because the box was filled when the screen opened and the target
        // may have changed or gone since. One name is asked for, so exactly one row must come
        // back.
        if (list_data_files(access, {target}, ListingOptions{false}).size() != 1) {
            state_.ask(target + " IS NOT A DATA FILE. NOTHING COPIED.", mb_critical, "TARVO");
            return;
        }
        // Logs on to the target under the same user name as in the present data file. The two
        // refusals are told apart below: the name is unknown there, or its password is wrong.
        const DataFileLogin login = open_data_file_as_user(access, target, state_.user_name, password, false, to);
        if (login == DataFileLogin::no_user) {
            state_.ask("USER " + state_.user_name.toUpper() + " NOT FOUND IN " + target + ". NOTHING COPIED.",
                       mb_information, "TARVO");
            return;
        }
        if (login == DataFileLogin::refused) {
            state_.ask("PASSWORD NOT ACCEPTED BY " + target + ". NOTHING COPIED.", mb_critical, "TARVO");
            return;
        }
        if (!copied_at_super_users_asking(to)) {
            state_.ask("ONLY THE SUPER USER OF " + target + " COPIES INTO IT. NOTHING COPIED.", mb_information,
                       "TARVO");
            return;
        }
        // The user's connection served only for the checks and is closed before the owner's is
        // opened on the same target.
        to.close();
        Db owner;
        // Names the target explicitly, since the owner has to be logged on to that data file and
        // not to the one in use.
        if (!open_owner_log_on(state_, owner,
                               "COPIES INTO ANOTHER DATA FILE ARE MADE ON THE WORKSTATION THAT HOLDS THE DATA "
                               "SERVER. NOTHING COPIED.",
                               target))
            return;
        Changes copied;
        {
            WaitCursor wait;
            // Reads through the user's connection to the present data file and writes through the
            // owner's connection to the target.
            copied = copy_into_data_file(state_.conn, owner, copy);
        }
        state_.ask("COPIED INTO " + target + "\n\n" + copied.text(), mb_ok, QString());
    } catch (const DbError& e) {
        // One handler serves the checks and the copy, so its words hold only as long as a copy
        // that fails leaves nothing behind in the target.
        state_.ask("NOTHING COPIED INTO " + target + ".\n\n" + e.message(), mb_critical, "TARVO");
    }
}

void service::cmd_rates_Click()
{
    // The screen may stand outside a desk; Desk::of then gives null and the button does nothing.
    if (Desk* desk = Desk::of(this))
        desk->open_form("rate_change");
}

}  // namespace tarvo
