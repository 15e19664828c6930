/*
 * Keeps the manufacturers and offers the lists their screens need. The table of boxes ties the
 * typed texts to columns: loading, adding and modifying all loop over it, so a box added there is
 * handled by all three, while name, city and state are dealt with one by one. Saves first refuse a
 * missing name or short name, then look for duplicates as part of the save. Deletion is refused
 * while a medicine refers to the manufacturer, and the rack assignment writes to the medicines,
 * not to the manufacturer.
 */
#include "manufacturers.h"

#include "core/msgbox.h"
#include "products.h"

namespace tarvo::masters {

// `man_city` and `man_state` are columns without a box in `manufacturer_boxes`, so each function
// that loads or saves a row names them itself.
const MasterTable manufactures_table{
    "manufactures",
    "man_code",
    "man_name",
    KeyKind::highest_plus_one,
    {"man_addr1", "man_addr2", "man_city", "man_state", "man_pin", "man_phone", "man_contact", "man_lis1",
     "man_lis2", "shortname", "e_mail", "fax"},
};

// The column name in each entry is also the key of the `boxes` maps in the input and in the loaded
// row, so the two must stay spelled alike. The list is built once, on the first call, and handed
// out by reference.
const std::vector<ManufacturerBox>& manufacturer_boxes()
{
    static const std::vector<ManufacturerBox> boxes{
        {1, {"Text1(1)", "man_addr1", 50, "Type first line of address of manufacturer. Max len - 50."}, 50},
        {2, {"Text1(2)", "man_addr2", 50, "Type second line of address of manufacturer. Max len - 50."}, 50},
        {4, {"Text1(4)", "man_pin", 15, "Type PIN code. Max len - 15."}, 15},
        {5, {"Text1(5)", "man_phone", 50, "Type phone no.s of the manufacturer. Max len - 50."}, 50},
        {6,
         {"Text1(6)", "man_contact", 50, "Type name of contact person(s) of manufacturer. Max len - 50."},
         50},
        {7, {"Text1(7)", "man_lis1", 50, "Type drug license no 1 of manufacturer. Max len - 50."}, 50},
        {8, {"Text1(8)", "man_lis2", 50, "Type drug license no 2 of manufacturer. Max len - 50."}, 50},
        {11,
         {"Text1(11)", "shortname", 4,
          "Type short name for the manufacturer to be printed in Bills. Max len - 4."},
         4},
        {12, {"Text1(12)", "e_mail", 30, "Type e - mail address of the manufacturer. Max len - 30"}, 50},
        {13, {"Text1(13)", "fax", 25, "Type fax no. of the manufacturer. Max len - 25."}, 25},
    };
    return boxes;
}

namespace {

Refusal invalid_manufacturer_data(const QString& field)
{
    return Refusal{text::invalid_data, text::title_invalid_data, mb_information, field};
}

Refusal duplicate(const QString& message, const QString& field)
{
    return Refusal{message, text::title_duplicate, mb_information, field};
}

// The name and short name are unique without regard to case and blanks.
std::optional<Refusal> duplicate_manufacturer(Db& d, const ManufacturerInput& in, std::optional<long long> except)
{
    // `except` is empty on an add and the row's own code on a modify, so saving a manufacturer
    // without changing its name does not clash with itself. The name is tested first and is the
    // one reported when both are taken.
    if (value_taken(d, manufactures_table, "man_name", in.name.trimmed().toUpper(), except))
        return duplicate(manufacturer_text::duplicate_name, "name");
    if (value_taken(d, manufactures_table, "shortname", in.boxes.value("shortname").trimmed().toUpper(),
                    except))
        return duplicate(manufacturer_text::duplicate_short, "shortname");
    return std::nullopt;
}

// Needs no database, so both saves call it before starting one. Text of blanks only counts as
// missing, and so does a short name absent from the map, since `value` then gives an empty string.
std::optional<Refusal> required_fields(const ManufacturerInput& in)
{
    if (in.name.trimmed().isEmpty())
        return invalid_manufacturer_data("name");
    if (in.boxes.value("shortname").trimmed().isEmpty())
        return invalid_manufacturer_data("shortname");
    return std::nullopt;
}

}  // namespace

// ---- Lists ----

std::vector<ListEntry> city_entries(Db& db)
{
    std::vector<ListEntry> out;
    for (Recordset rs = db.open_query("select name, code from city order by name"); !rs.eof(); rs.move_next())
        out.push_back({rs.text("name"), rs.integer("code")});
    return out;
}

QStringList state_entries(Db& db)
{
    QStringList out;
    // "-" is what `modify_manufacturer` stores for an empty state, so it is kept out of the
    // choices. Null states drop out as well, because the comparison is not true for them.
    Recordset rs = db.open_query(
        "select distinct man_state from manufactures where man_state <> '-' order by man_state");
    for (; !rs.eof(); rs.move_next()) out << rs.text("man_state");
    return out;
}

std::vector<ListEntry> manufacturer_selection(Db& db)
{
    return manufacturer_entries(db);
}

std::vector<ListEntry> rack_selection(Db& db)
{
    return rack_entries(db);
}

// Blank text gives nullopt, meaning no search was made; an empty vector means the search found
// nothing. Callers can tell the two apart.
std::optional<std::vector<ManufacturerLine>> similar_manufacturers(Db& db, const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    std::vector<ManufacturerLine> out;
    // The column is put in upper case for the comparison, so lower-case letters in stored names do
    // not prevent a match. The limit cuts the list after sorting, which keeps the alphabetically
    // first names.
    Recordset rs = db.open_query(
        "select man_name, shortname from manufactures where upper(man_name) like ? order by man_name limit ?",
        {like_pattern(typed, Match::prefix), similar_names_limit});
    for (; !rs.eof(); rs.move_next())
        out.push_back({rs.text("man_name").toUpper(), rs.text("shortname").trimmed()});
    return out;
}

// ---- Add, change, delete ----

std::optional<ManufacturerRow> load_manufacturer(Db& db, long long man_code)
{
    // Selects `*` because the columns read below come from the box table and not from a list in
    // the query.
    Recordset rs = db.open_query("select * from manufactures where man_code = ?", {man_code});
    if (rs.eof())
        return std::nullopt;
    ManufacturerRow r;
    r.man_code = rs.integer("man_code");
    r.man_name = rs.text("man_name");
    r.man_state = rs.text("man_state");
    r.man_city = rs.integer("man_city");
    for (const ManufacturerBox& b : manufacturer_boxes())
        r.boxes.insert(b.field.column, rs.text(b.field.column));
    return r;
}

SaveResult add_manufacturer(Db& db, const ManufacturerInput& in)
{
    if (auto r = required_fields(in))
        return SaveResult::refuse(*r);
    auto values = [&](Db&) {
        // A manufacturer without a chosen city is stored with city 0.
        QVariantMap v{{"man_name", in.name.trimmed()}, {"man_city", in.city.value_or(0)}};
        // Empty boxes are left to the table's defaults.
        for (const ManufacturerBox& b : manufacturer_boxes()) {
            // A box holding only blanks trims to nothing and its column is left out of the insert;
            // " 12 " is stored as "12".
            const QString t = in.boxes.value(b.field.column).trimmed();
            if (!t.isEmpty())
                v.insert(b.field.column, t);
        }
        if (!in.state.trimmed().isEmpty())
            v.insert("man_state", in.state.trimmed());
        return v;
    };
    return add_master_row(
        db, manufactures_table, [&](Db& d) { return duplicate_manufacturer(d, in, std::nullopt); }, values);
}

SaveResult modify_manufacturer(Db& db, std::optional<long long> man_code, const ManufacturerInput& in)
{
    if (!man_code)
        return SaveResult::refuse(invalid_manufacturer_data("manufacturer"));
    if (auto r = required_fields(in))
        return SaveResult::refuse(*r);
    // An update has no defaults to fall back on: leaving an emptied box out would keep its old
    // text. So "  " is written as "-", and " 12 " as "12".
    auto or_dash = [](const QString& t) { return t.trimmed().isEmpty() ? QString("-") : t.trimmed(); };
    QVariantMap v{
        {"man_name", in.name.trimmed()},
        {"man_city", in.city.value_or(0)},
        {"man_state", or_dash(in.state)},
    };
    // Every box is written, including one missing from the input, which becomes "-". Callers must
    // therefore pass all the boxes, not only the changed ones.
    for (const ManufacturerBox& b : manufacturer_boxes())
        v.insert(b.field.column, or_dash(in.boxes.value(b.field.column)));
    return update_master_row(
        db, manufactures_table, *man_code, [&](Db& d) { return duplicate_manufacturer(d, in, man_code); }, v);
}

namespace {
// Shared by the refusal and the deletion, so another table that refers to manufacturers needs
// adding only here to block both.
const std::vector<Reference> manufacturer_references{{"medicines", "man"}};

Refusal manufacturer_in_use()
{
    return Refusal{manufacturer_text::referenced, text::title_regret, mb_information, "manufacturer"};
}
}  // namespace

// A check ahead of the deletion, outside its transaction; a medicine may be added in between, so
// `delete_manufacturer` asks again.
std::optional<Refusal> manufacturer_delete_refusal(Db& db, long long man_code)
{
    if (first_reference(db, manufacturer_references, man_code))
        return manufacturer_in_use();
    return std::nullopt;
}

SaveResult delete_manufacturer(Db& db, long long man_code)
{
    return master_transaction(db, [&](Db& d) -> long long {
        row_exists(d, manufactures_table, man_code, true);
        // Thrown rather than returned, because the lambda can only return a code; the throw leaves
        // it before the row is deleted.
        if (first_reference(d, manufacturer_references, man_code))
            throw RefusedInTransaction{manufacturer_in_use()};
        delete_row(d, manufactures_table, man_code);
        return man_code;
    });
}

// The rack is tested first, so it is the one asked for when both choices are missing.
SaveResult set_rack_for_manufacturer(Db& db, std::optional<long long> rack, std::optional<long long> man_code)
{
    if (!rack)
        return SaveResult::refuse(
            Refusal{manufacturer_text::select_rack, manufacturer_text::title, mb_information, "rack"});
    if (!man_code)
        return SaveResult::refuse(Refusal{manufacturer_text::select_manufacturer, manufacturer_text::title,
                                          mb_information, "manufacturer"});
    return master_transaction(db, [&](Db& d) -> long long {
        // Moves all medicines of the manufacturer at once and overwrites a rack set earlier for a
        // single medicine. The number of rows changed is not looked at.
        d.run_sql("update medicines set rack_id = ? where man = ?", {*rack, *man_code});
        return *man_code;
    });
}

}  // namespace tarvo::masters
