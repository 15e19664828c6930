/*
 * Adds and deletes names, each with a city and a doctor, in `random_tbl`. Both functions trim the
 * typed name and put it in capitals, so a name added in one spelling of case can be deleted in
 * another. Refusals come back in the SaveResult or are thrown inside the transaction.
 */
#include "ready_names.h"

#include "core/msgbox.h"

namespace tarvo::masters {

namespace {

const MasterTable random_table{"random_tbl", "code", "name", KeyKind::server_serial, {"city", "doctor"}};

}  // namespace

// Lengths are measured after trimming, so surrounding blanks do not use up the limit. City and
// doctor may be empty; the name may not.
SaveResult add_ready_name(Db& db, const QString& name, const QString& city, const QString& doctor)
{
    const QString n = name.trimmed().toUpper();
    const QString c = city.trimmed().toUpper();
    const QString d = doctor.trimmed().toUpper();
    if (n.isEmpty() || n.size() > ready_name_max)
        return SaveResult::refuse({text::invalid_data, text::title_invalid_data, mb_information, "name"});
    if (c.size() > ready_city_max)
        return SaveResult::refuse({text::invalid_data, text::title_invalid_data, mb_information, "city"});
    if (d.size() > ready_doctor_max)
        return SaveResult::refuse({text::invalid_data, text::title_invalid_data, mb_information, "doctor"});
    return add_master_row(
        db, random_table,
        [&](Db& t) -> std::optional<Refusal> {
            // Runs as the check of add_master_row, after the tests that need no database, and
            // compares the name alone: the same name with another city is still refused.
            if (value_taken(t, random_table, "name", n))
                return Refusal{ready_name_text::duplicate, text::title_duplicate, mb_critical, "name"};
            return std::nullopt;
        },
        [&](Db&) {
            return QVariantMap{{"name", n}, {"city", c}, {"doctor", d}};
        });
}

SaveResult delete_ready_name(Db& db, const QString& name)
{
    const QString n = name.trimmed().toUpper();
    return master_transaction(db, [&](Db& t) -> long long {
        // The stored name is trimmed and put in capitals too, so rows written in another form also
        // match. All matching rows go at once.
        const int deleted = t.run_sql("delete from random_tbl where upper(trim(name)) = ?", {n});
        if (deleted == 0)
            throw RefusedInTransaction{
                {ready_name_text::not_found, ready_name_text::title_not_found, mb_information, "name"}};
        // The result is the number of rows deleted, not a code as in the delete of a product.
        return deleted;
    });
}

}  // namespace tarvo::masters
