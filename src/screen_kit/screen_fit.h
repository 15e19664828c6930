// How a screen is fitted onto the desk: its working size, whether it is
// maximised whenever it is activated, labels whose access key moves the focus
// to their box, captions that fit their controls, and the access keys a
// screen claims before the main window's menus.
#pragma once

#include <QSize>
#include <QString>

class QComboBox;
class QLabel;
class QWidget;

namespace tarvo {

// The size a screen is designed to be used at: what its layout asks for, or
// for a screen placed by coordinates, the size it was built at.
QSize working_size(const QWidget* form);

// The room a screen that fills the desk has: the desk's view without scroll
// bars, or the whole screen where no desk is shown.
QSize desk_room(const QWidget* form);

// The least size a screen that fills the desk works at, where it is smaller
// than its working size: on a desk shorter than the design (a desktop's
// title bar takes its share of a 768-line screen) it gives up room there
// rather than make the desk scroll. Without one, the working size.
void set_least_size(QWidget* form, QSize least);
QSize least_size(const QWidget* form);

// Entry screens are maximised each time they are activated.
void set_maximised_on_activation(QWidget* form);
bool maximised_on_activation(const QWidget* form);

// Readies a screen's labels before it is first shown: a label whose caption
// holds an access key ("Select User ( &5 )") gets the box beside or below it
// as its buddy, so that the key moves the focus there and the "&" shows as an
// underline; one with no box near it shows its caption without the "&". A
// grid's column too narrow for its heading is widened. A caption (a label's
// or a check box's) too long for its place in the font in use, as on a
// screen scaled to a narrow desk, takes the free room beside it on its line
// (up to the next caption or control, of its own panel or of one beside
// it), slides into the room before it, and only where that room is too
// short takes a smaller font; a caption over several lines too tall for its
// label takes a smaller font too. A caption whole where it stands stays.
// A list box placed by coordinates that shows its values whole (below) is
// readied first, as a caption is: it takes the width of its longest value
// from the free room beside it, and only where that room is too short a
// smaller font.
void tidy_labels(QWidget* form);

// Marks a list box of fixed values whose every value, once chosen, must
// show whole (see tidy_labels).
void show_values_whole(QComboBox* box);

// Shows a label's changing text whole in its fixed place: the font is made
// smaller (down to 6 points) while the text is wider than the label.
void fit_text(QLabel* label, const QString& text);

// A caption as text, without its access-key marks ("Stock &In" -> "Stock In",
// "&&" -> "&").
QString plain_caption(const QString& caption);

// The letter or digit of a caption's access key, or 0 for none.
QChar access_key(const QString& caption);

// The control of `form` that Alt + `key` presses or focuses (a button, check
// box, a label that acts on a click, or a label's buddy), visible and
// enabled; null when the screen does not claim that key.
QWidget* access_key_target(QWidget* form, QChar key);
// Presses the button or focuses the box found above.
void use_access_key(QWidget* target);

}  // namespace tarvo
