#include "form_util.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tarvo {

namespace {
constexpr double twips_per_pixel = 15.0;

void scale_font(QWidget* w, double f)
{
    if (f <= 0)
        return;
    QFont font = w->font();
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * f);
        w->setFont(font);
    }
}
}  // namespace

void fit_form_to_screen(int design_width_twips, int design_height_twips, QWidget* form)
{
    const QScreen* s = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    fit_form_to_screen(design_width_twips, design_height_twips, form, s ? s->size() : QSize(1024, 768));
}

void fit_form_to_screen(int design_width_twips, int design_height_twips, QWidget* form, QSize screen_px)
{
    if (!form || form->isMinimized() || form->isMaximized())
        return;
    const float rx = float(screen_px.width() * twips_per_pixel / design_width_twips);
    const float ry = float(screen_px.height() * twips_per_pixel / design_height_twips - 0.0019);
    form->move(0, 0);
    if (rx > 0.98f && rx < 1.05f && ry > 0.98f && ry < 1.05f)
        return;
    form->resize(int(form->width() * rx), int(form->height() * ry));
    // Controls first, while their fonts are still the design fonts.
    const auto children = form->findChildren<QWidget*>();
    for (QWidget* c : children) {
        const QRect g = c->geometry();
        c->setGeometry(int(g.x() * rx), int(g.y() * ry), int(g.width() * rx), int(g.height() * ry));
        scale_font(c, rx - 0.25);
    }
    scale_font(form, rx);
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
