// The manufacturer master (`manufactures`): the add and modify forms' boxes
// as declarations, their lists, checks and statements, and the rack given
// to all products of one manufacturer.
#pragma once

#include "core/master_pattern.h"

#include <QMap>

namespace tarvo::masters {

extern const MasterTable manufactures_table;

// The boxes of the control array `Text1` (indexes 1, 2, 4 to 8, 11 to 13)
// with their columns, limits and help texts; `max_len` is the add form's,
// `modify_max_len` the modify form's where it differs (e-mail).
struct ManufacturerBox {
    int index = 0;
    FieldDecl field;
    int modify_max_len = 0;
};
const std::vector<ManufacturerBox>& manufacturer_boxes();

// What the two forms hold at SAVE: `boxes` maps a `Text1` column to its text.
struct ManufacturerInput {
    QString name;
    QString state;
    std::optional<long long> city;
    QMap<QString, QString> boxes;
};

struct ManufacturerRow {
    long long man_code = 0;
    QString man_name;
    QString man_state;
    long long man_city = 0;
    QMap<QString, QString> boxes;
};

struct ManufacturerLine {
    QString name;  // in capitals
    QString shortname;
};

namespace manufacturer_text {
inline const QString duplicate_name = "THIS MANUFACTURER NAME ALREADY EXISTS.";
inline const QString duplicate_short = "THIS SHORT NAME ALREADY EXISTS";
inline const QString referenced =
    "REFERENCE OF THIS MANUFACTURER EXISTS IN PRODUCTS AND HENCE CANNOT BE DELETED.";
inline const QString delete_question = "DELETE THIS MANUFACTURER ?";
inline const QString none_created = "NO MANUFACTURERS CREATED.";
inline const QString title_not_found = "TARVO : DATA NOT FOUND";
inline const QString nothing_to_modify = "NOTHING TO MODIFY.";
inline const QString not_traced =
    "REQUIRED DATA COULD NOT BE TRACED. RETRY. IF PROBLEM PERSISTS CONTACT KALMIR ON " + text::support_telephone;
inline const QString title_not_traced = "TARVO : DATA NOT TRACED.";
inline const QString select_rack = "SELECT RACK ID";
inline const QString select_manufacturer = "SELECT MANUFACTURER";
inline const QString updated = "UPDATED";
inline const QString error = "ERROR";
inline const QString title = "TARVO";
}  // namespace manufacturer_text

// ---- Lists ----

std::vector<ListEntry> city_entries(Db& db);
// The states already used, for the editable state list.
QStringList state_entries(Db& db);
// Manufacturers by name, for the modify form's selection list.
std::vector<ListEntry> manufacturer_selection(Db& db);
std::vector<ListEntry> rack_selection(Db& db);
// Manufacturers whose names begin with the typed text (from the first
// character); nullopt when the trimmed text is empty.
std::optional<std::vector<ManufacturerLine>> similar_manufacturers(Db& db, const QString& typed);

// ---- Add, change, delete ----

std::optional<ManufacturerRow> load_manufacturer(Db& db, long long man_code);
// Refusal fields: "name", "shortname", and on the modify form "manufacturer".
SaveResult add_manufacturer(Db& db, const ManufacturerInput& in);
SaveResult modify_manufacturer(Db& db, std::optional<long long> man_code, const ManufacturerInput& in);
std::optional<Refusal> manufacturer_delete_refusal(Db& db, long long man_code);
SaveResult delete_manufacturer(Db& db, long long man_code);
// Gives every product of the manufacturer, regular or discontinued, the
// rack. Refusal fields: "rack", "manufacturer".
SaveResult set_rack_for_manufacturer(Db& db, std::optional<long long> rack,
                                     std::optional<long long> man_code);

}  // namespace tarvo::masters
