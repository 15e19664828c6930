/*
 * Builds the declaration by which the product groups in the table `generic` are added, modified
 * and deleted. No statement is run here: the result is data, with boxes, messages, table columns
 * and the reference that stands against a delete. The boxes of both forms come from one builder,
 * so their columns and limits cannot drift apart, while wording and the treatment of empty boxes
 * follow the form. The finished declaration is built once and shared by reference.
 */
#include "product_groups.h"

#include "core/msgbox.h"

namespace tarvo::masters {

namespace {

const QString group_title = "TARVO : KALMIR";

// Gives the boxes in the order name, dosage, notes, which is not the order of their control names
// (Text1, Text3, Text2). `modify` changes texts and the handling of empty boxes, not columns or
// lengths.
std::vector<SimpleBox> group_boxes(bool modify)
{
    const WhenEmpty when_empty = modify ? WhenEmpty::dash : WhenEmpty::unset;
    SimpleBox name;
    name.field = {"Text1", "gname", 50, "Type generic name. Max len - 50"};
    name.label = modify ? QString() : QString("Name");
    name.capitals = true;
    name.missing = Refusal{"INVALID GENERIC", group_title, mb_critical, {}};
    // Only the add form sets this; on the modify form an empty name is left to the `missing`
    // refusal above.
    name.must_not_leave_empty = !modify;
    name.refused_help = text::invalid_data;
    name.when_empty = when_empty;

    SimpleBox dosage;
    // The box takes 15 characters on both forms, although the add form's
    // help text says 10.
    dosage.field = {"Text3", "dosage", 15,
                    modify ? "Type dosage of the above generic. Max len - 15"
                           : "Type dosage of the above generic. Max len - 10"};
    dosage.label = "Dosage";
    // Dosage carries a refusal of its own for a missing value; the notes below have none.
    dosage.missing = Refusal{"INVALID DOSAGE", group_title, mb_critical, {}};
    dosage.when_empty = when_empty;

    SimpleBox notes;
    notes.field = {"Text2", "notes", 255,
                   modify ? "Type in anything to be noted.  Max Len - 255"
                          : "Type in anything to be noted.  Max len - 255"};
    notes.label = "Notes";
    notes.when_empty = when_empty;
    return {name, dosage, notes};
}

SimpleMaster make_product_groups()
{
    SimpleMaster m;
    // The extra columns are those of the second and third box; a box added in group_boxes for
    // another column needs its column here as well.
    m.table = {"generic", "gcode", "gname", KeyKind::server_serial, {"dosage", "notes"}};

    SimpleAddDecl& a = m.add;
    a.form = "generic_add";
    a.caption = "Product Group - Add New";
    a.boxes = group_boxes(false);
    a.save_help = "Press 'ENTER' / 'SPACE BAR' to save";
    a.grid_caption = "Similar Group Names ";
    a.grid_widths = {6100};
    a.help_caption = "One Line help.";
    a.duplicate = {"THIS GENRIC NAME ALREADY EXIST.", text::title_duplicate, mb_critical, {}};

    SimpleModifyDecl& d = m.modify;
    d.form = "generic_mod";
    d.caption = "Product Group - Modify";
    d.select_label = "Select  ( &5 )";
    d.select_help = "Select genric name to be modified. Use F4 to Open / Close list.";
    d.select_refused_help = " INVALID SELECTION";
    d.boxes = group_boxes(true);
    d.save_help = "Press 'ENTER' / 'SPACE BAR' to save";
    d.delete_help = "Press 'ENTER' / 'SPACE BAR' to delete";
    d.refill_after_save = true;
    d.no_choice = Refusal{"SELECT GENERIC NAME ", group_title, mb_critical, {}};
    d.duplicate = {"THIS PRODUCT GROUP NAME ALREADY EXISTS.", text::title_duplicate, mb_critical, {}};
    d.nothing_to_modify = {"NOTHING TO MODIFY.", text::title_not_traced, mb_information, {}};
    d.not_traced = {
        "DETAILS OF THIS PRODUCT GROUP CANNOT BE TRACED.", text::title_not_traced, mb_information, {}};
    // The second button of a Yes/No box is No, so Enter pressed without a choice does not confirm
    // the delete.
    d.delete_question = {"THIS GENERIC NAME WILL BE PERMANENTLY DELETED. PROCEED  ?",
                         "TARVO : CONFIRMATION REQUIRED.", mb_yes_no + mb_question + mb_default2};
    d.gone_at_delete =
        Refusal{"UNABLE TO TRACE DETAILS OF THIS GENERIC ", text::title_not_traced, mb_critical, {}};

    // A product holding this group's `gcode` in `med_group` is what the refusal speaks of. Its
    // field is left empty, so it names no box.
    m.references = {
        {{"medicines", "med_group"},
         {"REFERENCE TO THIS PRODUCT GROUP EXISTS IN MEDICINES. HENCE CANNOT BE DELETED.",
          text::title_regret,
          mb_information,
          {}}},
    };
    return m;
}

}  // namespace

// The static is made on the first call and lives to the end of the program, so callers may keep
// the reference. Making it on demand also puts off the copying of the text constants until they
// are needed.
const SimpleMaster& product_group_master()
{
    static const SimpleMaster m = make_product_groups();
    return m;
}

}  // namespace tarvo::masters
