// What the sale-bill benchmarks share: a member's draft line ADD and a
// member's product choice, measured the same way for every member.
#pragma once

#include "billing/forms/sale_bill_form.h"
#include "billing/bill_save.h"
#include "billing/line_entry.h"
#include "billing/members.h"

#include <functional>
#include <string>

namespace tarvo::bench {

// Batches in stock of the generated year as the entry offers them, one
// unit each, read once.
const std::vector<billing::SaleEntry>& sale_entries(Db& db);
// The batches of sale_entries with units to spare (at least four): a bill
// a figure keeps saved until tear-down takes its units from these, so that
// a batch's last unit is never held while another figure sells one unit of
// it (each figure gives back what its calls take, the kept bills only at
// the end).
const std::vector<billing::SaleEntry>& spare_entries(Db& db);
// One unit of the batch of a row of inventory joined to its product
// (code, mcode, batch, exp_dt, a_sqty, mrp_in, rate, tax_rate, p_rate,
// packing), as the entry offers it, billed on `day`.
billing::SaleEntry sale_entry_of(const QVariantMap& r, const QDate& day);

// A slot SAVE is timed on, and what it came to.
struct SaveSlot {
    billing::SaveRequest request;
    billing::SaveOutcome outcome;
};

// ADD of a draft line of one unit from a batch in stock of the generated
// year, the key from sequences in the same statement, the stock taken by
// the data file; the line taken back untimed.
void add_line_add_measure(const std::string& name, const billing::SaleBillMember& m);

// Down in the product list of the open `screen`, until the product's
// batches, suppliers, group, figures and chart are drawn.
void add_product_choice_measure(const std::string& name, std::function<billing::SaleBillForm&()> screen);

}  // namespace tarvo::bench
