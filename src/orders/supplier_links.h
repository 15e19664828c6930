// "Supplier Detail" (`sup_det`): which manufacturers a supplier carries.
// A pair is linked once (the data file's key); the note is kept trimmed.
#pragma once

#include "core/db.h"
#include "core/master_pattern.h"

#include <vector>

namespace tarvo::orders {

namespace link_text {
inline const QString invalid = "INVALID SELECTION.";
inline const QString invalid_title = "TARVO : INVALID DATA";
inline const QString duplicate = "THIS DETAIL ALREADY EXIST";
inline const QString duplicate_title = "TARVO : DUPLICATE DATA";
inline const QString ask_delete = "DELETE THIS DETAIL ?";
inline const QString confirm_title = "TARVO : CONFIRMATION";
}  // namespace link_text

// Supplier accounts (type 23) and manufacturers, by name.
std::vector<masters::ListEntry> link_suppliers(Db& db);
std::vector<masters::ListEntry> link_manufacturers(Db& db);

// One grid's heading and rows: the other side's code and name, by name.
struct LinkList {
    QString heading0, heading1;
    std::vector<masters::ListEntry> rows;
};
// The supplier's manufacturers ("No Manufacturers" when none).
LinkList manufacturers_of(Db& db, long long sup_code);
// The manufacturer's suppliers ("No Suppliers" when none).
LinkList suppliers_of(Db& db, long long man_code);

enum class LinkAdded { added, duplicate };
LinkAdded add_link(Db& db, long long sup_code, long long man_code, const QString& note);
void delete_link(Db& db, long long sup_code, long long man_code);

}  // namespace tarvo::orders
