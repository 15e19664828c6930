#include "permissions.h"
#include "core/layout_units.h"

#include "core/shared_state.h"
#include "users/main_menu.h"
#include "users/permissions.h"
#include "screen_kit/desk.h"
#include "screen_kit/master_form.h"
#include "screen_kit/screen_fit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <numeric>

namespace tarvo::users {

namespace {

using masters::MasterForm;

// Grid columns: the caption in the column of its depth, then the hidden
// menu name, the permission and the hidden row key.
constexpr int col_mnu_name = 4;
constexpr int col_permit = 5;
constexpr int col_row_id = 6;

// The widths of the caption columns cut down, the widest first, until
// together they take no more than `room`.
void cut_to(std::array<int, 4>& widths, int room)
{
    for (int over = std::accumulate(widths.begin(), widths.end(), 0) - room; over > 0;
         over = std::accumulate(widths.begin(), widths.end(), 0) - room) {
        const int widest = *std::max_element(widths.begin(), widths.end());
        int next = 0;
        for (const int w : widths)
            if (w < widest)
                next = std::max(next, w);
        const int count = int(std::count(widths.begin(), widths.end(), widest));
        const int to = widest - std::max(1, std::min(widest - next, (over + count - 1) / count));
        for (int& w : widths) w = std::min(w, to);
    }
}

void paint_box(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
}

}  // namespace

permissions::permissions(SharedState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName("permissions");
    setWindowTitle("USER PERMISSIONS");
    setAttribute(Qt::WA_DeleteOnClose);
    // 11355 x 9255 layout units, controls in Arial 11.25.
    QFont f("Arial");
    f.setPointSizeF(11.25);
    setFont(f);

    auto* label = new QLabel("Select User ( &5 )", this);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    label->setBuddy(Combo1);
    Command1 = new QPushButton("Get Details", this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton("Deny All ", this);
    Command2->setObjectName("Command2");
    Command3 = new QPushButton("Allow All", this);
    Command3->setObjectName("Command3");
    for (QPushButton* b : {Command1, Command2, Command3})
        b->setAutoDefault(true);  // Enter and space press it
    g1 = new QTableWidget(this);
    g1->setObjectName("g1");
    g1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g1->setSelectionBehavior(QAbstractItemView::SelectRows);
    g1->setSelectionMode(QAbstractItemView::SingleSelection);
    g1->verticalHeader()->setVisible(false);
    MasterForm::setup_grid(g1,
                           {"MENU NAME", "SUB MENU", "SUB MENU", "SUB MENU", "mnu_name", "PERMIT", "ROW_ID"},
                           {1500, 2000, 3000, 3000, 0, 1000, 0}, {});
    g1->setColumnHidden(col_mnu_name, true);
    g1->setColumnHidden(col_row_id, true);
    // As wide as the menus' captions and PERMIT beside them need (on a desk
    // narrower than that, the desk scrolls).
    std::array<int, 4> captions{};
    for (int c = 0; c < 4; ++c) captions[size_t(c)] = g1->columnWidth(c);
    const QFontMetrics fm(f);
    for (const MenuEntry& m : main_menu())
        if (m.depth >= 0 && m.depth < 4)
            captions[size_t(m.depth)] =
                std::max(captions[size_t(m.depth)], fm.horizontalAdvance(plain_caption(m.caption)) + 12);
    const int grid_needs = std::accumulate(captions.begin(), captions.end(), 0) + g1->columnWidth(col_permit) +
                           2 * g1->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24;
    setFixedSize(std::max(grid_needs, px(11355)), px(9255));
    paint_box(Combo1, masters::plain_colour);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(Combo1, 1);
    top->addWidget(Command1);
    top->addWidget(Command2);
    top->addWidget(Command3);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(g1);

    Combo1->installEventFilter(this);
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, &permissions::Combo1_Click);
    connect(Command1, &QPushButton::clicked, this, &permissions::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &permissions::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &permissions::Command3_Click);
    connect(g1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { g1_DblClick(row); });
    Form_Load();
}

bool permissions::guarded(const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const DbError& e) {
        // A lost server is the application's to tell, in its one message.
        if (e.connection_lost())
            throw;
        TxOutcome tx;
        tx.sqlstate = e.sqlstate();
        tx.message = e.message();
        const masters::Refusal r = masters::failure_notice(tx);
        state_.ask(r.text, r.style, r.title);
        return false;
    }
}

void permissions::Form_Load()
{
    guarded([this] {
        MasterForm::fill_list(Combo1, permission_users(state_.conn));
        if (Combo1->count() == 0)
            state_.ask(permission_text::no_users, mb_critical, permission_text::title_no_users);
    });
}

bool permissions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Combo1) {
        if (event->type() == QEvent::FocusIn)
            paint_box(Combo1, masters::focus_colour);
        else if (event->type() == QEvent::FocusOut)
            paint_box(Combo1, masters::plain_colour);
        else if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            if (Combo1->view() && Combo1->view()->isVisible())
                return QWidget::eventFilter(watched, event);
            if (ke->text() == "\\")
                return true;
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
                if (MasterForm::chosen_key(Combo1))
                    Command1_Click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void permissions::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Desk::close_child(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void permissions::Combo1_Click()
{
    MasterForm::grid_clear(g1);
}

void permissions::Command1_Click()
{
    const auto id = MasterForm::chosen_key(Combo1);
    if (!id) {
        Combo1->setFocus();
        return;
    }
    MasterForm::grid_clear(g1);
    guarded([this, id] {
        for (const PermissionRow& r : permission_rows(state_.conn, int(*id))) {
            QStringList cells(7);
            cells[qBound(0, r.level, 3)] = plain_caption(r.caption);
            cells[col_mnu_name] = r.mnu_name;
            cells[col_permit] = permit_word(r.permit);
            cells[col_row_id] = QString::number(r.code);
            MasterForm::grid_add(g1, cells);
        }
    });
    // A caption column as wide as its longest caption ("Change Tax From 4
    // to 5"), never narrower than it was made.
    for (int c = 0; c <= 3; ++c) {
        const int made = g1->columnWidth(c);
        g1->resizeColumnToContents(c);
        g1->setColumnWidth(c, std::max(made, g1->columnWidth(c)));
    }
    // PERMIT, the one column the user acts on, stays in view: where the
    // captions need more room than the grid has, the longest give it up and
    // show whole under the pointer.
    std::array<int, 4> widths{};
    for (int c = 0; c < 4; ++c) widths[size_t(c)] = g1->columnWidth(c);
    cut_to(widths, g1->contentsRect().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) -
                       g1->columnWidth(col_permit));
    for (int c = 0; c < 4; ++c) g1->setColumnWidth(c, widths[size_t(c)]);
    for (int r = 0; r < g1->rowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            if (QTableWidgetItem* it = g1->item(r, c))
                it->setToolTip(it->text());
}

void permissions::Command2_Click()
{
    const auto id = MasterForm::chosen_key(Combo1);
    if (!id) {
        Combo1->setFocus();
        return;
    }
    if (state_.ask(permission_text::deny_all, mb_yes_no + mb_default2, QString()) != ans_yes)
        return;
    // The grid shows the change before the notice tells of it.
    const bool done = guarded([this, id] { deny_all(state_.conn, int(*id)); });
    Command1_Click();
    if (done)
        state_.ask(permission_text::removed, mb_ok, QString());
}

void permissions::Command3_Click()
{
    const auto id = MasterForm::chosen_key(Combo1);
    if (!id) {
        Combo1->setFocus();
        return;
    }
    if (state_.ask(permission_text::allow_all, mb_yes_no + mb_default2, QString()) != ans_yes)
        return;
    // The grid shows the change before the notice tells of it.
    const bool done = guarded([this, id] { allow_all(state_.conn, int(*id)); });
    Command1_Click();
    if (done)
        state_.ask(permission_text::granted, mb_ok, QString());
}

void permissions::g1_DblClick(int row)
{
    const auto id = MasterForm::chosen_key(Combo1);
    if (!id || row < 0 || row >= g1->rowCount())
        return;
    QTableWidgetItem* word = g1->item(row, col_permit);
    const long long code = g1->item(row, col_row_id)->text().toLongLong();
    const int wanted = word->text() == permission_text::deny ? permit_allow : permit_deny;
    // The grid shows what the row holds afterwards, whether or not the
    // change could be stored; a row that cannot be read keeps its word.
    if (const auto stored = set_permission(state_.conn, int(*id), code, wanted))
        word->setText(permit_word(*stored));
}

}  // namespace tarvo::users
