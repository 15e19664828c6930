// What the masters add to the fixed part of the chart of accounts
// (core/chart_of_accounts.h): the ranges that protect the delivered groups,
// and the primary types the final accounts select groups by.
#pragma once

#include "core/chart_of_accounts.h"

#include <QString>
#include <QStringList>

namespace tarvo::masters {

// ---- Groups ----

// The groups and accounts the program names are core/chart_of_accounts.h.

// Groups up to this code are not offered for modification.
constexpr long long fixed_group_max = 90;
// Groups up to this code are never deleted.
constexpr long long default_group_max = 100;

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
