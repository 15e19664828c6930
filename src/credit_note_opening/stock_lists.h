// The stock-in and return listings: the delivery-note, credit-note and
// debit-note lists (one design driven by a member table), the purchase list,
// and the purchases that have no day-book posting. No widgets: the forms pass
// what was typed and chosen and get a report run or a message back.
#pragma once

#include "report/report.h"
#include "stock_in/stock_in_data.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace tarvo {
class Db;
}

namespace tarvo::credit_note_opening {

enum class PartyListKind { delivery_notes, credit_notes, debit_notes };
enum class ListDisplay { draft_preview, draft_print, screen };

// What tells the three party lists apart.
struct PartyListMember {
    PartyListKind kind;
    const char* form_name;
    const char* caption;
    const char* detailed_template;
    const char* summary_template;
    // Heading pieces: "<detailed one> <name> From …", "<detailed all> From …".
    const char* detailed_one;
    const char* detailed_all;
    const char* summary_one;
    const char* summary_all;
    bool says_wait;     // the customer names take a while to gather
    bool tree_for_all;  // the group tree shows for "ALL"
};
const PartyListMember& party_list_member(PartyListKind kind);

// The parties of a list in their order; the code is 0 for customers, who
// are known by name only.
std::vector<stock_in::ListEntry> list_parties(Db& db, PartyListKind kind);

struct PartyListRequest {
    PartyListKind kind = PartyListKind::delivery_notes;
    QString from_text;  // as typed, dd/MM/yy
    QString to_text;
    bool party_chosen = false;
    bool all = true;
    stock_in::ListEntry party;
    bool detailed = true;
    ListDisplay display = ListDisplay::draft_preview;
};

struct ListMessage {
    QString text;
    QString title;
    enum class Field { party, from, to } focus = Field::party;
};

// The run to print, or the message that refuses the request.
struct ListPlan {
    std::optional<ListMessage> refusal;
    ReportRun run;
    QString heading;  // hd1 as shown, without its quotes
    bool group_tree = true;
};

ListPlan plan_party_list(const PartyListRequest& request);

struct PurchaseListRequest {
    QString from_text;
    QString to_text;
    ListDisplay display = ListDisplay::draft_preview;
};
ListPlan plan_purchase_list(const PurchaseListRequest& request, const QDate& fin_yr_start,
                            const QDate& fin_yr_end);

// Runs a plan: the paper form, the group tree for the preview, the report,
// and the group tree on again afterwards.
ReportResult print_list(SharedState& state, const ListPlan& plan);

// ---- Unaccounted purchase bills ----

struct UnaccountedBill {
    QString name;  // in capitals
    QString pur_bill_no;
    QDate bill_date;
    QDate input_date;
};
// One row per purchase voucher of a supplier without a day-book row.
std::vector<UnaccountedBill> unaccounted_purchases(Db& db);
bool has_unaccounted_purchases(Db& db);

}  // namespace tarvo::credit_note_opening
