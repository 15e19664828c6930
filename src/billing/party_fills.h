// Quick fills of a bill's party and products: the earlier patients whose
// names hold the typed text, a ready patient name drawn at random, the
// products and party of a saved cash bill to copy, and a regular
// customer's monthly products. Reads only; every typed text is bound.
#pragma once

#include "core/db.h"
#include "handed_rows.h"
#include "sale_bill_data.h"

#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace tarvo {
struct SharedState;
}

namespace tarvo::billing {

// ---- Earlier patients (Grid1) ----

// Fewer characters than this search nothing.
constexpr int previous_patient_min_chars = 3;

// One distinct name of the bills, with the greatest (in text order) address,
// telephone, city and doctor found for it; texts in capitals.
struct EarlierPatient {
    QString name, addr2, phone, city;
    QString doctor;     // the doctor's name when doc_code is above 0, else the typed doctor
    long doc_code = 0;  // 0: no doctor chosen on those bills
};
// Over every saved bill of the data file, whatever its kind (a draft is no
// bill's patient), in name order. The typed text is matched literally
// anywhere in the name.
std::vector<EarlierPatient> previous_patients(Db& db, const QString& typed);

// ---- Random patient (F12) ----

struct RandomPatient {
    QString name, city;
};
// `r` from 0 up to 1 draws a code from 1 to `rand_max_code`; none for a gap in the codes.
std::optional<RandomPatient> random_patient(Db& db, long long rand_max_code, double r);
// The doctor's position drawn with `r` from 0 up to 1 over `doc_last_index`
// (the entries less one): the last entry is never drawn.
int random_doctor_position(int doc_last_index, double r);

// ---- Copy of a saved cash bill ----
// "C&opy" takes the bill finder's copy of a cash bill (bill_finder.h:
// copy_bill with FinderList::cash).

// ---- A regular customer's products (frm_reg_prods) ----

// Regular customers by name, item data their code.
std::vector<ListEntry> regular_customers(Db& db);

struct CustomerProduct {
    QString text;  // "NAME >> PACKING"
    long qty = 0;
    long mcode = 0;
};
// The customer's products in the order they were listed.
std::vector<CustomerProduct> customer_products(Db& db, long customer);
// The same, as rows to hand over to a bill (at most bill_rows_limit).
std::vector<HandedRow> customer_product_rows(Db& db, long customer);

}  // namespace tarvo::billing
