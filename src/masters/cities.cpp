/*
 * Declares the city master as data: table, add form, modify form and the references that forbid a
 * deletion. Boxes start from one helper, and the name box then gets its stricter rules before it
 * is copied into a form's list. The two forms are declared separately because their limits, help
 * texts and treatment of empty boxes differ. The finished declaration is built once and shared
 * read-only.
 */
#include "cities.h"

#include "core/msgbox.h"

namespace tarvo::masters {

namespace {

// Shared by the name boxes of both forms, so a missing name is refused in the same words on each.
const Refusal invalid_city_name{"INVALID CITY NAME", text::title_invalid_data, mb_information, {}};

// Sets only what every city box has. Capitals and the refusal of a missing text are left to the
// caller, as only the name box needs them.
SimpleBox city_box(const QString& control, const QString& column, const QString& label, int max_len,
              const QString& help, WhenEmpty when_empty)
{
    SimpleBox b;
    b.field = {control, column, max_len, help};
    b.label = label;
    b.when_empty = when_empty;
    return b;
}

SimpleMaster make_cities()
{
    SimpleMaster m;
    m.table = {"city", "code", "name", KeyKind::server_serial, {"std", "tag"}};

    SimpleAddDecl& a = m.add;
    a.form = "city_add";
    a.caption = "City - Add New";
    // The initializer list below copies this box, so its rules must be set before a.boxes is
    // assigned; a later change to the local variable would not reach the form.
    SimpleBox name = city_box("Text1", "name", "Name *", 50, "Type city name. Max len - 50", WhenEmpty::unset);
    name.capitals = true;
    name.missing = invalid_city_name;
    name.must_not_leave_empty = true;
    name.refused_help = text::invalid_data;
    // The notes box takes 50 characters on both forms, although both help
    // texts say 255; the STD code 10 here and 50 on the modify form.
    a.boxes = {
        name, city_box("Text3", "std", "STD Code", 10, "Type STD code of city. Max len - 10", WhenEmpty::unset),
        city_box("Text2", "tag", "Notes", 50, "Type anything to be noted. Max len - 255", WhenEmpty::unset)};
    a.save_help = "PRESS 'ENTER' / 'SPACE BAR' TO SAVE";
    a.grid_caption = "Similar City Names";
    a.grid_widths = {4250};
    a.help_caption = "One Line help.";
    a.duplicate = {"THIS CITY ALREADY EXIST.", text::title_duplicate, mb_critical, {}};

    SimpleModifyDecl& d = m.modify;
    d.form = "city_mod";
    d.caption = "City - Modify";
    d.select_label = "Select  ( &5 ) *";
    d.select_help = "Select city to be modified. Use F4 to Open / Close list.";
    d.select_refused_help = " INVALID SELECTION";
    // Built apart from the add form's name box: an empty text is treated as WhenEmpty::dash here,
    // and must_not_leave_empty is not set. The refusal of a missing name remains.
    SimpleBox mod_name =
        city_box("Text1", "name", "Name *", 50, "Type name of city. Max Len - 50", WhenEmpty::dash);
    mod_name.capitals = true;
    mod_name.missing = invalid_city_name;
    d.boxes = {
        mod_name,
        city_box("Text3", "std", "STD Code", 50, "Type STD code of the city. Max Len - 10", WhenEmpty::dash),
        city_box("Text2", "tag", "Notes", 50, "Type anything to be noted about the area. Max Len- 255",
            WhenEmpty::dash)};
    d.save_help = " Press 'Enter' / 'Space Bar' to save.";
    d.move_to_origin = false;
    d.refill_after_save = true;
    // SAVE is reached only after a choice; should it be reached without
    // one, it writes nothing and says why.
    d.no_choice = Refusal{text::invalid_selection, text::title_invalid_data, mb_information, {}};
    d.duplicate = {"THIS CITY ALREADY EXISTS.", text::title_duplicate, mb_critical, {}};
    d.nothing_to_modify = {"NOTHING TO MODIFY.", text::title_not_traced, mb_information, {}};
    d.not_traced = {"DETAILS OF THIS CITY CANNOT BE TRACED.", text::title_not_traced, mb_information, {}};
    // The second button, No, is the default because of mb_default2, so Enter alone does not
    // delete.
    d.delete_question = {"THIS CITY WILL BE PERMANENTLY DELETED. PROCEED  ?",
                         "TARVO : CONFIRMATION REQUIRED.", mb_yes_no + mb_question + mb_default2};
    // Cities have a separate message for a row that is gone at deletion, shown with the critical
    // icon; not_traced above uses the information icon.
    d.gone_at_delete =
        Refusal{"UNABLE TO TRACE DETAILS OF THIS CITY", text::title_not_traced, mb_critical, {}};

    // In this order: a city named by a ledger account is refused with the
    // ledger message whoever else names it.
    m.references = {
        {{"ledger_acts", "city"},
         {"REFERENCE TO THIS CITY EXISTS IN LEDGER A/Cs. HENCE CANNOT BE DELETED.",
          text::title_regret,
          mb_information,
          {}}},
        {{"manufactures", "man_city"},
         {"REFERENCE TO THIS CITY EXISTS IN MANUFACTURERS. HENCE CANNOT BE DELETED.",
          text::title_regret,
          mb_information,
          {}}},
        {{"reg_cust", "city"},
         {"REFERENCE TO THIS CITY EXISTS IN REGULAR CUTOMER LIST. HENCE CANNOT BE DELETED.",
          text::title_regret,
          mb_information,
          {}}},
    };
    return m;
}

}  // namespace

// Built at the first call and never changed afterwards, so the reference stays valid for later
// use.
const SimpleMaster& city_master()
{
    static const SimpleMaster m = make_cities();
    return m;
}

}  // namespace tarvo::masters
