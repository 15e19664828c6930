/*
 * Builds the controls the report screens have in common and tells how their runs came out. A
 * derived form's constructor calls the frame and box builders, keeps the returned pointers and
 * lays the controls out; on a run it turns the buttons back into enum values for its request.
 * After a fill it hands the outcome to stopped, which picks the message and says whether to go on.
 * The date boxes also act between runs, through a test held in their rule.
 */
#include "report_form.h"

#include "core/db.h"
#include "core/msgbox.h"
#include "core/work_tables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::account_reports {

ReportForm::ReportForm(SharedState& state, const QString& name, const QString& caption, QWidget* parent)
    : MasterForm(state, name, caption, masters::KeyFilter::none, parent)
{
}

// The limits of the year are read from the state each time the box is left, not when the form is
// built. With the default rule both tells are pass, so any text is accepted.
QLineEdit* ReportForm::date_box(const QString& name, DateRule rule, QLabel* message)
{
    masters::ControlRule c;
    // The rule goes into masked_box before the box exists, so the lambda reaches the box through
    // this heap slot, filled just after creation and freed when the box is destroyed.
    auto* holder = new QLineEdit*(nullptr);
    c.may_leave = [this, rule, message, holder] {
        QLineEdit* edit = *holder;
        const DateCheck check = check_report_date(edit->text(), state_.fin_yr_start, state_.fin_yr_end);
        const DateTell& tell = check == DateCheck::not_a_date     ? rule.not_a_date
                               : check == DateCheck::outside_year ? rule.outside_year
                                                                  : DateTell{};
        // A pass lets a bad date through and still clears the label, so an earlier message does
        // not stay. A keep, or a label rule without a label, falls past both branches below and
        // holds the focus silently.
        if (check == DateCheck::ok || tell.how == DateTell::How::pass) {
            if (message)
                message->clear();
            return true;
        }
        if (tell.how == DateTell::How::box)
            box(tell.text, tell.style, tell.title);
        else if (tell.how == DateTell::How::label && message)
            message->setText(tell.text);
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    QLineEdit* t = masked_box(name, "99/99/99;_", QString(), c);
    *holder = t;
    connect(t, &QObject::destroyed, [holder] { delete holder; });
    return t;
}

ReportForm::Options ReportForm::option_frame(const QString& title, const QStringList& names,
                                             const QStringList& captions, int chosen)
{
    auto* frame = new QGroupBox(title, this);
    auto* l = new QVBoxLayout(frame);
    // The buttons share the frame as parent, which makes Qt treat them as one exclusive group.
    // value(i) gives an empty string past the end of a list, so a caller with two choices gets a
    // blank third button to hide.
    QRadioButton* made[3] = {};
    for (int i = 0; i < 3; ++i) {
        made[i] = new QRadioButton(captions.value(i), frame);
        made[i]->setObjectName(names.value(i));
        l->addWidget(made[i]);
    }
    made[chosen]->setChecked(true);
    return {made[0], made[1], made[2], frame};
}

ReportForm::Options ReportForm::ledger_option_frame(const QString& title, QRadioButton*& all,
                                                    QRadioButton*& accounted, QRadioButton*& unaccounted)
{
    const Options o =
        option_frame(title, {"Option1", "Option2", "Option3"}, {"All", "Accounted", "Unaccounted"}, 1);
    all = o.first;
    accounted = o.second;
    unaccounted = o.third;
    return o;
}

ReportForm::Options ReportForm::display_frame(const QString& title, const QStringList& captions,
                                              QRadioButton*& prt, QRadioButton*& prv, QRadioButton*& scr)
{
    const Options o = option_frame(title, {"Optprt", "Optprv", "Optscr"}, captions, 1);
    prt = o.first;
    prv = o.second;
    scr = o.third;
    return o;
}

LedgerOption ReportForm::ledger_option(const Options& o)
{
    return o.first->isChecked()   ? LedgerOption::all
           : o.third->isChecked() ? LedgerOption::unaccounted
                                  : LedgerOption::accounted;
}

Display ReportForm::display(const QRadioButton* prt, const QRadioButton* scr)
{
    // The preview button is not asked: when neither of these two is checked, preview is the
    // answer. Buttons are passed by role, so their order in the frame does not matter.
    return prt->isChecked()   ? Display::draft_print
           : scr->isChecked() ? Display::screen
                              : Display::draft_preview;
}

QGroupBox* ReportForm::voucher_frame(const std::vector<VoucherBox>& boxes, std::vector<QCheckBox*>& exp_vouch)
{
    auto* frame = new QGroupBox("Explore Vouchers", this);
    auto* l = new QVBoxLayout(frame);
    exp_vouch.clear();
    // Hidden boxes are made too, so position i in exp_vouch, and later in ticked, stays that of
    // boxes[i]; a hidden box still reports its preset tick.
    for (size_t i = 0; i < boxes.size(); ++i) {
        auto* b = new QCheckBox(boxes[i].caption, frame);
        b->setObjectName(QString("exp_vouch_%1").arg(i));
        b->setChecked(boxes[i].ticked);
        b->setVisible(boxes[i].visible);
        if (!boxes[i].visible)
            b->setAttribute(Qt::WA_DontShowOnScreen);
        l->addWidget(b);
        exp_vouch.push_back(b);
    }
    return frame;
}

std::vector<bool> ReportForm::ticked(const std::vector<QCheckBox*>& exp_vouch)
{
    std::vector<bool> out;
    for (const QCheckBox* b : exp_vouch) out.push_back(b->isChecked());
    return out;
}

void ReportForm::fill_accounts(QComboBox* list, const std::vector<AccountEntry>& accounts)
{
    list->clear();
    for (const AccountEntry& a : accounts) list->addItem(a.name, QVariant::fromValue<qlonglong>(a.code));
    // QComboBox selects the first item added to an empty list; -1 undoes that, so chosen_account
    // gives nothing until an account is picked.
    list->setCurrentIndex(-1);
}

std::optional<AccountEntry> ReportForm::chosen_account(const QComboBox* list)
{
    const int i = list->currentIndex();
    if (i < 0)
        return std::nullopt;
    return AccountEntry{list->itemText(i), long(list->itemData(i).toLongLong())};
}

QTableWidget* ReportForm::particulars_panel()
{
    QTableWidget* g = grid("g");
    g->setColumnCount(1);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    g->setShowGrid(false);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 4);
    g->hide();
    return g;
}

void ReportForm::show_particulars(QTableWidget* g, long code)
{
    std::optional<QStringList> lines;
    if (!guarded([&] { lines = account_particulars(state_.conn, code); }))
        return;
    if (!lines) {
        box(particulars_missing_text, mb_critical, particulars_missing_title);
        return;
    }
    show_lines(g, *lines);
}

void ReportForm::show_lines(QTableWidget* g, const QStringList& lines)
{
    // Shrinking the row count drops rows left from a longer account, and setItem deletes the item
    // it replaces, so the panel can be refilled without clearing it.
    g->setRowCount(int(lines.size()));
    for (int r = 0; r < int(lines.size()); ++r) {
        auto* it = new QTableWidgetItem(lines.at(r));
        it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        g->setItem(r, 0, it);
    }
    g->show();
    g->raise();
}

void ReportForm::refuse(const Refusal& r)
{
    box(r.text, r.style ? r.style : mb_information, r.title);
    // The empty name is caught first because findChild with a null name matches any child, which
    // would move the focus to an arbitrary widget.
    if (QWidget* w = r.focus.isEmpty() ? nullptr : findChild<QWidget*>(r.focus))
        w->setFocus();
}

void ReportForm::tell_busy(const QString& sqlstate)
{
    if (is_numeric_overflow(sqlstate))
        box(amount_too_large_text, mb_information, amount_too_large_title);
    else
        box(network_busy_text, mb_information, network_busy_title);
}

bool ReportForm::stopped(const std::optional<Refusal>& refusal, bool busy, const QString& sqlstate)
{
    // A refusal wins over busy, so at most one message appears for a run.
    if (refusal)
        refuse(*refusal);
    else if (busy)
        tell_busy(sqlstate);
    return refusal || busy;
}

}  // namespace tarvo::account_reports
