#include "form_util.h"
#include "core/layout_units.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <vector>

namespace tarvo {

namespace {

void scale_font(QWidget* w, QFont font, double f)
{
    if (f <= 0 || font.pointSizeF() <= 0)
        return;
    font.setPointSizeF(font.pointSizeF() * f);
    w->setFont(font);
}
}  // namespace

void fit_form_to_screen(int design_width, int design_height, QWidget* form)
{
    const QScreen* s = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    fit_form_to_screen(design_width, design_height, form, s ? s->size() : QSize(1024, 768));
}

void fit_form_to_screen(int design_width, int design_height, QWidget* form, QSize screen_px)
{
    if (!form || form->isMinimized() || form->isMaximized())
        return;
    const float rx = float(double(screen_px.width()) * layout_units_per_pixel / design_width);
    const float ry = float(double(screen_px.height()) * layout_units_per_pixel / design_height - 0.0019);
    form->move(0, 0);
    if (rx > 0.98f && rx < 1.05f && ry > 0.98f && ry < 1.05f)
        return;
    form->resize(int(form->width() * rx), int(form->height() * ry));
    // The fonts follow the width; a room as wide as the design (a desk a
    // little shorter than the screen) keeps them.
    const bool same_width = rx > 0.98f && rx < 1.05f;
    // Controls first, while their fonts are still the design fonts. A
    // control shows its panel's font until it is given its own, so each
    // takes its design font scaled, never its panel's font once scaled.
    const auto children = form->findChildren<QWidget*>();
    std::vector<QFont> design_fonts;
    for (QWidget* c : children) design_fonts.push_back(c->font());
    for (qsizetype i = 0; i < children.size(); ++i) {
        QWidget* c = children[i];
        const QRect g = c->geometry();
        c->setGeometry(int(g.x() * rx), int(g.y() * ry), int(g.width() * rx), int(g.height() * ry));
        if (!same_width)
            scale_font(c, design_fonts[i], rx - 0.25);
    }
    if (!same_width)
        scale_font(form, form->font(), rx);
}

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

}  // namespace tarvo
