/*
 * Lets the user edit the folder and the interval of the automatic backup. The constructor builds
 * the controls and ends in Form_Load, which reads the stored settings over state_.conn; a failed
 * read is logged and leaves the fields blank. SAVE turns the path and the list position into one
 * settings value, refuses a bad interval or an unusable folder with a notice, and otherwise stores
 * it. The event filter colours the two inputs as the focus comes and goes.
 */
#include "conf.h"

#include "core/program_log.h"
#include "core/shared_state.h"
#include "users/configuration.h"
#include "screen_kit/master_form.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace tarvo::users {

namespace {

// Sets two palette roles because a line edit takes its background from Base, while a combo box may
// draw with Button, depending on the style.
void paint(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
}

}  // namespace

conf::conf(SharedState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName("conf");
    setWindowTitle("Configuration Settings");
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette back = palette();
    back.setColor(QPalette::Window, QColor(0xF7, 0xE0, 0xF8));  // &H00F8E0F7
    setPalette(back);

    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->addItems(backup_interval_choices());
    // addItems on an empty box selects the first entry; -1 undoes that, so a screen that could
    // read nothing does not show an interval nobody chose.
    Combo1->setCurrentIndex(-1);
    Command1 = new QPushButton("&SAVE", this);
    Command1->setObjectName("Command1");
    for (QWidget* w : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Combo1)}) {
        paint(w, masters::plain_colour);
        w->installEventFilter(this);
    }

    auto* grid = new QGridLayout(this);
    auto* l1 = new QLabel("Path For Auto BackUp", this);
    l1->setBuddy(Text1);
    auto* l2 = new QLabel("BackUp Interval ( Minutes )", this);
    l2->setBuddy(Combo1);
    grid->addWidget(l1, 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(l2, 1, 0);
    grid->addWidget(Combo1, 1, 1);
    grid->addWidget(Command1, 2, 1, Qt::AlignRight);
    setFixedSize(480, 130);

    connect(Command1, &QPushButton::clicked, this, &conf::Command1_Click);
    Form_Load();
}

bool conf::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 || watched == Combo1) {
        if (event->type() == QEvent::FocusIn) {
            paint(static_cast<QWidget*>(watched), masters::focus_colour);
            // A mouse click delivers FocusIn before its press is handled, and the press would drop
            // a selection made here. The zero timer selects afterwards, if the focus has not moved
            // on by then.
            if (watched == Text1)
                QTimer::singleShot(0, Text1, [this] {
                    if (Text1->hasFocus())
                        Text1->selectAll();
                });
        } else if (event->type() == QEvent::FocusOut) {
            paint(static_cast<QWidget*>(watched), masters::plain_colour);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void conf::Form_Load()
{
    try {
        if (const auto s = read_backup_settings(state_.conn)) {
            Text1->setText(s->auto_back);
            Combo1->setCurrentIndex(backup_interval_position(s->back_int));
        }
    } catch (const DbError& passed) {
        log_passed_over("reading the users", passed);
        // the screen opens empty
    }
}

// An interval of 0 skips the folder check, so such settings go on to be saved whatever the path
// says.
void conf::Command1_Click()
{
    const auto s = backup_settings_from(Text1->text(), Combo1->currentIndex());
    if (!s) {
        state_.ask(configuration_text::invalid_interval, mb_information,
                   configuration_text::title_invalid_data);
        Combo1->setFocus();
        return;
    }
    // Said now rather than at the first dump that fails.
    if (s->back_int > 0 && !backup_folder_usable(s->auto_back)) {
        state_.ask(configuration_text::unusable_folder, mb_information,
                   configuration_text::title_invalid_data);
        Text1->setFocus();
        return;
    }
    try {
        save_backup_settings(state_, *s);
    } catch (const DbError& e) {
        // A lost server is the application's to tell, in its one message.
        if (e.connection_lost())
            throw;
        // failure_notice takes a TxOutcome, so the error is copied into one; the window stays open
        // with the entries intact.
        TxOutcome tx;
        tx.sqlstate = e.sqlstate();
        tx.message = e.message();
        const masters::Refusal r = masters::failure_notice(tx);
        state_.ask(r.text, r.style, r.title);
    }
}

}  // namespace tarvo::users
