/*
 * Fills the in-memory options from one row of `cust_options` and sends message boxes through
 * whichever `MsgBox` is set. `load_options` reads over `conn`, so the log-on must come first, and
 * it puts the stored backup interval through `automatic_backup_interval` before keeping it.
 */
#include "shared_state.h"

#include <algorithm>
#include <cmath>

namespace tarvo {

int SharedState::ask(const QString& prompt, int style, const QString& title)
{
    return msg ? msg->show(prompt, style, title) : ans_ok;
}

double automatic_backup_interval(double from_data_file)
{
    // Not-a-number and the infinities stop here with 0 and negative values, so the bound below
    // sees only finite positive minutes: 0.25 becomes 1, 30 stays 30.
    if (!std::isfinite(from_data_file) || !(from_data_file > 0))
        return 0;
    return std::max(from_data_file, 1.0);
}

void SharedState::load_options()
{
    Recordset rs = conn.open_query("select * from cust_options limit 1");
    // Leaving before any assignment means a later call that finds no row keeps the options loaded
    // earlier.
    if (rs.eof())
        return;
    // A value that does not convert to a number comes out as 0, without an error.
    auto i = [&](const char* c) { return rs.value(c).toInt(); };
    auto t = [&](const char* c) { return rs.value(c).toString(); };
    // The copy counts are kept as text in some data files: read the number and round it.
    auto copies = [&](const char* c) { return int(std::lround(rs.value(c).toString().trimmed().toDouble())); };
    CustOptRec& o = cust_opt_rec;
    o.cr_inv_copies = copies("cr_inv_copies");
    o.ca_inv_copies = copies("ca_inv_copies");
    o.dc_copies = copies("dc_copies");
    o.db_no_copies = copies("db_no_copies");
    o.disp_pre_sale_rate = i("disp_pre_sale_rate");
    o.ret_typ_inv = i("ret_typ_inv");
    o.disp_low_profit_msg = i("disp_low_profit_msg");
    o.low_profit = rs.value("low_profit").toDouble();
    o.cash_printer = t("cash_printer");
    o.cr_printer = t("cr_printer");
    o.db_printer = t("db_printer");
    o.dc_printer = t("dc_printer");
    // Paper names lose surrounding blanks; printer names are kept exactly as stored.
    o.cash_paper = t("cash_paper").trimmed();
    o.cr_paper = t("cr_paper").trimmed();
    o.db_paper = t("db_paper").trimmed();
    o.dc_paper = t("dc_paper").trimmed();
    o.bill_format = i("bill_format");
    o.db_format = i("db_format");
    o.dc_format = i("dc_format");
    o.ask_paper_bef_print = i("ask_paper_bef_print");
    o.sort_batch = i("sort_batch");
    o.inkjet_printer = t("inkjet_printer");
    o.conv_qty = i("conv_qty");
    o.unit_rate = i("unit_rate");

    opt_auto_back = t("auto_back");
    opt_back_int = automatic_backup_interval(rs.value("back_int").toDouble());
    opt_max_items = i("max_items");
    opt_per_order = i("per_order");
    opt_p_name = i("p_name");
    opt_lock_ptax = i("lock_ptax");
    opt_cr_disc = Money::from_variant(rs.value("cr_disc"));
    opt_kle_gkk = i("kle_gkk");
}

}  // namespace tarvo
