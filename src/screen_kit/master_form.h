// The screen pattern every master shares: the form sees each key before its
// controls (typing filter, Enter as Tab, Esc closes), the control in focus
// turns light cyan and shows its one-line help, lists carry their rows'
// keys, grids are for the eye, and refusals and failures are told in boxes
// with the focus put back on the field concerned. A master screen declares
// its controls with their limits, help texts and rules, and adds handlers.
#pragma once

#include "core/shared_state.h"
#include "core/master_pattern.h"
#include "screen_kit/list_typing.h"

#include <QColor>
#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tarvo::masters {

// &HFFFF80 and &HFFFFFF of the forms' design (blue, green, red written
// backwards): light cyan in focus, white out of it.
inline const QColor focus_colour{0x80, 0xFF, 0xFF};
inline const QColor plain_colour{0xFF, 0xFF, 0xFF};

// How one control of a master form behaves beyond the form's own rules.
struct ControlRule {
    QString help;
    // A list that handles its own keys (the form's filter off while it has
    // the focus) filters with this instead; Enter and Esc act as on the form.
    std::optional<KeyFilter> own_filter;
    bool apostrophe_rule = false;
    bool digits_only = false;
    bool colour = true;
    bool select_on_focus = true;  // a text box selects its whole text when it gets the focus
    QColor leave_colour = plain_colour;
    bool keep_help_on_leave = false;
    // Leaving by Tab or Enter is refused while this says no; the help label
    // then shows `refused_help`.
    std::function<bool()> may_leave;
    QString refused_help;
};

class MasterForm : public QWidget {
    Q_OBJECT
public:
    MasterForm(SharedState& state, const QString& name, const QString& caption, KeyFilter filter,
               QWidget* parent = nullptr);
    ~MasterForm() override;

    SharedState& state() { return state_; }
    QLabel* help_label() const { return help_label_; }

    // Run when the form becomes the active window and when it stops being
    // it; boxes the form shows itself do not count as leaving it.
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}

    // Shows a box through the shared state; its answer.
    int box(const QString& prompt, int style, const QString& title);
    // Tells a refusal and puts the focus on its field.
    void tell(const Refusal& r);
    // Tells a save that failed in the data file (the database's message).
    void tell_failure(const TxOutcome& tx, const QString& field = QString());

    // Runs a handler's body; a failed statement is told with the database's
    // message and the form stays as it was. False when it failed.
    bool guarded(const std::function<void()>& body);
    // Runs a write under guarded(); a refusal is told, and a failure in the
    // data file is told on `field`. True only when the write went through.
    bool written(const std::function<SaveResult()>& write, const QString& field);

    // Refills a similar-names grid after each change of `box`, once typing
    // pauses briefly, so that keys typed meanwhile are not held up.
    void refill_on_change(QLineEdit* box, std::function<void()> refill);

    // ---- List and grid helpers ----
    static void fill_list(QComboBox* list, const std::vector<ListEntry>& entries, bool clear = true);
    static std::optional<long long> chosen_key(const QComboBox* list);
    // Chooses the first entry carrying `key`; false (and nothing chosen)
    // when no entry carries it.
    static bool choose_key(QComboBox* list, long long key);
    static void clear_choice(QComboBox* list);
    // Column widths in layout units; headings stand above the rows.
    static void setup_grid(QTableWidget* grid, const QStringList& headings, const QList<int>& widths,
                           const QList<Qt::Alignment>& alignments);
    static void grid_clear(QTableWidget* grid);
    static void grid_add(QTableWidget* grid, const QStringList& cells);

protected:
    // ---- Declarations ----
    QLineEdit* text_box(const QString& control, int max_len, const QString& help, ControlRule rule = {});
    QLineEdit* masked_box(const QString& control, const QString& mask, const QString& help,
                          ControlRule rule = {});
    QComboBox* list_box(const QString& control, const QString& help, ControlRule rule = {});
    QCheckBox* check_box(const QString& control, const QString& caption, const QString& help,
                         ControlRule rule = {});
    QPushButton* button(const QString& control, const QString& caption, const QString& help);
    QTableWidget* grid(const QString& control);
    QLabel* make_help_label(const QString& control, const QString& caption);
    // Any other control, with its rule.
    void declare(QWidget* w, ControlRule rule);
    // The control the focus goes to for a refusal's field.
    void bind_field(const QString& field, QWidget* w) { fields_.insert(field, w); }
    ControlRule* rule_of(QWidget* w);

    // Lays out label and control in the next row of `grid`.
    static void add_row(QGridLayout* grid, const QString& label, QWidget* w, int column = 0);

    // A key the form handles itself before the pattern's rules (true: done).
    virtual bool form_key(QWidget* control, int key)
    {
        Q_UNUSED(control);
        Q_UNUSED(key);
        return false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

    // Esc: closes the form (and its MDI frame).
    void close_form();

    SharedState& state_;
    KeyFilter filter_;

private:
    QWidget* control_of(QObject* o) const;
    bool key_press(QWidget* control, QObject* watched, class QKeyEvent* ke);
    void focus_in(QWidget* control, ControlRule& r);
    void focus_out(QWidget* control, ControlRule& r);
    void install_filters();
    void activate();
    void deactivate();

    QLabel* help_label_ = nullptr;
    QHash<QWidget*, ControlRule> rules_;
    QHash<QString, QWidget*> fields_;
    bool active_ = false;
    int boxes_open_ = 0;
    bool left_for_box_ = false;
    bool replaying_ = false;
    ListTyping list_typing_;  // typing into a list chooses by what was typed, spaces included
    bool mdi_hooked_ = false;
};

}  // namespace tarvo::masters
