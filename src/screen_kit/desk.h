// The main window as the screens see it: the desk every screen opens on.
// Subsystem screens register their menu commands here and open, place and
// close their windows through it, without knowing the main window itself
// (which lies above them and links them all).
#pragma once

#include <QString>
#include <any>
#include <functional>
#include <map>

class QMdiArea;
class QWidget;

namespace tarvo {

struct SharedState;

class Desk {
public:
    virtual ~Desk() = default;

    // The window that carries the desk.
    virtual QWidget* desk_widget() = 0;
    virtual QMdiArea* mdi() const = 0;
    virtual SharedState& state() = 0;

    // Shows `form` as a child screen at its working size, or brings it
    // forward when it is already open.
    virtual void show_child(QWidget* form) = 0;
    // The command of menu `mnu_name` (replaces any earlier one).
    virtual void set_menu_handler(const QString& mnu_name, std::function<void()> handler) = 0;
    // Forms the desk opens by name ("service", "frmLogin1", "backup",
    // "bar_code", …).
    virtual void set_form_opener(const QString& form_name, std::function<void()> opener) = 0;
    virtual void open_form(const QString& form_name) = 0;

    // Forms the desk opens by name with a value the opening screen hands
    // them (`hand_overs.h`): the opener makes the form take that value as
    // its own, so nothing of the hand-over is left waiting elsewhere.
    // Replaces any earlier opener of the name.
    template <class T>
    void set_hand_over_opener(const QString& form_name, std::function<void(const T&)> opener)
    {
        hand_over_openers_[form_name] = [opener = std::move(opener)](const std::any& value) {
            const T* v = std::any_cast<T>(&value);
            if (v)
                opener(*v);
            return v != nullptr;
        };
    }
    // Opens `form_name` with `value`; false when no form of that name takes
    // a value of that type.
    template <class T>
    bool hand_over(const QString& form_name, const T& value)
    {
        const auto at = hand_over_openers_.find(form_name);
        return at != hand_over_openers_.end() && at->second(std::any(value));
    }

    // The supervisor's password, asked before a screen lets the user go
    // beyond his rights: true when it was given. The users' screens set the
    // form that asks; without one nothing is unlocked.
    void set_supervisor_prompt(std::function<bool()> prompt) { supervisor_prompt_ = std::move(prompt); }
    bool ask_supervisor() { return supervisor_prompt_ && supervisor_prompt_(); }
    // The menu's check mark (the switches, "Preview Mode", …).
    virtual bool menu_checked(const QString& mnu_name) const = 0;
    // A right a screen reads from a switch menu: the super user always passes.
    virtual bool has_right(const QString& mnu_name) const = 0;
    // True while "Lock" shows the unlock form.
    virtual bool locking() const = 0;

    // The desk a screen stands in (null outside one).
    static Desk* of(QWidget* w);
    // The desk of the running program (null before the main window is shown).
    static Desk* current();

    // Closes a screen shown by show_child (its frame goes with it).
    static void close_child(QWidget* form);
    // Moves a child screen's frame to a place given in layout units, kept inside the desk.
    static void place_child(QWidget* form, int left, int top);
    // Places a window of its own (not a child screen) over the desk: its
    // frame's top left at the desk's, no larger than the desk with the
    // frame a window manager puts round it (the main window's own).
    void place_on_desk(QWidget* window);
    // Closes `form` as soon as another screen of the desk is activated;
    // false when the form is not (yet) a child screen.
    static bool close_when_deactivated(QWidget* form);

private:
    std::map<QString, std::function<bool(const std::any&)>> hand_over_openers_;
    std::function<bool()> supervisor_prompt_;
};

}  // namespace tarvo
