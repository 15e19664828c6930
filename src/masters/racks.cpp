/*
 * Builds the declaration by which racks in the table `rak` are added, modified and deleted. It
 * holds data only: boxes, texts, key rule and the two references that stand against a delete. One
 * function makes the boxes for both forms, and make_racks joins them with the table and the
 * messages. rack_master builds the whole once and returns the same object on later calls.
 */
#include "racks.h"

#include "core/msgbox.h"

namespace tarvo::masters {

namespace {

// Both forms share columns, limits and the rules for the name. `modify` changes help texts, the
// point size of the notes' help and what an empty notes box means.
std::vector<SimpleBox> rack_boxes(bool modify)
{
    SimpleBox name;
    name.field = {"Text1", "name", 50,
                  modify ? "Type name of rack ID. Max len - 50" : "Type rack ID. Max len - 50"};
    name.label = "Name *";
    name.capitals = true;
    // An empty name is told in the help label, not in a box.
    Refusal empty{text::invalid_data, {}, 0, {}};
    // This flag sends the text to the label, which is why the refusal has no title and a box style
    // of 0.
    empty.in_help_label = true;
    name.missing = empty;
    name.must_not_leave_empty = true;
    name.refused_help = text::invalid_data;

    SimpleBox notes;
    // The box takes 50 characters on both forms, although both help texts
    // say 255; emptied on the modify form it keeps the notes stored.
    notes.field = {"Text2", "tag", 50,
                   modify ? "Type anything to be noted about the rack. Max len - 255"
                          : "Type in anything to be noted.  Max len - 255"};
    notes.label = "Notes";
    // Because of `keep`, emptying the box on the modify form does not clear notes already stored;
    // on the add form an empty box leaves the column unset.
    notes.when_empty = modify ? WhenEmpty::keep : WhenEmpty::unset;
    notes.help_points = modify ? 9 : 0;
    return {name, notes};
}

SimpleMaster make_racks()
{
    SimpleMaster m;
    // The next code follows the highest one: with codes 0, 1 and 4 the new rack gets 5, and the
    // gap at 2 and 3 is not filled. Only `tag` is listed beside key and name, matching the notes
    // box.
    m.table = {"rak", "code", "name", KeyKind::highest_plus_one, {"tag"}};

    SimpleAddDecl& a = m.add;
    a.form = "rak";
    a.caption = "Rack ID - Add New";
    a.filter = KeyFilter::full;
    a.boxes = rack_boxes(false);
    a.save_help = "Press 'Enter' / 'Space Bar' to save";
    a.grid_caption = "Similar Rack ID Names";
    a.grid_widths = {3900};
    a.help_caption = "One Line help.";
    a.duplicate = {"THIS RACK ID ALREADY EXIST.", text::title_duplicate, mb_critical, {}};

    SimpleModifyDecl& d = m.modify;
    d.form = "rak_mod";
    d.caption = "Rack ID - Modify";
    d.filter = KeyFilter::full;
    d.select_label = "Select  ( &5 ) *";
    d.select_help = "Select rack ID to be modified. Use F4 to Open / Close list.";
    d.select_refused_help = text::invalid_data;
    d.select_help_points = 9;
    d.boxes = rack_boxes(true);
    d.save_help = " Press Enter / Space bar to save.";
    d.delete_help = " Press Enter / Space bar to delete";
    d.fill_on_activate = true;
    d.refill_after_save = true;
    d.duplicate = {"THIS RAK ID ALREADY EXISTS.", text::title_duplicate, mb_critical, {}};
    d.nothing_to_modify = {"NOTHING TO MODIFY.", text::title_not_traced, mb_information, {}};
    d.not_traced = {"DETAILS OF THIS RACK CANNOT BE TRACED.", text::title_not_traced, mb_information, {}};
    // No is the default button, so a hurried Enter leaves the rack in place.
    d.delete_question = {"THIS RACK ID WILL BE PERMANENTLY DELETED. PROCEED  ?",
                         "TARVO : CONFIRMATION REQUIRED.", mb_yes_no + mb_question + mb_default2};
    d.gone_at_delete =
        Refusal{"UNABLE TO TRACE DETAILS OF THIS RACK ID", text::title_not_traced, mb_critical, {}};

    // A rack that only old stock rows name cannot be deleted either.
    const Refusal referenced{
        "REFERENCE TO THIS RACK ID EXISTS. HENCE CANNOT BE DELETED.", text::title_regret, mb_information, {}};
    // The two tables spell the column differently, `rack_id` and `rak_id`. Both entries copy one
    // refusal, so the message is the same whichever table holds the reference.
    m.references = {{{"medicines", "rack_id"}, referenced}, {{"inventory", "rak_id"}, referenced}};
    return m;
}

}  // namespace

// The object is made on first use and never changed afterwards; the reference stays valid until
// the program ends.
const SimpleMaster& rack_master()
{
    static const SimpleMaster m = make_racks();
    return m;
}

}  // namespace tarvo::masters
