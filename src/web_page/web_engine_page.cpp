/*
 * Puts a Qt WebEngine view behind the WebPage interface and registers a function that makes such
 * pages. The page passes its calls to the view, and the view's signals come back out as the page's
 * own. Built without TARVO_HAVE_WEBENGINE, use_web_engine_pages does nothing.
 */
#include "web_page/web_engine_page.h"

#include "core/dbserver.h"
#include "main_window/forms/frmbrowser.h"

#ifdef TARVO_HAVE_WEBENGINE
#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWebEngineView>
#endif

namespace tarvo {

#ifdef TARVO_HAVE_WEBENGINE
namespace {

class WebEnginePage : public WebPage {
public:
    // The view is a child of the page, so Qt deletes it along with the page.
    explicit WebEnginePage(QWidget* parent) : WebPage(parent), view_(new QWebEngineView(this))
    {
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(view_);
        connect(view_, &QWebEngineView::loadStarted, this, &WebPage::loadStarted);
        connect(view_, &QWebEngineView::loadFinished, this, &WebPage::loadFinished);
        connect(view_, &QWebEngineView::titleChanged, this, &WebPage::titleChanged);
    }
    void load(const QUrl& url) override
    {
        view_->load(url);
    }
    void back() override
    {
        view_->back();
    }
    void forward() override
    {
        view_->forward();
    }
    void reload() override
    {
        view_->reload();
    }
    void stop() override
    {
        view_->stop();
    }
    QString title() const override
    {
        return view_->title();
    }

private:
    QWebEngineView* view_;
};

WebPage* make_web_engine_page(QWidget* parent)
{
    return new WebEnginePage(parent);
}

}  // namespace
#endif

void use_web_engine_pages()
{
#ifdef TARVO_HAVE_WEBENGINE
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The page engine's sandbox cannot run for the root user.
    if (running_as_root() && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Only the function's address is handed over; no view is created here, before the application
    // object exists.
    set_web_page_maker(&make_web_engine_page);
#endif
}

}  // namespace tarvo
