// The product master (`medicines`): the choice lists of the product forms,
// the similar-names and group lists, and the add, change and delete of a
// product with their checks and messages.
#pragma once

#include "core/master_pattern.h"

namespace tarvo::masters {

extern const MasterTable medicines_table;

// What the product forms hold when SAVE is pressed. Choices are the keys of
// the chosen list entries; no entry chosen is nullopt.
struct ProductInput {
    QString name;     // as typed
    QString packing;  // as typed
    QString box;      // "Qty In Box", as typed
    QString min_stk;  // as typed (digits of a masked box or a plain box)
    QString ord_level;
    QDate item_cre;  // invalid when the typed date is not a date
    std::optional<long long> man;
    std::optional<long long> category;  // 0 = "UNDEFINED"
    std::optional<long long> rack;
    std::optional<long long> group;  // 0 = "NONE"
    bool ban_counter_sale = false;
    bool discount_applicable = false;
    bool discontinue = false;  // the modify forms only
};

// A row of `medicines` as the modify forms show it.
struct ProductRow {
    long long mcode = 0;
    QString mname;
    long long man = 0;
    int packing = 0;
    long long category = 0;
    long long rack_id = 0;
    long long med_group = 0;
    long long box = 0;
    long long min_stk = 0;
    long long ord_level = 0;
    QDate item_cre;
    bool counter_sal = false;
    bool disc_not_app = false;
    bool discontinue = false;
};

// One line of the similar-names and group grids: name in capitals, packing,
// the manufacturer's short name.
struct ProductLine {
    QString name;
    QString packing;
    QString shortname;
};

namespace product_text {
inline const QString invalid_packing = "INVALID  PACKING";
inline const QString duplicate = "THIS PRODUCT  ALREADY EXISTS UNDER THIS MANUFACTURER.";
inline const QString add_write_failed =
    "PRODUCT OF THIS NAME EXISTS WITH SAME PACKING. DUPLICATE CANNOT BE CREATED.";
inline const QString modify_write_failed =
    "PRODUCT OF THIS NAME EXISTS UNDER THIS MANUFACTURER WITH SAME PACKING. DUPLICATE CANNOT BE CREATED.";
inline const QString title_write_failed = "DUPLICATE DATA";
inline const QString referenced = "REFERENCE TO  THIS PRODUCT EXISTS. HENCE CANNOT BE DELETED.";
inline const QString delete_question = "THIS PRODUCT WILL BE PERMANENTLY DELETED. PROCEED ?";
inline const QString category_undefined = "UNDEFINED";
inline const QString group_none = "NONE";
}  // namespace product_text

// ---- Choice lists ----

// Manufacturers by name (the add form).
std::vector<ListEntry> manufacturer_entries(Db& db);
// Manufacturers in key order, names trimmed in capitals (the modify forms).
std::vector<ListEntry> manufacturer_entries_by_code(Db& db);
// "UNDEFINED" (0), then the categories by name.
std::vector<ListEntry> category_entries(Db& db);
std::vector<ListEntry> rack_entries(Db& db);
// "NONE" (0), then the product groups by name.
std::vector<ListEntry> group_entries(Db& db);
// The products of one list of the modify forms: "NAME >> PACKING" by name.
std::vector<ListEntry> product_entries(Db& db, bool discontinued);

// ---- Grids ----

// The products whose names begin with the typed text (any case), with their
// manufacturers' short names; nullopt when the trimmed text is shorter than
// two characters, in which case the grid keeps what it shows.
std::optional<std::vector<ProductLine>> similar_products(Db& db, const QString& typed);
// The products of one group (key above 0), by name.
std::vector<ProductLine> products_in_group(Db& db, long long gcode);

// ---- Add, change, delete ----

std::optional<ProductRow> load_product(Db& db, long long mcode);

// The product add form's SAVE: its checks in order, then the new row with
// the highest code plus one. Refusal fields: "name", "packing", "man",
// "category", "date".
SaveResult add_product(Db& db, const ProductInput& in);
// The modify forms' SAVE on the product `mcode` (nullopt: none chosen).
// Refusal fields as above, and "product".
SaveResult modify_product(Db& db, std::optional<long long> mcode, const ProductInput& in);

// The reference refusal of a delete, when a stock-in row or a regular
// customer's product list names the product.
std::optional<Refusal> product_delete_refusal(Db& db, long long mcode);
// Deletes the product after the question was answered Yes; the references
// are tested again in the same transaction.
SaveResult delete_product(Db& db, long long mcode);

}  // namespace tarvo::masters
