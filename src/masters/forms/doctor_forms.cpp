/*
 * Sets up the add and modify screens for doctors on the shared simple forms, both described by
 * doctor_master(). The members are pointers fetched by name once the base constructor has run, so
 * the names here must match those in that description.
 */
#include "doctor_forms.h"

#include "masters/doctors.h"

namespace tarvo::masters {

Doctors::Doctors(SharedState& state, QWidget* parent)
    : SimpleAddForm(state, doctor_master(), parent),
      txt_name(field_box("txt_name")),
      txt_adrs(field_box("txt_adrs")),
      txt_phone(field_box("txt_phone")),
      txt_spec(field_box("txt_spec")),
      cmd_save(save_button()),
      g1(similar_grid()),
      Labhlp(help())
{
}

Doctors_mod::Doctors_mod(SharedState& state, QWidget* parent)
    : SimpleModifyForm(state, doctor_master(), parent),
      Combo_name(selection()),
      txt_name(field_box("txt_name")),
      txt_adrs(field_box("txt_adrs")),
      txt_phone(field_box("txt_phone")),
      txt_spec(field_box("txt_spec")),
      cmd_save(save_button()),
      cmd_delete(delete_button()),
      Labhlp(help())
{
}

}  // namespace tarvo::masters
