/*
 * Joins a toolbar, an address box and a page widget into a small browser window. Addresses from
 * the box, the Home and Search buttons and the first show all pass through go_to(), which hands
 * them to the page. The page's signals keep busy_ up to date, and a short timer started with each
 * request turns that flag into the window title. The page widget is chosen in the constructor, so
 * a page maker has to be registered before the window is built.
 */
#include "frmbrowser.h"
#include "core/layout_units.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tarvo {

namespace {

// Shared by all web windows but read only while one is being built; a later change leaves open
// windows with the page they have.
WebPageMaker web_page_maker = nullptr;

// The page without a page engine: the address asked for, and a word that
// no page can be shown.
class TextPage : public WebPage {
public:
    explicit TextPage(QWidget* parent) : WebPage(parent), view_(new QTextBrowser(this))
    {
        view_->setOpenExternalLinks(false);
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(view_);
    }
    void load(const QUrl& url) override
    {
        // The address is escaped because it is placed inside HTML, where a character such as <
        // would otherwise be read as markup.
        view_->setHtml("<p>" + url.toString().toHtmlEscaped() +
                       "</p><p>This build of the program has no web page engine.</p>");
    }
    QString title() const override
    {
        return view_->documentTitle();
    }

private:
    QTextBrowser* view_;
};

}  // namespace

void set_web_page_maker(WebPageMaker maker)
{
    web_page_maker = maker;
}

const char* const frmBrowser::default_address = "https://www.google.com/";
const char* const frmBrowser::home_page = "https://www.google.com/";
const char* const frmBrowser::search_page = "https://www.google.com/";

frmBrowser::frmBrowser(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmBrowser");
    setWindowTitle("frmBrowser");

    tbToolBar = new QToolBar(this);
    tbToolBar->setObjectName("tbToolBar");
    tbToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    struct Button {
        const char* key;
        QStyle::StandardPixmap icon;
    };
    static const Button buttons[] = {
        {"Back", QStyle::SP_ArrowBack},   {"Forward", QStyle::SP_ArrowForward},
        {"Stop", QStyle::SP_BrowserStop}, {"Refresh", QStyle::SP_BrowserReload},
        {"Home", QStyle::SP_DirHomeIcon}, {"Search", QStyle::SP_FileDialogContentsView},
    };
    for (const Button& b : buttons) {
        // One key serves as caption, object name and the word tbToolBar_ButtonClick() compares, so
        // a changed key must be changed there too. The lambda below copies it, since the button
        // outlives this loop.
        const QString key = QString::fromLatin1(b.key);
        QAction* a = tbToolBar->addAction(style()->standardIcon(b.icon), key);
        a->setObjectName(key);
        connect(a, &QAction::triggered, this, [this, key] { tbToolBar_ButtonClick(key); });
    }

    picAddress = new QWidget(this);
    picAddress->setObjectName("picAddress");
    lblAddress = new QLabel("&Address:", picAddress);
    lblAddress->setObjectName("lblAddress");
    cboAddress = new QComboBox(picAddress);
    cboAddress->setObjectName("cboAddress");
    cboAddress->setEditable(true);
    // A new address confirmed with Enter is put at the top of the list, above the default one.
    cboAddress->setInsertPolicy(QComboBox::InsertAtTop);
    cboAddress->addItem(QString::fromLatin1(default_address));
    lblAddress->setBuddy(cboAddress);
    auto* addr = new QVBoxLayout(picAddress);
    addr->setContentsMargins(px(50) + 1, 0, px(100), 0);
    addr->setSpacing(px(15) + 1);
    addr->addWidget(lblAddress);
    addr->addWidget(cboAddress);

    brwWebBrowser = web_page_maker ? web_page_maker(this) : new TextPage(this);
    connect(brwWebBrowser, &WebPage::loadStarted, this, [this] { busy_ = true; });
    connect(brwWebBrowser, &WebPage::loadFinished, this, [this] {
        busy_ = false;
        brwWebBrowser_DownloadComplete();
    });
    connect(brwWebBrowser, &WebPage::titleChanged, this, [this] { brwWebBrowser_DownloadComplete(); });
    brwWebBrowser->setObjectName("brwWebBrowser");

    timTimer = new QTimer(this);
    timTimer->setObjectName("timTimer");
    timTimer->setInterval(5);
    connect(timTimer, &QTimer::timeout, this, &frmBrowser::timTimer_Timer);

    // A click on an entry, or Enter typed in the box.
    connect(cboAddress, qOverload<int>(&QComboBox::activated), this, &frmBrowser::cboAddress_Click);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, px(100), px(100));
    lay->setSpacing(2);
    lay->addWidget(tbToolBar);
    lay->addWidget(picAddress);
    lay->addWidget(brwWebBrowser, 1);
    resize(800, 600);
}

QString frmBrowser::page_title() const
{
    return brwWebBrowser->title();
}

void frmBrowser::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Show events come again whenever the window is hidden and reshown; the flag keeps the page
    // the user had reached. Loading here rather than in the constructor also leaves the caller
    // time to set start_address.
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
    }
}

void frmBrowser::Form_Load()
{
    if (!start_address.isEmpty()) {
        cboAddress->setEditText(start_address);
        cboAddress->insertItem(0, start_address);
        timTimer->start();
        go_to(start_address);
        return;
    }
    timTimer->start();
    go_to(QString::fromLatin1(home_page));
}

void frmBrowser::go_to(const QString& address)
{
    // Typed text is completed to a full address, so a bare host name gets its scheme. Text that
    // makes no valid address is dropped and the present page stays.
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (!url.isValid())
        return;
    brwWebBrowser->load(url);
}

void frmBrowser::tbToolBar_ButtonClick(const QString& key)
{
    timTimer->start();
    if (key == "Back")
        brwWebBrowser->back();
    else if (key == "Forward")
        brwWebBrowser->forward();
    else if (key == "Refresh")
        brwWebBrowser->reload();
    else if (key == "Stop") {
        // Stop undoes the timer start above and clears busy_ itself, so the title returns at once
        // without waiting for the page to report that loading has finished.
        timTimer->stop();
        brwWebBrowser->stop();
        busy_ = false;
        setWindowTitle(page_title());
    }
    if (key == "Home")
        go_to(QString::fromLatin1(home_page));
    else if (key == "Search")
        go_to(QString::fromLatin1(search_page));
}

void frmBrowser::cboAddress_Click()
{
    if (rearranging_)
        return;
    timTimer->start();
    go_to(cboAddress->currentText());
}

void frmBrowser::timTimer_Timer()
{
    // The timer keeps ticking while the page loads. The first tick that finds it idle stops the
    // timer and puts the page's title back.
    if (busy_) {
        setWindowTitle("Working...");
        return;
    }
    timTimer->stop();
    setWindowTitle(page_title());
}

void frmBrowser::brwWebBrowser_DownloadComplete()
{
    const QString t = page_title();
    // A page without a title leaves the window's caption as it is.
    if (!t.isEmpty())
        setWindowTitle(t);
}

}  // namespace tarvo
