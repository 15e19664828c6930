// A plain web browser inside the main window ("Web" under Utilities), for
// looking things up without leaving the program. Keeps nothing between runs.
// The page itself comes from the page engine the program registers at
// start-up (Qt WebEngine, src/web_page); where none is registered (the
// tests, a build without Qt WebEngine) the window shows the address it was
// asked for without a page engine.
#pragma once

#include <QUrl>
#include <QWidget>

class QComboBox;
class QLabel;
class QTimer;
class QToolBar;

namespace tarvo {

// The page the web window shows. The window asks it for pages and follows
// its loading state; a page engine gives its own view behind this face.
class WebPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void load(const QUrl& url) = 0;
    virtual void back() {}
    virtual void forward() {}
    virtual void reload() {}
    virtual void stop() {}
    virtual QString title() const = 0;

signals:
    void loadStarted();
    void loadFinished();
    void titleChanged();
};

// Makes the page of a web window that is being built; registered once at
// start-up, before the first web window opens. Null: no page engine.
using WebPageMaker = WebPage* (*)(QWidget* parent);
void set_web_page_maker(WebPageMaker maker);

class frmBrowser : public QWidget {
    Q_OBJECT
public:
    explicit frmBrowser(QWidget* parent = nullptr);

    // The address the address box starts with, and the home and search pages.
    static const char* const default_address;
    static const char* const home_page;
    static const char* const search_page;

    // Set before the window is shown to open at another address (no caller does today).
    QString start_address;

    QToolBar* tbToolBar;
    QWidget* picAddress;
    QLabel* lblAddress;
    QComboBox* cboAddress;
    WebPage* brwWebBrowser;
    QTimer* timTimer;

    bool busy() const
    {
        return busy_;
    }
    QString page_title() const;

public slots:
    void Form_Load();
    void tbToolBar_ButtonClick(const QString& key);
    void cboAddress_Click();
    void timTimer_Timer();
    void brwWebBrowser_DownloadComplete();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void go_to(const QString& address);
    bool loaded_ = false;
    bool busy_ = false;
    bool rearranging_ = false;  // on while the address list is being rearranged
};

}  // namespace tarvo
