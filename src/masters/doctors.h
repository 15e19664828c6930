// Doctors (`doctors`): the prescribing doctors a cash bill names. Names are
// kept in the letters typed but are unique without regard to case; row 0
// "-" stands for "no doctor"; the codes come from `doctors_code_seq`.
#pragma once

#include "list_choices.h"
#include "simple_masters.h"

namespace tarvo::masters {

const SimpleMaster& doctor_master();

// The doctors' names in name order (the ready-name form's list).
QStringList doctor_names(Db& db);
// The doctors by name with their codes (the regular-customer form's list).
std::vector<ListEntry> doctor_entries(Db& db);

namespace doctor_text {
inline const QString none_found = "NO DOCTOR'S RECORD FOUND.";
inline const QString title_no_data = "TARVO : NO DATA FOUND";
}  // namespace doctor_text

// The printed lists of `doctors_list`, in the order of its options.
const std::vector<ListChoice>& doctor_lists();

}  // namespace tarvo::masters
