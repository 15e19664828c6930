/*
 * Drives the product and manufacturer forms with simulated keys and clicks, then checks the
 * widgets and the rows behind them. A test adds its rows before it creates the form, so that the
 * lists are filled with them, and picks entries by key, not by position. On the modify forms
 * choosing an entry takes two steps: the index is set, then the form's click handler is called to
 * load the record. An expected message, with its answer where one is needed, is registered through
 * msg before the action that raises it.
 */
#include "masters_fixture.h"
#include "support/focus.h"

#include "masters/forms/manf_add.h"
#include "masters/forms/manf_mod.h"
#include "masters/forms/product_form.h"
#include "masters/forms/product_grids.h"
#include "support/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

using namespace tarvo;
using namespace tarvo::masters;
using namespace tarvo::test;

namespace {

// The forms show the focus by the Base colour of the palette, so this is the value compared with
// focus_colour and plain_colour.
QColor base_colour(QWidget* w)
{
    return w->palette().color(QPalette::Base);
}

// Finds the entry by the key kept as its item data. The result is -1 when no entry has the key;
// passed on to setCurrentIndex, that would clear the choice instead of failing, so a test that
// needs the entry must have it in the list.
int index_of_key(QComboBox* c, long long key)
{
    return c->findData(QVariant::fromValue<qlonglong>(key));
}

}  // namespace

class MasterFormGui : public MastersTest {};

// The shared pattern on the product add form: the product filter while
// typing, the box's limit, Enter moving on as Tab with the focus colour and
// help following, and Esc closing the form.
TEST_F(MasterFormGui, TypingFiltersEnterMovesOnEscCloses)
{
    add_man("CIPLA", "CIP");
    // QPointer turns null when the form is destroyed, which is what the last check of this test
    // relies on.
    QPointer<medicine> f = new medicine(state);
    show_active(f);
    f->Text1->setFocus();
    // The colour is waited for instead of read at once, as the focus may reach the box only after
    // further events.
    EXPECT_TRUE(tarvo::test::comes([&] { return base_colour(f->Text1) == focus_colour; }, "the focus colour",
                                   [&] { return base_colour(f->Text1).name().toStdString(); }));
    EXPECT_EQ(f->help_label()->text(), "Type name of the product. Max len - 50.");

    // The backslash and # are dropped, the quotes, colon and semicolon each become a backquote,
    // and * passes on this form.
    QTest::keyClicks(f->Text1, R"(A\B#C'D"E:F;G*H)");
    EXPECT_EQ(f->Text1->text(), "ABC`D`E`F`G*H");
    // The box already holds 13 characters, so 37 of the 60 are taken before the limit of 50 stops
    // the rest.
    QTest::keyClicks(f->Text1, QString(60, 'X'));
    EXPECT_EQ(f->Text1->text().size(), 50);

    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->man));
    EXPECT_EQ(base_colour(f->Text1), plain_colour);
    EXPECT_EQ(base_colour(f->man), focus_colour);
    EXPECT_EQ(f->help_label()->text(), "Select manufacrurer of this product. Use F4 TO Open / Close list.");
    QTest::keyClick(f->man, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->category));

    QTest::keyClick(f->category, Qt::Key_Escape);
    // Closing only schedules the deletion of the form. Deferred deletes are not run by ordinary
    // event processing here, so they are sent explicitly before the pointer is tested.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
}

TEST_F(MasterFormGui, ProductAddFromTheKeyboardStoresTheBackquote)
{
    const long long man = add_man("CIPLA", "CIP");
    // Takes product code 1, so the product saved from the form below is read back as mcode 2. Its
    // name also gives the grid something similar to list.
    add_product("OLD`S TONIC", "10", man);
    auto* f = new medicine(state);
    show_active(f);
    ASSERT_GE(index_of_key(f->man, man), 0);

    f->Text1->setFocus();
    QTest::keyClicks(f->Text1, "ol");
    ASSERT_TRUE(tarvo::test::comes([&] { return f->g1->rowCount() == 1; }, "one similar name listed",
                                   [&] { return f->g1->rowCount(); }));
    EXPECT_EQ(f->g1->item(0, 2)->text(), "CIP");
    // Continues the "ol" already in the box: the whole reads "old's syrup" and is stored in
    // capitals with a backquote for the apostrophe.
    QTest::keyClicks(f->Text1, "d's syrup");
    f->man->setCurrentIndex(index_of_key(f->man, man));
    f->category->setCurrentIndex(0);  // "UNDEFINED"
    f->txt_pack->setText("100");
    f->Command1->setFocus();
    QTest::keyClick(f->Command1, Qt::Key_Return);

    EXPECT_EQ(column("select mname from medicines where mcode = 2").toString(), "OLD`S SYRUP");
    EXPECT_EQ(column("select disc_not_app from medicines where mcode = 2").toInt(), 1);
    // Emptied for the next product, the grid keeping its rows.
    EXPECT_TRUE(f->Text1->text().isEmpty());
    EXPECT_EQ(f->man->currentIndex(), -1);
    EXPECT_EQ(f->g1->rowCount(), 1);
    EXPECT_TRUE(tarvo::test::has_focus(f->Text1));

    // A packing of 0 is refused. Unlike a successful save, this leaves the values in the form and
    // puts the focus in the box at fault.
    msg.expect("INVALID  PACKING");
    f->Text1->setText("NEW");
    f->man->setCurrentIndex(index_of_key(f->man, man));
    f->category->setCurrentIndex(0);
    f->txt_pack->setText("0");
    f->Command1->click();
    EXPECT_TRUE(tarvo::test::has_focus(f->txt_pack));
    EXPECT_EQ(f->Text1->text(), "NEW");
    f->close();
}

TEST_F(MasterFormGui, ChoicesComeBackAfterTheFormIsActivatedAgain)
{
    const long long man = add_man("GLAXO", "GSK");
    const long long cat = add_cat("SYRUPS");
    auto* f = new medicine(state);
    show_active(f);
    f->man->setCurrentIndex(index_of_key(f->man, man));
    f->category->setCurrentIndex(index_of_key(f->category, cat));
    f->rack->setCurrentIndex(0);
    // Leaving and returning are played by calling the two handlers directly. The lists are read
    // again on activation, so the choices have to be restored by key: the old index of GLAXO would
    // now point to another maker.
    f->Form_Deactivate();
    add_man("ABBOTT", "ABT");  // sorts first: the chosen entry moves
    f->Form_Activate();
    EXPECT_EQ(f->man->count(), 3);  // with "UNDEFINED"
    EXPECT_EQ(MasterForm::chosen_key(f->man), man);
    EXPECT_EQ(MasterForm::chosen_key(f->category), cat);
    // Key 0 is a real choice and must not be confused with no choice, which is an empty optional
    // as for the group below.
    EXPECT_EQ(MasterForm::chosen_key(f->rack), 0);
    EXPECT_FALSE(MasterForm::chosen_key(f->Combo_group).has_value());
    EXPECT_FALSE(f->product_choices().man.waiting());
    f->close();
}

// The add and the modify screens are one form; each keeps its own names for
// the controls, in its own Enter order.
TEST_F(MasterFormGui, EachProductScreenKeepsItsControlNames)
{
    // Collects the object names behind the shared members, skipping null ones, since the add form
    // has no product list, Check1 or Command4. The members stand in Enter order, so that one
    // expected list serves both this check and the focus chain.
    const auto names = [](ProductForm* f) {
        QStringList out;
        for (QWidget* w : std::initializer_list<QWidget*>{
                 f->Combo1, f->Text1, f->man, f->category, f->Text2, f->txt_pack, f->rack, f->min_stk,
                 f->ord_level, f->tex, f->Combo_group, f->Chk_counter, f->Check2, f->Check1, f->Command1,
                 f->Command4, f->help_label()})
            if (w)
                out << w->objectName();
        return out;
    };
    // Walks the focus chain once round, back to the form. Only direct children that accept Tab
    // count, which leaves out inner widgets such as the edit field of a combo box.
    const auto enter_order = [](ProductForm* f) {
        QStringList out;
        for (QWidget* w = f->nextInFocusChain(); w != f; w = w->nextInFocusChain())
            if (w->parentWidget() == f && (w->focusPolicy() & Qt::TabFocus))
                out << w->objectName();
        return out;
    };
    // The same name can mean another control on the other screen: Combo3 is the category here but
    // the manufacturer on the modify screens, where Combo1 is the product list.
    const QStringList add_names{"Text1",       "Combo2",  "Combo3",    "Text2", "txt_pack",
                                "Combo4",      "min_stk", "ord_level", "tex",   "Combo_group",
                                "Chk_counter", "Check2",  "Command1"};
    const QStringList modify_names{"Combo1",        "Text1",    "Combo3",      "Combo4",
                                   "Text2",         "txt_pack", "Combo5",      "txt_min_stk",
                                   "txt_ord_level", "tex",      "Combo_group", "Chk_counter",
                                   "Check2",        "Check1",   "Command1",    "Command4"};
    const std::pair<ProductForm*, QStringList> screens[] = {{new medicine(state), add_names},
                                                            {new medicine_mod(state), modify_names},
                                                            {new medicine_mod1(state), modify_names}};
    for (const auto& [f, controls] : screens) {
        SCOPED_TRACE(f->objectName().toStdString());
        const QString help = f->objectName() == "medicine" ? "LabHlP" : "Labhlp";
        EXPECT_EQ(names(f), controls + QStringList{help});
        // Only the leading part is compared, as other widgets that accept Tab may follow the named
        // controls.
        EXPECT_EQ(enter_order(f).mid(0, controls.size()), controls);
        f->close();
    }
}

class ProductModifyGui : public MastersTest {};

// A product whose category is in no entry of the list leaves the list
// without a choice (not the previous product's), and SAVE refuses it.
TEST_F(ProductModifyGui, CodeFoundInNoListLeavesNoChoice)
{
    const long long man = add_man("CIPLA", "CIP");
    const long long cat = add_cat("TABLETS");
    ProductInput in = product("ASPIRIN", "10", man);
    in.category = cat;
    // Qualified because the fixture's own add_product, which takes no category, would hide the
    // function wanted here.
    const long long a = masters::add_product(db(), in).key;
    const long long b = add_product("BRUFEN", "10", man);
    // Written by SQL to get codes that no category or rack entry has.
    db().run_sql("update medicines set category = 99, rack_id = 42 where mcode = ?", {b});

    auto* f = new medicine_mod(state);
    show_active(f);
    f->Combo1->setCurrentIndex(index_of_key(f->Combo1, a));
    // Product a is loaded first to give both lists a valid choice; otherwise a choice left over
    // from it could not show up when b is loaded.
    f->Combo1_Click();
    EXPECT_EQ(MasterForm::chosen_key(f->category), cat);
    EXPECT_EQ(MasterForm::chosen_key(f->rack), 0);
    f->Combo1->setCurrentIndex(index_of_key(f->Combo1, b));
    f->Combo1_Click();
    EXPECT_EQ(f->Text1->text(), "BRUFEN");
    EXPECT_FALSE(MasterForm::chosen_key(f->category).has_value());
    EXPECT_FALSE(MasterForm::chosen_key(f->rack).has_value());

    msg.expect("INVALID SELECTION");
    f->Command1->click();
    EXPECT_TRUE(tarvo::test::has_focus(f->category));
    // The refused save has not touched the row, which keeps its unlisted category.
    EXPECT_EQ(column("select category from medicines where mcode = ?", {b}).toInt(), 99);
    f->close();
}

TEST_F(ProductModifyGui, FailedSaveIsToldAndTheFormKeepsItsValues)
{
    const long long man = add_man("CIPLA", "CIP");
    const long long a = add_product("ASPIRIN", "10", man);
    auto* f = new medicine_mod(state);
    show_active(f);
    f->Combo1->setCurrentIndex(index_of_key(f->Combo1, a));
    f->Combo1_Click();
    f->Text1->setText("ASPIRIN FORTE");
    // A second connection deletes the product while the form still shows it, so the save finds no
    // row to update and has to report failure.
    Db other = file.open_another();
    other.run_sql("delete from medicines where mcode = ?", {a});

    msg.expect("");
    f->Command1->click();
    // Only the start of the prompt is compared, so the text after it may vary.
    EXPECT_TRUE(msg.last_prompt().startsWith("DATA CAN NOT BE UPDATED. TRY AGAIN."));
    EXPECT_EQ(f->Text1->text(), "ASPIRIN FORTE");
    EXPECT_EQ(MasterForm::chosen_key(f->Combo1), a);
    EXPECT_EQ(MasterForm::chosen_key(f->man), man);
    f->close();
}

// After a save the product list reads as the products now stand: a new
// name and packing show, a product discontinued leaves the regular list.
TEST_F(ProductModifyGui, SaveRefillsTheProductList)
{
    const long long man = add_man("CIPLA", "CIP");
    const long long a = add_product("ASPIRIN", "10", man);
    const long long b = add_product("BRUFEN", "10", man);
    auto* f = new medicine_mod(state);
    show_active(f);
    f->Combo1->setCurrentIndex(index_of_key(f->Combo1, a));
    f->Combo1_Click();
    f->Text1->setText("ASPIRIN FORTE");
    f->txt_pack->setText("15");
    f->min_stk->setText("0");
    f->Command1->click();
    EXPECT_EQ(f->Combo1->itemText(index_of_key(f->Combo1, a)), "ASPIRIN FORTE >> 15");
    EXPECT_EQ(f->Combo1->currentIndex(), -1);

    // The index is looked up afresh, since the save has refilled the list and positions may have
    // changed.
    f->Combo1->setCurrentIndex(index_of_key(f->Combo1, b));
    f->Combo1_Click();
    // Check1 marks the product discontinued; once saved, it drops out of this form's list and only
    // ASPIRIN FORTE remains.
    f->Check1->setChecked(true);
    f->Command1->click();
    EXPECT_EQ(index_of_key(f->Combo1, b), -1);
    EXPECT_EQ(f->Combo1->count(), 1);
    f->close();
}

TEST_F(ProductModifyGui, DeleteAsksAndNoKeepsEverything)
{
    const long long man = add_man("CIPLA", "CIP");
    const long long a = add_product("ASPIRIN", "10", man);
    add_product("BRUFEN", "10", man);
    auto* f = new medicine_mod(state);
    show_active(f);
    f->Combo1->setCurrentIndex(index_of_key(f->Combo1, a));
    f->Combo1_Click();

    msg.expect("THIS PRODUCT WILL BE PERMANENTLY DELETED. PROCEED ?", ans_no);
    // Answering no must leave both rows and the loaded product as they were. The second attempt
    // depends on this, as it deletes without choosing the product again.
    f->Command4->click();
    EXPECT_EQ(column("select count(*) from medicines").toInt(), 2);
    EXPECT_EQ(f->Text1->text(), "ASPIRIN");
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo1));

    msg.expect("THIS PRODUCT WILL BE PERMANENTLY DELETED. PROCEED ?", ans_yes);
    f->Command4->click();
    EXPECT_EQ(column("select count(*) from medicines").toInt(), 1);
    EXPECT_EQ(f->Combo1->count(), 1);
    EXPECT_EQ(f->Combo1->currentIndex(), -1);
    EXPECT_TRUE(f->Text1->text().isEmpty());

    // The selection list refuses to be left without a choice.
    f->Combo1->setFocus();
    QTest::keyClick(f->Combo1, Qt::Key_Tab);
    EXPECT_TRUE(tarvo::test::has_focus(f->Combo1));
    EXPECT_EQ(f->help_label()->text(), "INVALID SELECTION");
    f->close();
}

TEST_F(ProductModifyGui, DiscontinuedFormListsOnlyDiscontinuedAndUsesTheFullFilter)
{
    const long long man = add_man("CIPLA", "CIP");
    // A regular product, there to show that the discontinued form leaves it out.
    add_product("ASPIRIN", "10", man);
    const long long b = add_product("BRUFEN", "10", man);
    db().run_sql("update medicines set discontinue = 1 where mcode = ?", {b});
    auto* f = new medicine_mod1(state);
    show_active(f);
    EXPECT_EQ(f->windowTitle(), "Product - Modify Discontinued");
    ASSERT_EQ(f->Combo1->count(), 1);
    EXPECT_EQ(f->Combo1->itemText(0), "BRUFEN >> 10");
    f->Text1->setFocus();
    // Here * is dropped too, while the add form lets it through; the apostrophe still becomes a
    // backquote.
    QTest::keyClicks(f->Text1, "A*B'C");
    EXPECT_EQ(f->Text1->text(), "AB`C");
    f->txt_pack->setFocus();
    // The packing box takes digits only, so the letter is lost and "12" remains.
    QTest::keyClicks(f->txt_pack, "1a2");
    EXPECT_EQ(f->txt_pack->text(), "12");
    f->close();
}

class ManufacturerGui : public MastersTest {};

TEST_F(ManufacturerGui, ModifyFormTypesProperCaseAndShortNameTakesFour)
{
    const long long cipla = add_man("CIPLA", "CIP");
    auto* f = new manf_mod(state);
    show_active(f);
    f->Combo2->setCurrentIndex(index_of_key(f->Combo2, cipla));
    f->Combo2_Click();
    // Text1 is an array whose index picks the field: as the stored row shows below, 1 is
    // man_addr1, 5 is man_phone and 11 is shortname. An empty phone is shown as its stored "-".
    EXPECT_EQ(f->Text1[11]->text(), "CIP");
    EXPECT_EQ(f->Text1[5]->text(), "-");

    f->Text1[1]->setFocus();
    f->Text1[1]->clear();
    // A letter is raised at the start, after a space and after a dot, hence the capitals in "Ltd"
    // and "X".
    QTest::keyClicks(f->Text1[1], "abc ltd.x");
    EXPECT_EQ(f->Text1[1]->text(), "Abc Ltd.X");
    f->Text1[11]->setFocus();
    f->Text1[11]->clear();
    // The fifth letter is refused, and the first is raised as in the address box.
    QTest::keyClicks(f->Text1[11], "abcde");
    EXPECT_EQ(f->Text1[11]->text(), "Abcd");
    // Left empty on purpose: the save has to turn it back into "-".
    f->Text1[5]->clear();

    f->Command1->click();
    const auto row = load_manufacturer(db(), cipla);
    EXPECT_EQ(row->boxes.value("man_addr1"), "Abc Ltd.X");
    EXPECT_EQ(row->boxes.value("shortname"), "Abcd");
    EXPECT_EQ(row->boxes.value("man_phone"), "-");
    EXPECT_EQ(f->Combo2->currentIndex(), -1);  // reloaded, nothing chosen

    // The maker list refuses to be left without a choice, as every modify
    // form's selection does; with one it lets the focus go.
    for (const int key : {Qt::Key_Tab, Qt::Key_Return}) {
        f->Combo2->setFocus();
        QTest::keyClick(f->Combo2, Qt::Key(key));
        EXPECT_TRUE(tarvo::test::has_focus(f->Combo2)) << key;
        EXPECT_EQ(f->Label2->text(), "INVALID SELECTION");
    }
    f->Combo2->setCurrentIndex(index_of_key(f->Combo2, cipla));
    QTest::keyClick(f->Combo2, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->Text2));
    f->close();
}

TEST_F(ManufacturerGui, AddFormKeepsTheFocusInAnEmptyNameAndRefusesADuplicateShortName)
{
    add_man("CIPLA", "CIP");
    auto* f = new manf_add(state);
    show_active(f);
    f->Text2->setFocus();
    QTest::keyClick(f->Text2, Qt::Key_Return);
    EXPECT_TRUE(tarvo::test::has_focus(f->Text2));
    EXPECT_EQ(f->Labhlp->text(), "INVALID DATA");

    // The refused Enter kept the focus here, so typing goes on in the same box. The colon becomes
    // a backquote and the case stays as typed.
    QTest::keyClicks(f->Text2, "Sun: Pharma");
    EXPECT_EQ(f->Text2->text(), "Sun` Pharma");
    f->Text1[11]->setText("cip");
    // "cip" clashes with the stored "CIP" despite the case. The refusal moves the focus to the
    // short name and keeps the name, which the next save uses.
    msg.expect("THIS SHORT NAME ALREADY EXISTS");
    f->Command1->click();
    EXPECT_TRUE(tarvo::test::has_focus(f->Text1[11]));

    f->Text1[11]->setText("SUN");
    f->Combo1->setEditText("Gujarat");
    f->Command1->click();
    EXPECT_EQ(column("select man_name from manufactures where shortname = 'SUN'").toString(), "Sun` Pharma");
    EXPECT_TRUE(f->Text2->text().isEmpty());
    // The typed state was not chosen from the list; after the save it is the list's first entry.
    EXPECT_EQ(f->Combo1->findText("Gujarat"), 0);
    f->close();
}
