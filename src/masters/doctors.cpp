/*
 * Declares the doctor master and supplies the doctor lists that other forms and the print screen
 * use. The add and modify forms share one set of boxes, differing only in what an empty box means.
 * The declaration and the print choices are static and built at first use, whereas the two name
 * lists are read from the database at each call and so show its current state.
 */
#include "doctors.h"

#include "core/msgbox.h"

namespace tarvo::masters {

namespace {

const QString title_kalmir = "TARVO : KALMIR";

// All the doctor boxes share the limit of 50. Capitals are not set, which keeps names in the
// letters typed.
SimpleBox doctor_box(const QString& control, const QString& column, const QString& label, const QString& help,
              WhenEmpty when_empty)
{
    SimpleBox b;
    b.field = {control, column, 50, help};
    b.label = label;
    b.when_empty = when_empty;
    return b;
}

// Name and speciality carry a refusal and so must be filled; address and phone may stay empty. A
// change here reaches both forms.
std::vector<SimpleBox> doctor_boxes(WhenEmpty when_empty)
{
    const Refusal invalid{text::invalid_data, title_kalmir, mb_critical, {}};
    SimpleBox name = doctor_box("txt_name", "name", "Name *", "Enter doctor's name. Max Len - 50", when_empty);
    name.missing = invalid;
    SimpleBox speciality =
        doctor_box("txt_spec", "speciality", "Speciality *", "Enter doctor's speciality. Max Len - 50", when_empty);
    speciality.missing = invalid;
    return {name, doctor_box("txt_adrs", "address", "Address", "Enter doctor's address. Max Len - 50", when_empty),
            doctor_box("txt_phone", "phone", "Phone", "Enter doctor's phone number name. Max Len - 50", when_empty),
            speciality};
}

SimpleMaster make_doctors()
{
    SimpleMaster m;
    m.table = {"doctors", "code", "name", KeyKind::server_serial, {"address", "phone", "speciality"}};
    // Adds the speciality beside each similar name. The add form's grid therefore has two headings
    // and two widths, which must be kept in step with this.
    m.similar_extra = "speciality";
    m.similar_in_capitals = false;

    const Refusal duplicate{"SIMILAR DOCTORS NAME ALREADY EXIST.", text::title_duplicate, mb_critical, {}};
    SimpleAddDecl& a = m.add;
    a.form = "Doctors";
    a.caption = "Doctor - Add New";
    a.boxes = doctor_boxes(WhenEmpty::unset);
    // This master gives its own control names for saving, selecting and deleting, where categories
    // and cities leave the defaults.
    a.save_control = "cmd_save";
    a.save_help = " Press 'Enter' / 'Space Bar' to save.";
    a.grid_caption = "Similar Doctor Names";
    a.grid_headings = {"NAME", "SPECIALITY"};
    a.grid_widths = {2500, 2000};
    a.help_caption = "One Line help.";
    a.duplicate = duplicate;

    SimpleModifyDecl& d = m.modify;
    d.form = "Doctors_mod";
    d.caption = "Doctor -  Modify";
    d.select_control = "Combo_name";
    d.select_label = "Select (&5) *";
    d.select_help = "Select doctor's name";
    d.select_filter = KeyFilter::none;
    d.select_refused_help = " INVALID SELECTION";
    d.boxes = doctor_boxes(WhenEmpty::dash);
    d.save_control = "cmd_save";
    d.save_help = "Press 'Enter' / 'Space Bar' to save";
    d.delete_control = "cmd_delete";
    d.help_caption = "One Line help.";
    d.no_choice = Refusal{"INVALID SELELCTION", title_kalmir, mb_critical, {}};
    d.duplicate = duplicate;
    d.nothing_to_modify = {doctor_text::none_found, text::title_duplicate, mb_critical, {}};
    d.not_traced = {"DETAILS OF THIS DOCTORS NAME CANNOT BE TRACED", text::title_duplicate, mb_critical, {}};
    d.delete_question = {"THIS DOCTOR'S NAME WILL BE PERMANENTLY DELETED. PROCEED ?",
                         " TARVO : CONFIRMATION ", mb_yes_no + mb_question};
    // No reference test: a bill keeps the code of a deleted doctor, and
    // whatever reads a bill's doctor copes with a code that names no row.
    return m;
}

}  // namespace

const SimpleMaster& doctor_master()
{
    static const SimpleMaster m = make_doctors();
    return m;
}

// The query has no condition, so the "-" row is listed with the others. An empty table gives an
// empty list.
QStringList doctor_names(Db& db)
{
    QStringList out;
    for (Recordset rs = db.open_query("select name from doctors order by name"); !rs.eof(); rs.move_next())
        out << rs.text("name");
    return out;
}

// Ordering by code after the name keeps entries with equal names in a fixed order. Like
// doctor_names, it does not leave out the "-" row.
std::vector<ListEntry> doctor_entries(Db& db)
{
    std::vector<ListEntry> out;
    for (Recordset rs = db.open_query("select name, code from doctors order by name, code"); !rs.eof();
         rs.move_next())
        out.push_back({rs.text("name"), rs.integer("code")});
    return out;
}

// Each entry joins an option's control and label to its template and heading. The heading carries
// its own single quotes as part of the text.
const std::vector<ListChoice>& doctor_lists()
{
    static const std::vector<ListChoice> lists{
        {"Opt_alph", "Alphabetical", "doctors_alph", "'Alphabetical List Of Doctors'", false},
        {"Opt_spec", "Speciality", "doctors_spec", "'Alphabetical List Of Doctors Grouped By City.'", true},
    };
    return lists;
}

}  // namespace tarvo::masters
