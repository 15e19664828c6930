// The fixed part of the chart of accounts: the group and account codes the
// postings, lists and reports name, one list for every layer. The rows
// themselves come with the data file (sql/030_chart_of_accounts.sql); the
// names that carry a tax regime's rates are in core/vat_classes.h.
#pragma once

namespace tarvo {

// ---- Groups ----

constexpr long long group_input_vat = 21;
constexpr long long group_suppliers = 23;  // root: accounts of groups with this `parent` are suppliers
constexpr long long group_customers = 24;  // root of the debtors; regular customers have this `type`
constexpr long long group_cash = 25;
constexpr long long group_bank = 26;
constexpr long long group_bank_occ = 37;
constexpr long long group_bank_deposit = 38;

// ---- Accounts ----

constexpr long long act_cash = 1;
constexpr long long act_sales_low = 2;
constexpr long long act_sales_high = 3;
constexpr long long act_sales_exempt = 4;
constexpr long long act_sales_interstate = 6;
constexpr long long act_sales_disc_low = 7;
constexpr long long act_sales_disc_high = 8;
constexpr long long act_sales_disc_exempt = 9;
constexpr long long act_sales_disc_interstate = 11;
constexpr long long act_output_vat_low = 12;
constexpr long long act_output_vat_high = 13;
constexpr long long act_cst_on_sales = 14;
constexpr long long act_purchase_low = 16;
constexpr long long act_purchase_high = 17;
constexpr long long act_purchase_exempt = 18;
constexpr long long act_purchase_interstate = 19;  // under regimes 1 and 2 the 4 % purchases
constexpr long long act_input_vat_low = 20;
constexpr long long act_input_vat_high = 21;
constexpr long long act_purchase_cst = 22;  // under regimes 1 and 2 the 4 % input VAT
constexpr long long act_round_off_purchase = 23;
constexpr long long act_non_vat_return_purchase = 26;
constexpr long long act_non_vat_return_sales = 27;

// Accounts up to this code are kept out of the vouchers' further cash choice.
constexpr long long system_account_max = 24;
// Default accounts: never deleted, their name and group never changed; the
// user's accounts (a purchase's additions and deductions) start above it.
constexpr long long default_account_max = 100;

}  // namespace tarvo
