#include "stock_report_menus.h"

#include "screen_kit/desk.h"
#include "prod_input.h"
#include "sales.h"
#include "stock_screens.h"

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
}

}  // namespace tarvo::stock_reports
