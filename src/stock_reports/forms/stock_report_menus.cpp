#include "stock_report_menus.h"

#include "screen_kit/desk.h"
#include "bar_code.h"
#include "cash_col.h"
#include "prod_age.h"
#include "prod_input.h"
#include "sales.h"
#include "sold_item_list.h"
#include "stock_screens.h"
#include "tra_graph.h"

#include <QDate>
#include <QPointer>
#include <memory>

namespace tarvo::stock_reports {

namespace {

template <class Form>
void open_on(Desk& window, SharedState& state, const char* menu)
{
    auto open = std::make_shared<QPointer<Form>>();
    window.set_menu_handler(menu, [&window, &state, open] {
        if (!*open)
            *open = new Form(state);
        window.show_child(*open);
    });
}

}  // namespace

void register_stock_report_menus(Desk& window, SharedState& state)
{
    open_on<stk_cur>(window, state, "mnu_shlf_stk");
    open_on<stk_as_on>(window, state, "mnu_stk_as_on");
    open_on<stk_non_sal>(window, state, "mnu_exp_stk");
    open_on<stk_bnk>(window, state, "mnu_stk_bnk");
    open_on<op_stk_rpt>(window, state, "mnu_op_stk");
    open_on<shrt_sup>(window, state, "mnu_short_sup");
    open_on<profits>(window, state, "mnu_profit");
    open_on<prod_input>(window, state, "mnu_prod_pur");
    open_on<sales>(window, state, "mnu_act_sal");
    open_on<cash_col>(window, state, "cash_user");
    open_on<tra_graph>(window, state, "tra_gra");
    open_on<sold_item_list>(window, state, "sold_items");

    // The age-wise list is a window of its own, built anew at each opening.
    auto age = std::make_shared<QPointer<prod_age>>();
    window.set_menu_handler("mnu_stk_non_age", [&window, &state, age] {
        if (!*age) {
            *age = new prod_age(state, QDate::currentDate(), window.desk_widget());
            (*age)->setAttribute(Qt::WA_DeleteOnClose);
        }
        (*age)->show();
        (*age)->raise();
        (*age)->activateWindow();
    });

    // The stock-in screens' "PRINT &B.CODE" and the cash bill's batch code
    // hand a voucher or a stock row over; an open list takes the new one.
    auto labels = std::make_shared<QPointer<bar_code>>();
    auto open_labels = [&window, &state, labels](const LabelSource& handed) {
        if (!*labels)
            *labels = new bar_code(state, handed);
        else
            (*labels)->fill_from_hand_over(handed);
        window.show_child(*labels);
    };
    window.set_hand_over_opener<LabelSource>("bar_code", open_labels);
}

}  // namespace tarvo::stock_reports
