// The VAT classes of what the shop sells, buys and takes back, and the
// accounts each posts to: one table. Beside it, the names the chart's
// accounts take under each tax regime. Whatever classes a VAT rate reads it here, the
// program's arithmetic through the functions below and the statements
// (the writers of a return's row, the credit bill's posting, the day's
// vouchers, the generator, the checker) through the SQL made from the same
// rows, so that no statement spells a rate or an account of its own.
#pragma once

#include "chart_of_accounts.h"
#include "money.h"

#include <QString>
#include <array>
#include <vector>

namespace tarvo {

// The class follows from the VAT rate alone, whatever the tax regime: a
// class's rates are its rate under each regime and its earlier rates.
enum class VatClass {
    low,     // sale4_amt, disc_4, vat4_amt (a return's vat4_pur)
    high,    // sale12_amt, disc_12, vat12_amt (vat12_pur)
    exempt,  // sale0_amt, disc_0, no VAT (te_pur)
    none,    // any other rate: every amount 0, no accounts
};

struct VatClassRow {
    VatClass vat_class;
    // The class as the statements carry it (1 low, 2 high, 3 exempt; none
    // is no number: SQL null).
    int number;
    // The class's rate under each tax regime (`vat_scheme` 0, 1, 2): its
    // rates are these, whichever regime a line was written under.
    std::array<Money, 3> regime_rates;
    int sale_act;        // the sales account
    int sale_disc_act;   // the account of the discount on those sales
    int output_vat_act;  // the output-VAT account; 0: none
    int purchase_act;    // the purchases account
    int input_vat_act;   // the input-VAT account; 0: none
    // The rates the class had before a rate of a regime was changed: a line
    // stored at one of them stays in the class (the postings, the return
    // rows and the VAT shares read a line's class from the rate it was
    // written at), though no new line is priced at it.
    std::vector<Money> earlier_rates;
};

// The three classes, low, high, exempt.
const std::vector<VatClassRow>& vat_classes();

// Puts `rows` in the table's place for as long as it lives: the tests
// change a class's rate here and see every caption follow.
class VatTableReplaced {
public:
    explicit VatTableReplaced(std::vector<VatClassRow> rows);
    ~VatTableReplaced();
    VatTableReplaced(const VatTableReplaced&) = delete;
    VatTableReplaced& operator=(const VatTableReplaced&) = delete;

private:
    std::vector<VatClassRow> rows_;
    const std::vector<VatClassRow>* before_;
};

// The rate rounded to two decimals decides.
VatClass vat_class_of(Money tax_rate);
// The rate as it stands decides: a rate typed into a box before it is
// stored (4.001 is of no class).
VatClass vat_class_as_typed(Money rate);
// The class's rate under `vat_scheme` (0 for none); a scheme other than
// 0 and 1 reads as the newest, 2.
Money regime_rate(VatClass c, int vat_scheme);
int sale_account(VatClass c);        // sale_act; 0 for none
int sale_discount_account(VatClass c);  // sale_disc_act; 0 for none
int output_vat_account(VatClass c);  // tax_act; 0 for exempt and none
int purchase_account(VatClass c);    // 0 for none
int input_vat_account(VatClass c);   // 0 for exempt and none
// The class's rate under `vat_scheme` as the captions show it, without the
// sign: "4", "12.5", "13.5", "14", "0".
QString rate_caption(VatClass c, int vat_scheme);
// The rate of the class as delivered (regime 0) with at least one decimal,
// "4.0", "12.5", "0.0": the captions some screens keep whatever the regime
// (the purchase screen's class summary; the debit note's fixed heads show
// `rate_caption(c, 0)`).
QString delivered_rate_caption(VatClass c);
// The class the statements number `number` (1, 2, 3); none for any other.
VatClass vat_class_numbered(int number);
// The tax regime (`vat_scheme` 0, 1, 2) the firm's `package1` (2, 22, 222)
// names; any other reads as 0.
int vat_scheme_of_package(int package1);

// ---- The accounts' names per tax regime ----

// The chart is delivered with the names of tax regime 0 (4 % and 12.5 %);
// under regimes 1 and 2 the accounts of the classes carry those regimes'
// rates, and under regime 1 the interstate purchase and CST accounts are
// the 4 % purchases and their input VAT (account 22 then of the input-VAT
// group).
struct RegimeAccountName {
    int code;
    // The class whose rate the name carries; none: the interstate rate.
    VatClass rate_of;
    // The name under regime 1 and 2 with "%1" for the rate; null: as
    // delivered. Read through `regime_name`.
    const char* regime1;
    const char* regime2;
    // Named so also by the log-on's upgrade of a regime-1 data file, which
    // names the purchase side only.
    bool purchase_side;
    // Renamed by the year-end roll-over that takes the new tax rules (the
    // 13.5 % accounts of regime 1 to 14 %; the output VAT keeps its name).
    bool at_new_tax_rules;
};
const std::vector<RegimeAccountName>& regime_account_names();
// The name of `a` under `vat_scheme` with the rate of the table, a null
// string where the delivered name stands.
QString regime_name(const RegimeAccountName& a, int vat_scheme);
// The group account 22 has under regime 1 (the input-VAT group).
constexpr long long regime1_cst_group = group_input_vat;

// The interstate purchases' rate (the CST rate), which is no VAT class:
// under regimes 1 and 2 the accounts 19 and 22 carry it in their names and
// the VAT registers in their captions.
inline const QString interstate_rate_caption = "4";

// ---- The customer code ----

// The customer's account a typed customer code names, as SQL of the text
// expression `code`: up to 18 digits (spaces around them allowed) read as a
// bigint, anything else null.
QString customer_code_sql(const QString& code);

// ---- The same table in SQL ----

// The class number (1, 2, 3; null for none) of a VAT rate given by the
// expression `rate`, rounded to two decimals.
QString vat_class_sql(const QString& rate);
// The rates at which the stock's VAT conversion takes a product's highest
// purchase tax, as an SQL array ("{4.00,5.00,12.50,13.50}"): the low and
// high classes' rates under regimes 0 and 1 (a product at a rate of
// regime 2 alone keeps its figures).
QString vat_conversion_rates_sql();
// The sales account and the output-VAT account of the class number given
// by `number` (null for none): `otherwise` where the class has none.
QString sale_account_sql(const QString& number, const QString& otherwise = "0");
QString output_vat_account_sql(const QString& number, const QString& otherwise = "0");

}  // namespace tarvo
