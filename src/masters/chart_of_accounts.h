// The fixed part of the chart of accounts: the group and account codes the
// postings, lists and reports name, the ranges that protect the delivered
// rows, and the primary types the final accounts select groups by. The rows
// themselves come with the data file.
#pragma once

#include <QString>
#include <QStringList>

namespace tarvo::masters {

// ---- Groups ----

constexpr long long group_input_vat = 21;
constexpr long long group_suppliers = 23;  // root: accounts of groups with this `parent` are suppliers
constexpr long long group_customers = 24;  // regular customers have this `type`
constexpr long long group_cash = 25;
constexpr long long group_bank = 26;
constexpr long long group_bank_od = 36;
constexpr long long group_bank_occ = 37;
constexpr long long group_bank_deposit = 38;

// Groups up to this code are not offered for modification.
constexpr long long fixed_group_max = 90;
// Groups up to this code are never deleted.
constexpr long long default_group_max = 100;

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
constexpr long long act_sales_cst = 14;
constexpr long long act_purchase_low = 16;
constexpr long long act_purchase_high = 17;
constexpr long long act_purchase_exempt = 18;
constexpr long long act_purchase_interstate = 19;
constexpr long long act_input_vat_low = 20;
constexpr long long act_input_vat_high = 21;
constexpr long long act_purchase_cst = 22;
constexpr long long act_round_off_purchase = 23;
constexpr long long act_round_off_sales = 24;
constexpr long long act_non_vat_return_purchase = 26;
constexpr long long act_non_vat_return_sales = 27;

// Accounts up to this code are kept out of the vouchers' further cash choice.
constexpr long long system_account_max = 24;
// Default accounts: never deleted, their name and group never changed.
constexpr long long default_account_max = 100;

// ---- Primary types ----

// Spelled as the final accounts select them; each is also a row of
// `ledger_grps`, offered as an "Under" entry.
inline const QString primary_asset = "Asset";
inline const QString primary_liabilities = "Liabilities";
inline const QString primary_expense = "Expense";
inline const QString primary_income = "Income";

inline bool is_primary_type(const QString& name)
{
    return name == primary_asset || name == primary_liabilities || name == primary_expense ||
           name == primary_income;
}
// Income and expense groups choose between the trading account and the
// profit and loss account (`eff_pl_act`).
inline bool is_profit_and_loss_type(const QString& p_type)
{
    return p_type == primary_expense || p_type == primary_income;
}

// The group whose direct sub-groups hold parties as well as the roots 23 and 24.
inline const QString sundry_debtors = "Sundry Debtors";

}  // namespace tarvo::masters
