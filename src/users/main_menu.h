// The main window's menu tree as data, and its binding to the per-user
// permission rows of `protect`. No widgets here: the main window builds its
// menus from this table and applies the states computed below, and the
// permissions screen reuses the same table and the same row refresh.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace tarvo {

class Db;

struct MenuEntry {
    QString name;      // the key of the menu's `protect` rows (`mnu_name`)
    QString caption;   // "&" marks the access key
    int depth = 0;     // place in the tree: 0 on the menu bar, 1 to 3 below
    int level = 0;     // the number written into `protect.level` (mostly the depth)
    QString shortcut;  // in QKeySequence's portable text ("Ctrl+F1"), empty for none
    bool hidden_in_layout = false;
    bool disabled_in_layout = false;
    bool has_check = false;  // carries a check mark that screens read
    int control_num = 0;     // position in layout order, from 1; written into `protect.control_num`
    QString parent;          // the menu it stands under, empty on the menu bar
    bool has_children = false;
};

// Every menu of the main window in layout order.
const std::vector<MenuEntry>& main_menu();
// The entry named `name`, or null.
const MenuEntry* find_menu(const QString& name);

// The twelve switches under "Restrictions Sales" and "Restrictions Purchases":
// their check mark is the user's `permit`, read by the screens as a right.
const QStringList& option_menu_names();
// Menus hidden in the accounted-only view.
const QStringList& accounted_only_hidden_menus();

struct MenuState {
    bool visible = true;
    bool enabled = true;
    bool checked = false;
};
using MenuStates = std::map<QString, MenuState>;

// Every menu as the layout has it (what the super user sees).
MenuStates layout_menu_states();

// Brings `user_id`'s `protect` rows in step with the menu table: a menu
// without a row gets one with `permit` 0; an existing row gets the menu's
// current caption, position and level, its `permit` untouched. One
// transaction, serialised per user so that the main window and the
// permissions screen never insert the same menu twice. Throws DbError.
void sync_protect_rows(Db& db, int user_id);

// `permit` per menu name of `user_id`'s rows; where a menu has two rows the
// first one (lowest `code`) counts. Throws DbError.
std::map<QString, int> read_permits(Db& db, int user_id);

// The states of a user other than the super user: each menu visible and
// enabled only when its `permit` is -1 (a menu without a row is hidden), the
// switches checked from `permit`, the two "Restrictions" menus hidden.
MenuStates permitted_menu_states(const std::map<QString, int>& permits);

// The menus hidden in the accounted-only view, on top of `states`.
void hide_for_accounted_only(MenuStates& states);

struct MenuBinding {
    MenuStates states;
    QString error;  // empty when the rows were read; else every menu is denied
};

// The whole binding of the main window's Load: the super user keeps the
// layout; every other user is bound to the user's rows (refreshed first). A
// failure to read the rows leaves that user with every menu hidden.
MenuBinding bind_menus(Db& db, int user_id, bool accounted_only);

// The caption a menu shows: its own access key ("&System"), else the first
// letter or digit of its caption that no menu beside it (under the same
// parent) has taken, so that each menu is reached from its parent by one key.
// A caption without a free letter shows as it is.
QString shown_caption(const MenuEntry& e);

// A menu's command is reachable (by click or shortcut) when it and every
// menu above it are visible and enabled.
bool menu_reachable(const MenuStates& states, const QString& name);

}  // namespace tarvo
