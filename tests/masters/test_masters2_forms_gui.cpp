// The screens of categories, cities, doctors, product groups, racks,
// regular customers and ready names, driven from the keyboard.
#include "masters_fixture.h"

#include "main_window/forms/mdiform1.h"
#include "masters/forms/cat_forms.h"
#include "masters/forms/city_forms.h"
#include "masters/forms/cus_nm.h"
#include "masters/forms/doctor_forms.h"
#include "masters/forms/generic_forms.h"
#include "masters/forms/manf_mod.h"
#include "masters/forms/master_menus.h"
#include "masters/forms/rak_forms.h"
#include "masters/forms/reg_cust.h"
#include "masters/reg_customers.h"
#include "support/focus.h"
#include "support/wait.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

using tarvo::test::has_focus;
using tarvo::test::key_to;

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

namespace {

// Selects the entry whose stored data is the key, then emits activated by hand, because
// setCurrentIndex does not raise that signal and the forms load their record on it. A key that is
// not listed makes findData return -1, which clears the choice.
void choose(QComboBox* c, long long key)
{
    c->setCurrentIndex(c->findData(QVariant::fromValue<qlonglong>(key)));
    emit c->activated(c->currentIndex());
}

// Uses the keyboard path instead of click(): the focus moves to the button first, so the box being
// left sees its focus go, as it does for a user.
void press(QPushButton* b)
{
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Return);
}

// A null value comes back as an empty string, so a test using this cannot tell the two apart.
QString text_of(const QString& sql, Db& db, const QVariantList& params = {})
{
    return db.scalar(sql, params).toString();
}

}  // namespace

class Masters2Gui : public MastersTest {
protected:
    void TearDown() override { expect_boxes_done(msg); }

    // The customer RAVI with two products stored: ASPIRIN (2 on the 5th)
    // and BRUFEN (1 on the 6th).
    struct Customer {
        // The tests unpack this by position as code, a, b, so the order of the members matters.
        long long code, a, b;
    };
    // ASPIRIN is passed first and the tests count on finding it in row 0 of the product grid, with
    // BRUFEN in row 1.
    Customer ravi_with_two_products()
    {
        const long long man = add_man("CIPLA", "CIP");
        const long long a = add_product("ASPIRIN", "10", man);
        const long long b = add_product("BRUFEN", "10", man);
        RegCustInput in;
        in.boxes.insert("name", "RAVI");
        const std::vector<CustProduct> products{{"+", a, "ASPIRIN", "2", "5", std::nullopt},
                                                {"+", b, "BRUFEN", "1", "6", std::nullopt}};
        return {add_regular_customer(db(), in, products).key, a, b};
    }
};

// The city and doctor forms drop only the backslash: an apostrophe typed
// there reaches the data file intact, on the add and the modify form.
TEST_F(Masters2Gui, CityAndDoctorNamesKeepTheirApostrophes)
{
    auto* city = new city_add(state);
    show_active(city);
    city->Text1->setFocus();
    QTest::keyClicks(city->Text1, R"(d'souza\ nagar)");
    EXPECT_EQ(city->Text1->text(), "d'souza nagar");
    QTest::keyClick(city->Text1, Qt::Key_Return);
    QTest::keyClicks(city->Text3, "0832");
    press(city->Command1);
    EXPECT_EQ(text_of("select std from city where name = ?", db(), {"D'SOUZA NAGAR"}), "0832");
    // A successful save empties the form and puts the focus back on the name, ready for the next
    // city.
    EXPECT_TRUE(city->Text1->text().isEmpty());
    EXPECT_TRUE(tarvo::test::has_focus(city->Text1));
    city->close();

    auto* doctor = new Doctors(state);
    show_active(doctor);
    doctor->txt_name->setFocus();
    QTest::keyClicks(doctor->txt_name, "Dr. O'Brien");
    QLineEdit* at = doctor->txt_name;
    // Enter walks from the name through address and phone to the speciality. Each step starts from
    // the box reached by the one before, so a wrong jump shows at the step where it happens.
    for (QLineEdit* next : {doctor->txt_adrs, doctor->txt_phone, doctor->txt_spec}) {
        key_to(at, Qt::Key_Return);
        EXPECT_TRUE(has_focus(next));
        at = next;
    }
    QTest::keyClicks(doctor->txt_spec, "Children's");
    press(doctor->cmd_save);
    // Doctors keep their letters as typed, unlike cities, which are stored in capitals.
    EXPECT_EQ(text_of("select speciality from doctors where name = ?", db(), {"Dr. O'Brien"}), "Children's");

    // The same name in other letters is refused.
    doctor->txt_name->setText("DR. O'BRIEN");
    doctor->txt_spec->setText("ENT");
    // The expected box is queued before the key that raises it, since the answer is needed while
    // the form is still handling that key. The speciality differs from the stored one, so the name
    // alone decides that this is a duplicate.
    msg.expect("SIMILAR DOCTORS NAME ALREADY EXIST.");
    press(doctor->cmd_save);
    EXPECT_EQ(msg.shown().back().title, "TARVO : DUPLICATE DATA");
    EXPECT_EQ(msg.shown().back().style, mb_critical);
    doctor->close();

    auto* mod = new Doctors_mod(state);
    show_active(mod);
    // The key is looked up by name because the table already holds the doctor "-", so the new one
    // cannot be assumed to be number 1.
    const long long code =
        db().scalar("select code from doctors where name = ?", {"Dr. O'Brien"}).toLongLong();
    choose(mod->Combo_name, code);
    EXPECT_EQ(mod->txt_spec->text(), "Children's");
    // The address was left empty when the doctor was added, and the form shows a dash for it.
    EXPECT_EQ(mod->txt_adrs->text(), "-");
    mod->txt_name->setFocus();
    mod->txt_name->clear();
    QTest::keyClicks(mod->txt_name, "Dr. D'Cruz");
    mod->txt_adrs->clear();
    press(mod->cmd_save);
    EXPECT_EQ(text_of("select name from doctors where code = ?", db(), {code}), "Dr. D'Cruz");
    // Emptying the address and saving stores the dash again, not an empty string.
    EXPECT_EQ(text_of("select address from doctors where code = ?", db(), {code}), "-");
    EXPECT_TRUE(tarvo::test::has_focus(mod->Combo_name));
    // After the save no doctor is chosen, so another change needs a fresh choice.
    EXPECT_EQ(mod->Combo_name->currentIndex(), -1);
    mod->close();
}

// The category name turns a typed apostrophe into the backquote; the form
// says nothing is left to modify once the last category is deleted.
TEST_F(Masters2Gui, CategoryFormsFromTheKeyboard)
{
    auto* add = new cat_add(state);
    show_active(add);
    add->Text1->setFocus();
    EXPECT_EQ(add->Label2->text(), "Type product category name. Max len - 50");
    QTest::keyClicks(add->Text1, R"(baby's\ care)");
    EXPECT_EQ(add->Text1->text(), "baby`s care");
    QTest::keyClick(add->Text1, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(add->Text2));
    QTest::keyClicks(add->Text2, QString(300, 'n'));
    // The box stops taking characters at 250, so the last 50 of the 300 typed are lost.
    EXPECT_EQ(add->Text2->text().size(), 250);
    press(add->Command1);
    EXPECT_EQ(text_of("select prod_cat_name from prod_cat where prod_cat_code = 1", db()), "BABY`S CARE");
    QTest::keyClicks(add->Text1, "bab");
    // The list of similar names is waited for instead of being read straight after the keys. The
    // small letters "bab" must find the name stored in capitals.
    ASSERT_TRUE(tarvo::test::comes([&] { return add->g1->rowCount() == 1; }, "one similar name listed",
                                   [&] { return add->g1->rowCount(); }));
    EXPECT_EQ(add->g1->item(0, 0)->text(), "BABY`S CARE");
    add->close();

    auto* mod = new cat_mod(state);
    show_active(mod);
    ASSERT_EQ(mod->Combo1->count(), 1);
    mod->Combo1->setFocus();
    EXPECT_EQ(mod->Labhlp->font().pointSize(), 9);
    choose(mod->Combo1, 1);
    EXPECT_EQ(mod->Text1->text(), "BABY`S CARE");
    msg.expect("THIS PRODUCT CATEGORY WILL BE PERMANENTLY DELETED. PROCEED  ?", ans_no);
    press(mod->Command2);
    // The second button, No, is the default, so a careless Enter does not delete. After No the
    // record stays loaded in the form.
    EXPECT_EQ(msg.shown().back().style, mb_yes_no + mb_question + mb_default2);
    EXPECT_EQ(mod->Text1->text(), "BABY`S CARE");
    msg.expect("THIS PRODUCT CATEGORY WILL BE PERMANENTLY DELETED. PROCEED  ?", ans_yes);
    // One press raises both boxes in this order: the question first, then the notice once the
    // refilled list turns out to be empty.
    msg.expect("NOTHING TO MODIFY.");
    press(mod->Command2);
    EXPECT_EQ(db().scalar("select count(*) from prod_cat").toInt(), 0);
    EXPECT_TRUE(mod->Text1->text().isEmpty());
    EXPECT_EQ(mod->Combo1->count(), 0);
    mod->close();
}

// Racks: the full filter, an empty name told in the help label, the list
// refilled whenever the form is active again and after each save.
TEST_F(Masters2Gui, RackFormsFromTheKeyboard)
{
    auto* add = new rak(state);
    show_active(add);
    add->Text1->setFocus();
    QTest::keyClick(add->Text1, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(add->Text1));  // the empty box cannot be left
    EXPECT_EQ(add->Labhlp->text(), "INVALID DATA");
    QTest::keyClicks(add->Text1, "   ");
    press(add->Command1);  // blanks only: told in the help label, no box
    EXPECT_TRUE(tarvo::test::has_focus(add->Text1));
    EXPECT_EQ(add->Labhlp->text(), "INVALID DATA");
    add->Text1->clear();
    // With the full filter, the asterisk, hash and backslash are dropped and the double quote,
    // colon and semicolon turn into backquotes, leaving a1`b`c`d.
    QTest::keyClicks(add->Text1, R"(a*1"b:c;d#\)");
    EXPECT_EQ(add->Text1->text(), "a1`b`c`d");
    press(add->Command1);
    EXPECT_EQ(text_of("select name from rak where code = 1", db()), "A1`B`C`D");
    add->close();

    auto* mod = new rak_mod(state);
    show_active(mod);
    EXPECT_EQ(mod->Combo1->count(), 2);  // with "DEFAULT"
    db().run_sql("insert into rak (code, name) values (2, 'LOWER')");
    // The row above was written behind the form's back, so the list still has two entries until
    // the form is activated again. The handlers are called directly to stand for leaving the form
    // and coming back.
    mod->Form_Deactivate();
    mod->Form_Activate();
    EXPECT_EQ(mod->Combo1->count(), 3);
    // Key 0 is a real rack, so the form must not read a zero key as nothing chosen.
    choose(mod->Combo1, 0);
    EXPECT_EQ(mod->Text1->text(), "DEFAULT");
    mod->Text1->setText("MAIN SHELF");
    mod->Text2->setText("by the door");
    press(mod->Command1);
    // The entry is searched by key, because refilling the list may move a renamed rack to another
    // position.
    EXPECT_EQ(mod->Combo1->itemText(mod->Combo1->findData(0)), "MAIN SHELF");
    EXPECT_EQ(text_of("select tag from rak where code = 0", db()), "by the door");
    // Notes emptied: the stored ones stay.
    choose(mod->Combo1, 0);
    mod->Text2->clear();
    press(mod->Command1);
    EXPECT_EQ(text_of("select tag from rak where code = 0", db()), "by the door");
    // SAVE with nothing chosen does nothing.
    press(mod->Command1);
    // The three racks are still those with keys 0, 1 and 2; pressing SAVE without a choice added
    // none.
    EXPECT_EQ(db().scalar("select count(*) from rak").toInt(), 3);
    mod->close();
}

TEST_F(Masters2Gui, ProductGroupAndCityModifyRefillTheirListsAfterSave)
{
    db().run_sql("insert into generic (gname, dosage) values ('IBU', '400')");
    auto* mod = new generic_mod(state);
    show_active(mod);
    const long long g = db().scalar("select gcode from generic").toLongLong();
    // Nothing is chosen yet, so SAVE stops at the first check and sends the focus to the list.
    msg.expect("SELECT GENERIC NAME ");
    mod->Command1->click();
    EXPECT_TRUE(tarvo::test::has_focus(mod->Combo1));
    choose(mod->Combo1, g);
    mod->Text1->setText("ibuprofen");
    // A single blank counts as no dosage. The name is valid by now, so the check gets as far as
    // the dosage and the focus lands there.
    mod->Text3->setText(" ");
    msg.expect("INVALID DOSAGE");
    mod->Command1->click();
    EXPECT_TRUE(tarvo::test::has_focus(mod->Text3));
    mod->Text3->setText("400 MG");
    mod->Command1->click();
    // The list already shows the stored name in capitals, which proves it was read again after the
    // save.
    EXPECT_EQ(mod->Combo1->itemText(0), "IBUPROFEN");
    // The row was inserted without notes and the form left them alone; the save fills in a dash.
    EXPECT_EQ(text_of("select notes from generic", db()), "-");
    mod->close();

    auto* city = new city_mod(state);
    show_active(city);
    city->Combo1->setFocus();
    QTest::keyClick(city->Combo1, Qt::Key_Return);  // no choice: the list keeps the focus
    EXPECT_TRUE(tarvo::test::has_focus(city->Combo1));
    EXPECT_EQ(city->Labhlp->text(), " INVALID SELECTION");
    choose(city->Combo1, 0);
    // This is the only box expected, so the delete is refused outright, without first asking for a
    // confirmation.
    msg.expect("REFERENCE TO THIS CITY EXISTS IN LEDGER A/Cs. HENCE CANNOT BE DELETED.");
    city->Command2->click();
    EXPECT_TRUE(tarvo::test::has_focus(city->Combo1));
    QTest::keyClick(city->Combo1, Qt::Key_Escape);
}

// Adding a regular customer from the form: the day box starts with today's
// day, products are checked and listed, SAVE writes the customer, its
// account and its products.
TEST_F(Masters2Gui, RegularCustomerAddedWithItsProducts)
{
    const long long man = add_man("CIPLA", "CIP");
    const long long a = add_product("ASPIRIN", "10", man);
    // A regular customer and its ledger account share one key, taken as the highest account key
    // plus one, so the maximum has to be read before the form saves.
    const long long highest = db().scalar("select max(code) from ledger_acts").toLongLong();
    auto* f = new reg_cust(state);
    show_active(f);
    EXPECT_EQ(f->Tex2->text(), QDate::currentDate().toString("dd"));
    f->txt_name->setFocus();
    // The apostrophe turns into a backquote and the hash is dropped; the name is stored in
    // capitals later.
    QTest::keyClicks(f->txt_name, "ravi's #1 shop");
    EXPECT_EQ(f->txt_name->text(), "ravi`s 1 shop");
    choose(f->Combo_med, a);
    f->txt_qty->setText("2");
    // One above the limit of 28. The refusal keeps the product and the quantity, so correcting the
    // day alone is enough for the next ADD to succeed.
    f->Tex2->setText("29");
    msg.expect("INVALID DAY, DAY SHOULD BE WITHIN 28.");
    press(f->cmd_add);
    EXPECT_TRUE(tarvo::test::has_focus(f->Tex2));
    f->Tex2->setText("3");
    press(f->cmd_add);
    ASSERT_EQ(f->g1->rowCount(), 1);
    EXPECT_EQ(f->g1->item(0, 1)->text(), "ASPIRIN");
    // The day is in column 3 here; on the modify form, where column 0 holds the mark, it is in
    // column 4.
    EXPECT_EQ(f->g1->item(0, 3)->text(), "3");
    EXPECT_EQ(f->Combo_med->currentIndex(), -1);
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo_med));
    choose(f->Combo_med, a);
    // The other quantity makes no difference: the product alone decides that the row is a
    // duplicate. The first row keeps its 2, which the stored quantity confirms after the save.
    f->txt_qty->setText("5");
    msg.expect("THIS MEDICINE ALREADY ADDED  IN THE LIST");
    press(f->cmd_add);
    EXPECT_EQ(f->g1->rowCount(), 1);

    // Enter from the quantity goes towards ADD, not to the day.
    f->txt_qty->setFocus();
    QTest::keyClick(f->txt_qty, Qt::Key_Return);
    EXPECT_TRUE(has_focus(f->combo1));

    press(f->cmd_save);
    const long long code = highest + 1;
    EXPECT_EQ(text_of("select name from reg_cust where code = ?", db(), {code}), "RAVI`S 1 SHOP");
    // The same code finds the customer and the account, so both rows must have been written by the
    // one save.
    EXPECT_EQ(db().scalar("select type from ledger_acts where code = ?", {code}).toInt(), 24);
    EXPECT_EQ(db().scalar("select qty from cust_med where reg_cust_code = ?", {code}).toInt(), 2);
    EXPECT_EQ(f->g1->rowCount(), 0);
    EXPECT_TRUE(f->txt_name->text().isEmpty());
    EXPECT_TRUE(tarvo::test::has_focus(f->txt_name));

    f->txt_name->setText("Cash");
    // This test adds no customer called Cash, so the name clashes with a row that was there from
    // the start.
    msg.expect("THIS NAME ALREADY EXIST");
    press(f->cmd_save);
    EXPECT_TRUE(tarvo::test::has_focus(f->txt_name));
    f->close();
}

// Changing a customer: its products are marked by double clicks, a product
// listed again offers to change its row, SAVE writes them; DELETE asks.
TEST_F(Masters2Gui, RegularCustomerChangedAndDeleted)
{
    const auto [code, a, b] = ravi_with_two_products();

    auto* f = new reg_cust_mod(state);
    show_active(f);
    EXPECT_TRUE(f->Tex2->text().isEmpty());
    choose(f->Combo_name, code);
    EXPECT_EQ(f->txt_name->text(), "RAVI");
    EXPECT_EQ(f->txt_adrs1->text(), "-");
    ASSERT_EQ(f->g1->rowCount(), 2);
    EXPECT_EQ(f->g1->item(0, 0)->text(), "+");

    f->g1->setCurrentCell(1, 2);
    // Setting the current cell raises no double click, so the signal is emitted by hand. Row 1 is
    // BRUFEN, which is now marked to be taken out.
    emit f->g1->cellDoubleClicked(1, 2);
    EXPECT_EQ(f->g1->item(1, 0)->text(), "-");

    choose(f->Combo_med, a);
    f->txt_qty->setText("7");
    msg.expect("INVALID DAY");  // the day box starts empty here
    press(f->cmd_add);
    f->Tex2->setText("9");
    // ASPIRIN is already in row 0. Answering yes changes that row in place to quantity 7 and day 9
    // instead of adding a third row.
    msg.expect("THIS MEDICINE ALREADY EXIST IN THE LIST. MODIFY THIS ?", ans_yes);
    press(f->cmd_add);
    EXPECT_EQ(msg.shown().back().title, "DUPLICATE DATA");
    EXPECT_EQ(f->g1->item(0, 3)->text(), "7");
    EXPECT_EQ(f->g1->item(0, 4)->text(), "9");

    press(f->cmd_save);
    // The save applies both edits together: BRUFEN, marked with a minus, is deleted and ASPIRIN is
    // rewritten, which leaves one row with day 9.
    EXPECT_EQ(db().scalar("select count(*) from cust_med where reg_cust_code = ?", {code}).toInt(), 1);
    EXPECT_EQ(db().scalar("select day from cust_med where reg_cust_code = ?", {code}).toInt(), 9);
    // No city was chosen for RAVI, and that is stored as 0.
    EXPECT_EQ(db().scalar("select city from reg_cust where code = ?", {code}).toInt(), 0);
    EXPECT_EQ(f->Combo_name->currentIndex(), -1);
    EXPECT_EQ(f->g1->rowCount(), 0);

    choose(f->Combo_name, code);
    msg.expect("THIS REGULAR CUSTOMER WILL BE PERMANENTLY DELETED. PROCEED  ?", ans_no);
    press(f->cmd_delete);
    EXPECT_EQ(db().scalar("select count(*) from reg_cust").toInt(), 1);
    msg.expect("THIS REGULAR CUSTOMER WILL BE PERMANENTLY DELETED. PROCEED  ?", ans_yes);
    press(f->cmd_delete);
    EXPECT_EQ(db().scalar("select count(*) from reg_cust").toInt(), 0);
    // Deleting the customer also removes its ledger account and its product rows, so nothing is
    // left that refers to the key.
    EXPECT_EQ(db().scalar("select count(*) from ledger_acts where code = ?", {code}).toInt(), 0);
    EXPECT_EQ(db().scalar("select count(*) from cust_med").toInt(), 0);
    EXPECT_EQ(f->Combo_name->count(), 0);
    // After the delete the day box holds today's day, although it was empty when the form opened.
    EXPECT_EQ(f->Tex2->text(), QDate::currentDate().toString("dd"));
    f->close();
}

// The product grid from the keyboard alone: Tab reaches it, Space marks a
// row on the modify form and SAVE takes that row out; on the add form
// Delete takes a row added by mistake out before anything is written.
TEST_F(Masters2Gui, ProductGridFromTheKeyboard)
{
    const auto [code, a, b] = ravi_with_two_products();
    // Sends Tab until the grid has the focus. The limit of 30 keeps the test from looping forever
    // if the grid drops out of the tab order, and a Tab that cannot be delivered ends the search
    // with false.
    auto tab_to_grid = [](QWidget* f, QTableWidget* g1) {
        for (int i = 0; i < 30 && !g1->hasFocus(); ++i)
            if (!tarvo::test::key_in(f, Qt::Key_Tab))
                return false;
        return g1->hasFocus();
    };

    auto* mod = new reg_cust_mod(state);
    show_active(mod);
    mod->Combo_name->setFocus();
    // With nothing chosen, Down picks the first and only customer. This is a real user choice, so
    // the products load without the helper that emits the signal.
    QTest::keyClick(mod->Combo_name, Qt::Key_Down);
    ASSERT_EQ(MasterForm::chosen_key(mod->Combo_name), code);
    ASSERT_EQ(mod->g1->rowCount(), 2);
    ASSERT_TRUE(tab_to_grid(mod, mod->g1));
    QTest::keyClick(mod->g1, Qt::Key_Space);
    EXPECT_EQ(mod->g1->item(0, 0)->text(), "-");
    QTest::keyClick(mod->g1, Qt::Key_Down);
    // Delete on this form only switches the mark, as Space does, so pressing it twice brings the
    // plus back and BRUFEN stays.
    QTest::keyClick(mod->g1, Qt::Key_Delete);
    QTest::keyClick(mod->g1, Qt::Key_Delete);  // marked and unmarked again
    EXPECT_EQ(mod->g1->item(1, 0)->text(), "+");
    // By default Tab moves from cell to cell in a QTableWidget. Here it has to leave the grid for
    // SAVE, or the keyboard would be caught inside.
    QTest::keyClick(mod->g1, Qt::Key_Tab);
    ASSERT_TRUE(has_focus(mod->cmd_save));
    QTest::keyClick(mod->cmd_save, Qt::Key_Return);
    // All remaining product codes are joined into one text, so equality with b proves both that
    // ASPIRIN is gone and that BRUFEN is still there.
    EXPECT_EQ(
        text_of("select string_agg(mcode::text, ',') from cust_med where reg_cust_code = ?", db(), {code}),
        QString::number(b));
    mod->close();

    auto* add = new reg_cust(state);
    show_active(add);
    add->txt_name->setFocus();
    QTest::keyClicks(add->txt_name, "SITA");
    for (const long long product : {a, b}) {
        choose(add->Combo_med, product);
        add->txt_qty->setText("1");
        add->Tex2->setText("5");
        press(add->cmd_add);
    }
    ASSERT_EQ(add->g1->rowCount(), 2);
    add->cmd_add->setFocus();
    ASSERT_TRUE(tab_to_grid(add, add->g1));
    // Nothing is stored yet on the add form, so Delete removes the row at once instead of marking
    // it, and BRUFEN moves up to row 0.
    QTest::keyClick(add->g1, Qt::Key_Delete);
    ASSERT_EQ(add->g1->rowCount(), 1);
    EXPECT_EQ(add->g1->item(0, 1)->text(), "BRUFEN");
    QTest::keyClick(add->g1, Qt::Key_Tab);
    ASSERT_TRUE(has_focus(add->cmd_save));
    QTest::keyClick(add->cmd_save, Qt::Key_Return);
    // The new customer's key is not known here, so its products are found through the name.
    EXPECT_EQ(text_of("select string_agg(c.mcode::text, ',') from cust_med c join reg_cust r "
                      "on r.code = c.reg_cust_code where r.name = 'SITA'",
                      db()),
              QString::number(b));
    add->close();
}

// Ready names: SAVE at once is refused (the name box holds a blank), a
// successful delete is told as done, Esc does nothing in the doctors' list.
TEST_F(Masters2Gui, ReadyNamesAddedAndDeleted)
{
    // The QPointer turns null when the form is destroyed, which is how the end of the test tells
    // whether Esc closed it.
    QPointer<cus_nm> f = new cus_nm(state);
    show_active(f);
    EXPECT_EQ(f->txtname->text(), " ");
    EXPECT_EQ(f->combo1->count(), 1);  // the doctor "-"
    msg.expect("INVALID DATA");
    press(f->cmdsave);
    EXPECT_TRUE(tarvo::test::has_focus(f->txtname));
    f->txtname->setText("o'neil");
    f->txtcity->setText("goa");
    f->combo1->setCurrentIndex(0);
    press(f->cmdsave);
    EXPECT_EQ(text_of("select name || '/' || city || '/' || doctor from random_tbl", db()), "O'NEIL/GOA/-");
    EXPECT_TRUE(f->txtname->text().isEmpty());

    // The stored name is O'NEIL: neither the small letters nor the trailing blank keeps the delete
    // from finding it.
    f->txtname->setText("O'Neil ");
    msg.expect("SUCCESSFULLY DELETED.");
    press(f->cmddelete);
    EXPECT_EQ(db().scalar("select count(*) from random_tbl").toInt(), 0);
    msg.expect("REQUIRED CUSTOMER NAME DOES NOT EXIST");
    press(f->cmddelete);

    f->combo1->setFocus();
    QTest::keyClick(f->combo1, Qt::Key_Escape);
    // A closed form is destroyed through a deferred delete. Flushing those events first matters,
    // because otherwise the pointer would still be set even if Esc had closed the form.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(f.isNull());
    f->txtname->setFocus();
    QTest::keyClick(f->txtname, Qt::Key_Escape);
    // From the name box Esc does close the form, and the same flush makes the deletion visible at
    // once.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
}

// "Set for this Manufacutre": every product of the manufacturer, the
// discontinued ones too, gets the rack.
TEST_F(Masters2Gui, RackForEveryProductOfAManufacturer)
{
    const long long cipla = add_man("CIPLA", "CIP");
    const long long a = add_product("ASPIRIN", "10", cipla);
    const long long b = add_product("BRUFEN", "10", cipla);
    db().run_sql("update medicines set discontinue = 1 where mcode = ?", {b});
    db().run_sql("insert into rak (code, name) values (4, 'TOP')");
    auto* f = new manf_mod(state);
    show_active(f);
    choose(f->Combo2, cipla);
    choose(f->Combo4, 4);
    msg.expect("UPDATED");
    f->Command3->click();
    EXPECT_EQ(msg.shown().back().title, "TARVO");
    // Both products must be counted; a result of 1 would mean that the discontinued BRUFEN had
    // been passed over.
    EXPECT_EQ(
        db().scalar("select count(*) from medicines where rack_id = 4 and mcode in (?, ?)", {a, b}).toInt(),
        2);
    f->close();
}

// Every menu of these masters opens its form once in the main window.
TEST_F(Masters2Gui, MenusOpenTheirFormsOnce)
{
    msg.set_lenient(true);  // the main window's own start, and lists that are empty
    state.app_path = QDir::tempPath();
    MDIForm1 main(state);
    // The handlers have to be registered before any menu is run.
    register_master_menus(main, state);
    main.show();
    // Each pair holds a menu and the object name of the form it must open; the names are how the
    // open windows are recognised.
    const char* menus[][2] = {
        {"mnu_cat_add", "cat_add"},
        {"mnu_cat_mod", "cat_mod"},
        {"mnu_rak_add", "rak"},
        {"mnu_rak_mod", "rak_mod"},
        {"mnu_gen_a", "generic_add"},
        {"mnu_gen_mod", "generic_mod"},
        {"mnu_reg_cust_a", "reg_cust"},
        {"mnu_reg_cust_mod", "reg_cust_mod"},
        {"mnu_reg_cust_list", "reg_cust_list"},
        {"mnu_cus_nm", "cus_nm"},
        {"mnu_doc_a", "Doctors"},
        {"mnu_doc_mod", "Doctors_mod"},
        {"mnu_doc_list", "doctors_list"},
        {"mnu_city_a", "city_add"},
        {"mnu_city_mod", "city_mod"},
    };
    for (const auto& m : menus) {
        ASSERT_TRUE(main.run_menu(m[0])) << m[0];
        EXPECT_TRUE(tarvo::test::active_screen_is(main.mdi(), m[1])) << m[0];
    }
    // By now fourteen other forms have been opened after cat_add. Choosing its menu again must
    // bring the existing window forward, so the total stays at 15.
    ASSERT_TRUE(main.run_menu("mnu_cat_add"));
    QApplication::processEvents();
    QStringList names;
    for (QMdiSubWindow* w : main.mdi()->subWindowList()) names << w->widget()->objectName();
    EXPECT_EQ(names.count("cat_add"), 1);
    EXPECT_EQ(names.size(), 15) << names.join(",").toStdString();
    EXPECT_TRUE(tarvo::test::active_screen_is(main.mdi(), "cat_add"));
}
