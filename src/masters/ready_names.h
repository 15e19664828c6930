// Ready customer names (`random_tbl`): a short list of names, each with a
// city and a doctor, from which the cash bill fills a patient's fields.
#pragma once

#include "core/master_pattern.h"

namespace tarvo::masters {

namespace ready_name_text {
inline const QString duplicate = "NAME ALREADY EXIST.";
inline const QString not_found = "REQUIRED CUSTOMER NAME DOES NOT EXIST";
inline const QString title_not_found = "TARVO : DATA NOT FOUND";
inline const QString deleted = "SUCCESSFULLY DELETED.";
inline const QString title_deleted = "TARVO : INFORMATION";
}  // namespace ready_name_text

// The widths of the table's columns: text longer than these never reaches it.
constexpr int ready_name_max = 50;
constexpr int ready_city_max = 25;
constexpr int ready_doctor_max = 100;

// Adds a name, trimmed in capitals, with its city and doctor (trimmed in
// capitals, empty when not given). Refusal fields "name", "city", "doctor".
SaveResult add_ready_name(Db& db, const QString& name, const QString& city, const QString& doctor);
// Deletes every ready name equal to the typed one (trimmed, any case); the
// key of the result is the number of names deleted. Refused with
// "REQUIRED CUSTOMER NAME DOES NOT EXIST" when there is none.
SaveResult delete_ready_name(Db& db, const QString& name);

}  // namespace tarvo::masters
