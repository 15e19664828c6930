/*
 * Declares the product category master as data: its table, its add and modify forms, and the
 * reference that forbids a deletion. Two small helpers build the boxes both forms share, and
 * make_categories puts the parts together. The result is built once and handed out as a read-only
 * object, so nothing here changes after the first call.
 */
#include "categories.h"

#include "core/msgbox.h"

namespace tarvo::masters {

namespace {

// Both forms take their name box from here, so the limit of 50, the capitals, the apostrophe rule
// and the refusal of a missing name cannot drift apart. Only the help text differs.
SimpleBox category_name_box(const QString& help)
{
    SimpleBox b;
    b.field = {"Text1", "prod_cat_name", 50, help};
    b.label = "Name *";
    b.capitals = true;
    b.missing = Refusal{text::invalid_data, text::title_invalid_data, mb_information, {}};
    b.apostrophe_rule = true;
    return b;
}

// The caller chooses what an empty box means, because the forms differ: the add form passes
// WhenEmpty::unset, the modify form WhenEmpty::dash.
SimpleBox notes_box(const QString& help, WhenEmpty when_empty)
{
    SimpleBox b;
    b.field = {"Text2", "prod_cat_tag", 250, help};
    b.label = "Notes";
    b.when_empty = when_empty;
    return b;
}

SimpleMaster make_categories()
{
    SimpleMaster m;
    // The key kind is highest_plus_one here, whereas cities and doctors use server_serial. The
    // last list names the column that the notes box fills.
    m.table = {"prod_cat", "prod_cat_code", "prod_cat_name", KeyKind::highest_plus_one, {"prod_cat_tag"}};

    SimpleAddDecl& a = m.add;
    a.form = "cat_add";
    a.caption = "Product Category - Add New";
    a.boxes = {
        category_name_box("Type product category name. Max len - 50"),
        notes_box("Type anything to be noted about this product category. Max len - 250", WhenEmpty::unset)};
    a.save_help = "Press 'ENTER' / 'SPACE BAR' to save";
    a.grid_caption = "Similar Category Names";
    a.grid_widths = {5145};
    a.help_control = "Label2";
    a.help_caption = "One Line Help";
    a.duplicate = {"THIS PRODUCT CATEGORY ALREADY EXIST.", text::title_duplicate, mb_critical, {}};

    // Binds the same two columns as the add form, in the same order, with its own messages and
    // help texts.
    SimpleModifyDecl& d = m.modify;
    d.form = "cat_mod";
    d.caption = "Product Category - Modify";
    d.select_label = "Select  ( &5 ) *";
    d.select_help = "Select name of product category to be modified. Use F4 to Open / Close list.";
    d.select_filter = KeyFilter::backslash;
    d.select_refused_help = text::invalid_selection;
    d.select_help_points = 9;
    d.boxes = {
        category_name_box("Type name of product category. Max len - 50"),
        // The box takes 250 characters, whatever its help text says.
        notes_box("Type anything to be noted about the product category. Max len - 255", WhenEmpty::dash)};
    d.save_help = "Press 'ENTER' / 'SPACE BAR' to save";
    d.delete_help = "Press Enter / Space Bar to DELETE teb selected Medicine.";
    d.help_caption = "One Line Help";
    d.move_to_origin = false;
    d.fill_on_activate = true;
    d.refill_after_delete = true;
    d.no_choice = Refusal{text::invalid_selection, text::title_invalid_data, mb_information, {}};
    d.duplicate = {"THIS PRODUCT CATEGORY ALREADY EXISTS.", text::title_duplicate, mb_critical, {}};
    d.nothing_to_modify = {"NOTHING TO MODIFY.", text::title_not_traced, mb_information, {}};
    d.not_traced = {
        "DETAILS OF THIS CATEGORY COULD NOT BE FOUND", text::title_not_traced, mb_information, {}};
    // mb_default2 makes the second button, No, the default, so pressing Enter by habit does not
    // confirm the deletion.
    d.delete_question = {"THIS PRODUCT CATEGORY WILL BE PERMANENTLY DELETED. PROCEED  ?",
                         "TARVO : CONFIRMATION REQUIRED.", mb_yes_no + mb_question + mb_default2};

    // Each entry pairs a table and column with the refusal shown when a row there names the
    // category. Another table that stores category codes needs its own entry.
    m.references = {
        {{"medicines", "category"},
         {"REFERENCE TO THIS PRODUCT CATEGORY EXISTS IN PRODUCT MASTER INFORMATION. HENCE CANNOT BE DELETED.",
          text::title_regret,
          mb_information,
          {}}},
    };
    return m;
}

}  // namespace

// The declaration is built at the first call. Later calls return the same object, so callers may
// keep the reference.
const SimpleMaster& category_master()
{
    static const SimpleMaster m = make_categories();
    return m;
}

}  // namespace tarvo::masters
