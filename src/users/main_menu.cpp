/*
 * Holds the main window's menu tree as a fixed table and works out from it what a given user may
 * see and reach. The table is turned once into MenuEntry records, and the captions, states and
 * permission rows are all derived from those. For an ordinary user bind_menus first refreshes the
 * rows in `protect`, then reads the permits and turns them into states; menu_reachable later
 * answers from such states by climbing the parents. The menu name ties all this together, so a
 * renamed menu must be renamed in the name lists here too, and its old permit no longer applies to
 * it.
 */
#include "main_menu.h"

#include "core/db.h"
#include "core/lock_holders.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tarvo {

namespace {

// Bits, so that one row can carry several: "mnu_stk_rpt_adv" is hidden | check, which is 5.
enum : unsigned { hidden = 1, disabled = 2, check = 4 };

// One menu as written in the table. The name must be unique, because parents, states and permits
// are all looked up by it. The depth places the menu in the tree; the level is only carried along
// as a number.
struct Row {
    const char* name;
    const char* caption;
    int depth;
    int level;
    const char* key;
    unsigned flags;
};

// Layout order is also the order of `control_num`. Four menus carry a level
// other than their depth ("Change Tax From 4 to 5", "Customer Names",
// "Purchases " and "VAT Reports ( Inv )"); the rows keep that number because
// the permissions screen indents by it.
constexpr Row rows[] = {
    {"mnu_sys", "&System", 0, 0, "", 0},
    {"mnu_self", "Self Information", 1, 1, "", 0},
    {"mnu_bck_up", "Back Up", 1, 1, "Ctrl+B", 0},
    {"mnu_usr", "User", 1, 1, "", 0},
    {"mnu_usr_add", "Add New", 2, 2, "", 0},
    {"mnu_usr_mod", "Modify", 2, 2, "", 0},
    {"mnu_usr_per", "Permissions", 2, 2, "", 0},
    {"mnu_sys_set", "Settings", 1, 1, "", 0},
    {"mnu_prt", "Printers", 2, 2, "", 0},
    {"mnu_rel_data", "Release Locked Data", 2, 2, "Ctrl+Z", 0},
    {"mnu_disp_prop", "Set Display Properties", 2, 2, "", 0},
    {"mnu_auto_back", "Auto Backup", 2, 2, "", 0},
    {"mnu_tools", "Service Tools", 2, 2, "", 0},
    {"m_pre_view", "Preview Mode", 1, 1, "", check},
    {"mnu_next_yr", "Move To Next Financial Year", 1, 1, "", 0},
    {"mnu_change", "Change Tax From 4 to 5", 1, 0, "", 0},
    {"mnu_ext", "Exit", 1, 1, "Ctrl+X", 0},

    {"mnu_mas", "&Master Records", 0, 0, "", 0},
    {"mnu_mas_act", "Accounts", 1, 1, "", 0},
    {"mnu_led_grp", "Ledger Group", 2, 2, "", 0},
    {"mnu_led_grp_add", "Add New", 3, 3, "", 0},
    {"mnu_led_grp_mod", "Modify", 3, 3, "", 0},
    {"mnu_led_grp_lst", "List", 3, 3, "", 0},
    {"mnu_led_act", "Ledger Account", 2, 2, "", 0},
    {"mnu_led_act_add", "Add New", 3, 3, "", 0},
    {"mnu_led_act_mod", "Modify", 3, 3, "", 0},
    {"mnu_led_act_lst", "List", 3, 3, "", 0},
    {"mnu_mas_inv", "Inventory", 1, 1, "", 0},
    {"mnu_mas_man", "Manufacturer", 2, 2, "", 0},
    {"mnu_man_add", "Add New", 3, 3, "", 0},
    {"mnu_man_mod", "Modify", 3, 3, "", 0},
    {"mnu_man_lst", "List", 3, 3, "", 0},
    {"mnu_prod_cat", "Category", 2, 2, "", 0},
    {"mnu_cat_add", "Add New", 3, 3, "", 0},
    {"mnu_cat_mod", "Modify", 3, 3, "", 0},
    {"mnu_rak", "Rack Id", 2, 2, "", 0},
    {"mnu_rak_add", "Add New", 3, 3, "", 0},
    {"mnu_rak_mod", "Modify", 3, 3, "", 0},
    {"mnu_gen", "Product Group", 2, 2, "", 0},
    {"mnu_gen_a", "Add New", 3, 3, "", 0},
    {"mnu_gen_mod", "Modify", 3, 3, "", 0},
    {"mnu_prod_list", "Prod_grp_list", 3, 3, "", 0},
    {"mnu_mas_prod", "Product", 2, 2, "", 0},
    {"mnu_prod_add", "Add New", 3, 3, "", 0},
    {"mnu_prod_mod", "Modify ( Regular )", 3, 3, "", 0},
    {"mnu_prod_mod1", "Modify ( Discontinued )", 3, 3, "", 0},
    {"mnu_prod_lst", "List", 3, 3, "", 0},
    {"mnu_reg_cust", "Regular Customer", 2, 2, "", 0},
    {"mnu_reg_cust_a", "Add New", 3, 3, "", 0},
    {"mnu_reg_cust_mod", "Modify", 3, 3, "", 0},
    {"mnu_reg_cust_list", "List", 3, 3, "", 0},
    {"mnu_cus_nm", "Customer Names", 2, 0, "", 0},
    {"mnu_doctors", "Doctors", 2, 2, "", 0},
    {"mnu_doc_a", "Add New", 3, 3, "", 0},
    {"mnu_doc_mod", "Modify", 3, 3, "", 0},
    {"mnu_doc_list", "List", 3, 3, "", 0},
    {"mnu_city", "City", 1, 1, "", 0},
    {"mnu_city_a", "Add New", 2, 2, "", 0},
    {"mnu_city_mod", "Modify", 2, 2, "", 0},
    {"mnu_cit_list", "List", 2, 2, "", 0},

    {"mnu_voc", "&Vouchers", 0, 0, "", 0},
    {"mnu_rec", "Receipt", 1, 1, "Ctrl+R", 0},
    {"mnu_pay", "Payment", 1, 1, "Ctrl+P", 0},
    {"mnu_con", "Contra", 1, 1, "Ctrl+E", 0},
    {"mnu_jou", "Journal", 1, 1, "Ctrl+J", 0},
    {"mnu_act_cn", "Credit Note", 1, 1, "Ctrl+C", 0},
    {"mnu_db_act", "Debit Note", 1, 1, "Ctrl+D", 0},
    {"mnu_db_vat", "Debit Note For VAT", 1, 1, "", 0},
    {"mnu_act_pur", "Purchase ( Non Inv )", 1, 1, "", hidden},
    {"mnu_act_sales", "Sale ( Non Inv )", 1, 1, "", hidden},
    {"mnu_vouch_mod", "Voucher List / Modification", 1, 1, "", check},

    {"mnu_stk_in", "Stock &In", 0, 0, "", 0},
    {"mnu_del_note", "Delivery Note", 1, 1, "F6", 0},
    {"mmpur", "Purchases", 1, 1, "F5", 0},
    {"mcr_note", "Credit Note", 1, 1, "F7", 0},
    {"mnu_op", "Opening Stock", 1, 1, "Ctrl+F7", 0},
    {"mnu_con_DC", "Delivery Note Conversion", 1, 1, "", 0},

    {"mmsaoo", "Stock &Out", 0, 0, "", 0},
    {"m_exp_cash", "Cash Bill Plain", 1, 1, "", 0},
    {"mnu_pos", "Cash POS", 1, 1, "", 0},
    {"mmsal", "Cash Bill", 1, 1, "F1", 0},
    {"count_bill", "Counter Bill", 1, 1, "F2", 0},
    {"credit_bill", "Credit Bill", 1, 1, "Ctrl+F1", 0},
    {"mnu_db_note", "Debit Note", 1, 1, "F3", 0},
    {"conv_sale", "Convert Sales", 1, 1, "", 0},

    {"mmrep", "&Reports", 0, 0, "", 0},
    {"mnu_act_rep", "Accounts", 1, 1, "", 0},
    {"mnu_day_bok", "Day Book", 2, 2, "", 0},
    {"mnu_led_rep", "Ledger", 2, 2, "Ctrl+L", 0},
    {"mnu_VAT_rep", "VAT Reports", 2, 2, "", 0},
    {"mnu_act_annual", "Books Of Accounts", 2, 2, "", 0},
    {"mnu_opbal", "Opening Balance", 3, 3, "", 0},
    {"mnu_led_prt", "Ledger Printing", 3, 3, "", 0},
    {"mnu_trial_bal", "Trial Balance", 3, 3, "", 0},
    {"mnu_pro_los", "Profit Loss", 3, 3, "", 0},
    {"mnu_bal_sht", "Balance Sheet", 3, 3, "", 0},
    {"mnu_act_payables", "Payables", 3, 3, "", 0},
    {"mnu_receivables", "Receivables", 3, 3, "", 0},
    {"mnu_inv_rep", "Inventory", 1, 1, "", 0},
    {"mnu_stk_in_rep", "Stock In", 2, 2, "", 0},
    {"mnu_CR_note_list", "Credit Notes", 3, 3, "", 0},
    {"mnu_ref_dc_lst", "Delivery Notes", 3, 3, "", 0},
    {"mnu_prod_pur", "Purchases Productwise", 3, 3, "", 0},
    {"mnu_stk_out", "Stock Out", 2, 2, "", 0},
    {"mnu_inv_ref_DB_list", "Debit Notes", 3, 3, "", 0},
    {"mnu_act_sal", "Sales", 3, 3, "", 0},
    {"mnu_stk_reps", "Stock", 2, 2, "", 0},
    {"mnu_shlf_stk", "Current Stock", 3, 3, "Ctrl+S", 0},
    {"mnu_stk_rpt_adv", "Adv Btn In Stk Rpts", 3, 3, "", hidden | check},
    {"mnu_stk_as_on", "Stock As On", 3, 3, "", 0},
    {"mnu_exp_stk", "Expired Stock", 3, 3, "", 0},
    {"mnu_stk_out_rep", "VAT Reports ( Inv )", 2, 3, "", 0},
    {"mnu_act_ref", "Reference Reports", 2, 2, "", 0},
    {"cash_user", "Cash Collection User", 3, 3, "", 0},
    {"mnu_mul_stk", "Current Stock For Multi Company", 3, 3, "", disabled},
    {"stk_tax", "Current Stock wrt Tax", 3, 3, "", 0},
    {"mnu_op_stk", "Opening Stock", 3, 3, "", 0},
    {"mnu_profit", "Profit Reports", 3, 3, "", 0},
    {"mnu_stk_non_age", "Products Not Sold ( Agewise )", 3, 3, "", 0},
    {"mnu_pur_lst", "Purchases ", 3, 0, "", 0},
    {"sold_items", "Sold Item List", 3, 3, "", 0},
    {"mnu_short_sup", "Short Supplied", 3, 3, "", 0},
    {"mnu_stk_bnk", "Stock Statement For Bank", 3, 3, "", 0},

    {"mnu_utl", "&Utilities", 0, 0, "", 0},
    {"mnu_sup_det", "Supplier Info", 1, 1, "", 0},
    {"mnu_edit_ord", "Edit Daily Orders", 1, 1, "", 0},
    {"m_ord_man", "Order Mangement - Random ", 1, 1, "", 0},
    {"tra_gra", "Transaction Graph", 1, 1, "", 0},
    {"web", "Web", 1, 1, "", 0},
    {"all_hide", "Reset Menu", 1, 1, "Alt+Backspace", 0},
    {"mnu_lock", "Lock", 1, 1, "", 0},

    {"sal_res", "Restrictions Sales", 0, 0, "", hidden},
    {"show_prate_sale", "Show Purchase Rate in Sales", 1, 1, "", check},
    {"all_dis_sale", "Allow Discount in Sales", 1, 1, "", check},
    {"sb_com", "Sale Boy Required", 1, 1, "", check},
    {"one_print", "Re Print Bill", 1, 1, "", check},
    {"all_rate", "Enable Rate Filed in Sales", 1, 1, "", check},
    {"all_modify_sale", "Allow Sale modification", 1, 1, "", check},

    {"pur_res", "Restrictions Purchases", 0, 0, "", hidden},
    {"all_modify_pur", "Allow Purcahse Modifications", 1, 1, "", check},
    {"all_modify_del", "Allow Delivery Note Modification", 1, 1, "", check},
    {"all_modify_cr", "Allow Credit Note Modification", 1, 1, "", check},
    {"all_cash_print", "Allow Reprint of Cash Bills", 1, 1, "", check},
    {"mnu_aut_po", "Authorise P.O", 1, 1, "", check},
    {"mnu_cl_hide", "Hide Clear ID Button", 1, 1, "", check},
};

// Turns the flat rows into entries, finding each parent from the depths alone. A row may be at
// most one deeper than the row before it; a bigger jump would find no parent in the list and leave
// the menu with an empty one.
std::vector<MenuEntry> build_table()
{
    std::vector<MenuEntry> out;
    QStringList parents;  // parents[d] = last menu seen at depth d
    int pos = 0;
    for (const Row& r : rows) {
        MenuEntry e;
        e.name = QString::fromLatin1(r.name);
        e.caption = QString::fromLatin1(r.caption);
        e.depth = r.depth;
        e.level = r.level;
        e.shortcut = QString::fromLatin1(r.key);
        e.hidden_in_layout = r.flags & hidden;
        e.disabled_in_layout = r.flags & disabled;
        e.has_check = r.flags & check;
        // Counted from 1 in table order, so a row inserted in the middle shifts the number of
        // every menu after it.
        e.control_num = ++pos;
        while (parents.size() > r.depth) parents.removeLast();
        // After the trimming, the last name left is the parent. At "mnu_sys_set" (depth 1) the
        // list holds mnu_sys, mnu_usr and mnu_usr_per; it is cut to one name, and parents.value(0)
        // gives mnu_sys.
        e.parent = r.depth > 0 ? parents.value(r.depth - 1) : QString();
        parents.append(e.name);
        out.push_back(e);
    }
    // Needs the finished list, as children stand after their parent. The vector no longer grows
    // here, so the references stay valid.
    for (MenuEntry& e : out)
        for (const MenuEntry& c : out)
            if (c.parent == e.name) {
                e.has_children = true;
                break;
            }
    return out;
}

}  // namespace

const std::vector<MenuEntry>& main_menu()
{
    // Built on the first call and never changed afterwards, so pointers to its entries, such as
    // those find_menu returns, stay valid for the rest of the run.
    static const std::vector<MenuEntry> table = build_table();
    return table;
}

namespace {

// Gives each menu without an access key one that is free among its siblings. Menus on the bar
// share the empty parent name and so form one group of their own.
std::map<QString, QString> build_shown_captions()
{
    std::map<QString, std::vector<const MenuEntry*>> siblings;
    for (const MenuEntry& e : main_menu()) siblings[e.parent].push_back(&e);
    std::map<QString, QString> shown;
    for (const auto& [parent, entries] : siblings) {
        // A caption's own key is kept first; the others take what is left,
        // in layout order.
        QString taken;
        // A full pass before any key is handed out: otherwise an early sibling could take a letter
        // that a later caption has already marked with "&".
        for (const MenuEntry* e : entries) {
            const int at = e->caption.indexOf('&');
            if (at >= 0 && at + 1 < e->caption.size())
                taken += e->caption.at(at + 1).toUpper();
        }
        for (const MenuEntry* e : entries) {
            QString caption = e->caption;
            if (!caption.contains('&')) {
                for (int i = 0; i < caption.size(); ++i) {
                    const QChar c = caption.at(i).toUpper();
                    // Keys are compared in upper case, and spaces and signs are passed over. Under
                    // "&System", "Self Information" takes S, so "Settings" becomes "S&ettings";
                    // "Exit" then finds E taken and becomes "E&xit".
                    if (!c.isLetterOrNumber() || taken.contains(c))
                        continue;
                    taken += c;
                    caption.insert(i, '&');
                    // One key is enough. Stopping also matters because the insert has just shifted
                    // the text, and going on would mark further letters.
                    break;
                }
            }
            shown[e->name] = caption;
        }
    }
    return shown;
}

}  // namespace

QString shown_caption(const MenuEntry& e)
{
    // Worked out once for the whole table, since a menu's key depends on its siblings and not on
    // its own caption alone.
    static const std::map<QString, QString> shown = build_shown_captions();
    const auto it = shown.find(e.name);
    // An entry whose name is not in the table keeps its own caption.
    return it == shown.end() ? e.caption : it->second;
}

const MenuEntry* find_menu(const QString& name)
{
    for (const MenuEntry& e : main_menu())
        if (e.name == name)
            return &e;
    return nullptr;
}

const QStringList& option_menu_names()
{
    // These names must match the table exactly. permitted_menu_states compares against them, and a
    // misspelt one would leave its switch unchecked whatever the permit says.
    static const QStringList names = {"show_prate_sale", "all_dis_sale",  "all_modify_sale", "sb_com",
                                      "all_rate",        "one_print",     "all_cash_print",  "all_modify_pur",
                                      "all_modify_del",  "all_modify_cr", "mnu_aut_po",      "mnu_cl_hide"};
    return names;
}

const QStringList& accounted_only_hidden_menus()
{
    // "mnu_act_ref", "mnu_stk_out" and "mnu_stk_reps" have menus below them. Those keep their own
    // states but can no longer be reached, because menu_reachable also tests the parents.
    static const QStringList names = {"mnu_act_ref", "count_bill", "mnu_stk_out", "mnu_stk_reps"};
    return names;
}

MenuStates layout_menu_states()
{
    MenuStates s;
    // No check mark is set here, not even for menus that carry one.
    for (const MenuEntry& e : main_menu())
        s[e.name] = MenuState{!e.hidden_in_layout, !e.disabled_in_layout, false};
    return s;
}

void sync_protect_rows(Db& db, int user_id)
{
    // The rows are written by the data file's own function: a user keeps
    // his own menus, the super user every user's; permissions stay.
    QJsonArray names;
    QJsonArray captions;
    QJsonArray places;
    QJsonArray levels;
    for (const MenuEntry& e : main_menu()) {
        names.append(e.name);
        captions.append(e.caption);
        places.append(e.control_num);
        levels.append(e.level);
    }
    auto json = [](const QJsonArray& a) { return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)); };
    // Turns a JSON array into an SQL array. The ordinality column keeps the elements in their
    // original order, without which a caption could end up beside another menu's name.
    const char* const list =
        "array(select e from pg_catalog.json_array_elements_text(?::json) with ordinality t(e, n) order by n)";
    // The same for numbers: the elements come out of the JSON as text and are cast to int.
    const char* const numbers =
        "array(select e::int from pg_catalog.json_array_elements_text(?::json) with ordinality t(e, n) order by n)";
    // Kept under a lock of the user's row of `users` (or the users' turn):
    // held elsewhere past the lock timeout, the failure names who holds it.
    const TxOutcome out = run_in_turn(db, retry_limit_bill_edit, {QStringLiteral("users")}, [&](Db& tx) {
        // %1 and %2 are replaced by the two expressions, each holding one "?". Together with the
        // user id that makes five placeholders, matched in order by the five values below.
        tx.scalar(QString("select public.tarvo_keep_menus(?, %1, %1, %2, %2)").arg(list, numbers),
                  {user_id, json(names), json(captions), json(places), json(levels)});
    });
    // run_in_turn reports a failure in its result; it is thrown on here so that callers such as
    // bind_menus need to handle only DbError.
    if (!out.ok)
        throw DbError(out.sqlstate, out.message);
}

std::map<QString, int> read_permits(Db& db, int user_id)
{
    std::map<QString, int> permits;
    Recordset rs =
        db.open_query("select mnu_name, permit from protect where user_id = ? order by code", {user_id});
    // Because of the order by code, the lowest code comes first. With permit 0 under code 5 and -1
    // under code 9 for the same menu, the result is 0.
    for (; !rs.eof(); rs.move_next())
        permits.emplace(rs.text("mnu_name"), int(rs.integer("permit")));  // emplace keeps the first
    return permits;
}

MenuStates permitted_menu_states(const std::map<QString, int>& permits)
{
    // Starts from the layout so that every menu has a state, then overwrites visible and enabled
    // for each one. The layout's own hidden and disabled flags therefore have no effect here; only
    // the permit counts.
    MenuStates s = layout_menu_states();
    const QStringList& options = option_menu_names();
    for (const MenuEntry& e : main_menu()) {
        const auto it = permits.find(e.name);
        // Only exactly -1 grants a menu. A missing row, 0 or any other number, 1 included, denies
        // it.
        const bool allowed = it != permits.end() && it->second == -1;
        MenuState& m = s[e.name];
        m.visible = allowed;
        m.enabled = allowed;
        if (options.contains(e.name))
            m.checked = allowed;
    }
    // Set after the loop, so a permit of -1 cannot bring these two back. The switches below them
    // keep their check marks, which are meant to be read and not clicked.
    s["sal_res"].visible = false;
    s["pur_res"].visible = false;
    return s;
}

void hide_for_accounted_only(MenuStates& states)
{
    // Changes only visible; enabled and checked stay as they were. A name missing from the map
    // would be added by the [] access.
    for (const QString& n : accounted_only_hidden_menus()) states[n].visible = false;
}

MenuBinding bind_menus(Db& db, int user_id, bool accounted_only)
{
    MenuBinding b;
    // User 1 takes the layout as it is, without touching the database, so missing or unreadable
    // permission rows cannot shut this user out of the menus.
    if (user_id == 1) {
        b.states = layout_menu_states();
    } else {
        try {
            // Must come before the reading, so that menus new to the table already have their rows
            // when the permits are fetched.
            sync_protect_rows(db, user_id);
            b.states = permitted_menu_states(read_permits(db, user_id));
        } catch (const DbError& e) {
            b.error = e.message();
            // An empty permit map denies every menu, so a database failure takes rights away and
            // never grants any. The message goes back in error for the caller to show.
            b.states = permitted_menu_states({});
        }
    }
    // Applied last and to user 1 as well, since building the states afresh would undo it.
    if (accounted_only)
        hide_for_accounted_only(b.states);
    return b;
}

bool menu_reachable(const MenuStates& states, const QString& name)
{
    // Climbs from the menu to the bar: for "mnu_usr_add" it tests that menu, then mnu_usr, then
    // mnu_sys. One hidden or disabled step, or one without a state, is enough to refuse.
    for (const MenuEntry* e = find_menu(name); e; e = e->parent.isEmpty() ? nullptr : find_menu(e->parent)) {
        const auto it = states.find(e->name);
        if (it == states.end() || !it->second.visible || !it->second.enabled)
            return false;
    }
    // For an unknown name the loop does not run at all, so this test turns it into false instead
    // of letting it pass.
    return find_menu(name) != nullptr;
}

}  // namespace tarvo
