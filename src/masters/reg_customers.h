// Regular customers (`reg_cust`): a customer is at once a row of `reg_cust`
// and a ledger account of the customers' group (24) with the same code, and
// keeps the products it takes each month (`cust_med`). The customer, its
// account and its products are written and deleted together, in one
// transaction.
#pragma once

#include "list_choices.h"
#include "core/master_pattern.h"

#include <QMap>

namespace tarvo::masters {

// The customers' group of the chart of accounts.
constexpr int customer_group = 24;

// The boxes of both forms with their limits and help texts.
struct RegCustBox {
    FieldDecl field;  // control, column of `reg_cust`, maximum, help on `reg_cust`
    QString label;
    QString modify_help;  // help on `reg_cust_mod`
};
const std::vector<RegCustBox>& reg_cust_boxes();

struct RegCustInput {
    QMap<QString, QString> boxes;  // column -> text as typed
    std::optional<long long> city;
};

// A product row of a customer's list as the grid holds it.
struct CustProduct {
    QString mark = "+";  // "+" keep or add, "-" delete at SAVE
    long long mcode = 0;
    QString name;  // trimmed, in capitals
    QString qty;
    QString day;
    std::optional<long long> cust_med_code;  // the stored row; none for a new one
};

struct RegCustRow {
    long long code = 0;
    QMap<QString, QString> boxes;  // column -> stored text, trimmed
    std::optional<long long> city;
    std::vector<CustProduct> products;
};

namespace reg_cust_text {
inline const QString name_taken_customer = "THIS CUSTOMER NAME ALREADY EXIST";
inline const QString name_taken_account = "THIS NAME ALREADY EXIST";
inline const QString invalid_quantity = "INVALID QUANTITY";
inline const QString invalid_day_add = "INVALID DAY, DAY SHOULD BE WITHIN 28.";
inline const QString invalid_day_modify = "INVALID DAY";
inline const QString already_added = "THIS MEDICINE ALREADY ADDED  IN THE LIST";
inline const QString modify_existing = "THIS MEDICINE ALREADY EXIST IN THE LIST. MODIFY THIS ?";
inline const QString title_modify_existing = "DUPLICATE DATA";
inline const QString no_city = "NO CITY NAME FOUND.";
inline const QString no_medicine = "NO MEDICINE FOUND.";
inline const QString no_customer = "NO CUTOMER RECORD FOUND.";
inline const QString not_traced = "THIS CUSTOMER RECORD CAN NOT BE TRACED ";
inline const QString in_bills =
    "REFERENCE OF THIS REGULAR CUSTOMER EXISTS IN BILLS AND HENCE CANNOT BE DELETED.";
inline const QString in_day_book = "REFERENCE OF THIS REGULAR CUSTOMER EXISTS. HENCE CANNOT BE DELETED.";
inline const QString delete_question = "THIS REGULAR CUSTOMER WILL BE PERMANENTLY DELETED. PROCEED  ?";
inline const QString title_delete_question = "TARVO : CONFIRMATION REQUIRED.";
inline const QString title_invalid_data_blank = " TARVO : INVALID DATA";
}  // namespace reg_cust_text

// ---- Lists ----

// Customers by name, names trimmed.
std::vector<ListEntry> customer_selection(Db& db);
// Cities by name, names trimmed.
std::vector<ListEntry> customer_city_entries(Db& db);
// The regular products (not discontinued) by name.
std::vector<ListEntry> customer_product_entries(Db& db);
// Customers whose names contain the typed text, leaving out `except`;
// nullopt when the trimmed text is empty.
std::optional<QStringList> similar_customers(Db& db, const QString& typed,
                                             std::optional<long long> except = std::nullopt);

// ---- Product rows ----

enum class RegCustForm { add, modify };

// The product typed for the list: the checks of ADD in their order (the
// customer, the name, the product, the quantity, the day), then the product
// read. Refusal fields: "customer", "name", "product", "qty", "day".
struct ProductLineInput {
    bool customer_chosen = true;  // the modify form's choice
    QString name;                 // the customer's name as typed
    std::optional<long long> mcode;
    QString qty;
    QString day;
};
struct ProductLineCheck {
    std::optional<Refusal> refusal;
    CustProduct line;  // when accepted: the row to add (or to change)
};
ProductLineCheck check_product_line(Db& db, RegCustForm form, const ProductLineInput& in);
// The index of the row holding the product, -1 when none does.
int find_product(const std::vector<CustProduct>& lines, long long mcode);

// ---- Add, change, delete ----

// The new customer and its ledger account, code highest account plus one
// taken in the same transaction, with its products. Refusal fields "name".
SaveResult add_regular_customer(Db& db, const RegCustInput& in, const std::vector<CustProduct>& products);
// The stored customer, its products with their marks. A product that is
// no longer in the product master is left out (and left as it is).
std::optional<RegCustRow> load_regular_customer(Db& db, long long code);
// Changes the customer, its account and its products (rows marked "-" are
// deleted, rows marked "+" written) in one transaction. Refusal fields
// "customer", "name".
SaveResult modify_regular_customer(Db& db, std::optional<long long> code, const RegCustInput& in,
                                   const std::vector<CustProduct>& products);
// The reference refusal of a delete: a bill or a day-book line names it.
std::optional<Refusal> customer_delete_refusal(Db& db, long long code);
// Deletes the customer, its account and its products in one transaction,
// after the question; the references are tested again there.
SaveResult delete_regular_customer(Db& db, long long code);

// The printed lists of `reg_cust_list`, in the order of its options.
const std::vector<ListChoice>& customer_lists();

}  // namespace tarvo::masters
