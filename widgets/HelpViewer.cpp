/*
 * Shows topics of the HTML help file in one browser window. HelpViewer makes the window on first
 * use and CloseHelpViewer deletes it; both work on the same function-local pointer, so a request
 * after closing builds a new window. ShowContext finds the path, reads the file, settles the
 * context and checks the topic before it touches the browser, so a failed request leaves the topic
 * on display as it was.
 */
#include "widgets/HelpViewer.h"

#include <cstdlib>
#include <cstring>

#include <QFile>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/Help.h"
#include "widgets/Dialogs.h"
#include "widgets/Forms.h"

namespace widgets {

namespace {
THelpViewer*& Viewer() {
    static THelpViewer* viewer = nullptr;
    return viewer;
}
}  // namespace

// Qt::Window makes this a top-level window even when a parent is given.
THelpViewer::THelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(false);
    layout->addWidget(browser_);
    resize(560, 440);
    const std::string title =
        (Application && !Application->Title().empty() ? Application->Title() : "Kelvane");
    setWindowTitle(ToQt(title + " Help"));
}

namespace {

int32_t& MainHelpContext() {
    static int32_t context = 0;
    return context;
}

// The program's main topic: the context set, else the first anchor "ctx<n>" of the file.
int32_t MainContext(const std::string& html) {
    if (MainHelpContext() > 0) return MainHelpContext();
    for (const char* attr : {"name=\"ctx", "id=\"ctx"}) {
        const std::size_t at = html.find(attr);
        if (at == std::string::npos) continue;
        // atoi stops at the closing quote, so name="ctx1000" gives 1000. Only the first match of
        // each attribute is tried, and name= is searched through the whole file before id=.
        const int32_t n = std::atoi(html.c_str() + at + std::strlen(attr));
        if (n > 0) return n;
    }
    return 0;
}

}  // namespace

void SetMainHelpContext(int32_t context) {
    MainHelpContext() = context;
}

bool THelpViewer::ShowContext(const std::string& helpFile, int32_t context) {
    const std::string path = platform::HelpHtmlPath(helpFile);
    if (path.empty()) {
        MessageBox("Cannot find the help file " + helpFile + ".", "Help", MB_OK | MB_ICONSTOP);
        return false;
    }
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBox("Cannot open the help file " + path + ".", "Help", MB_OK | MB_ICONSTOP);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // A context of 0 or below is replaced before the topic check, so the main topic must pass that
    // check too.
    if (context <= 0) context = MainContext(bytes.toStdString());
    if (!platform::HelpHasTopic(bytes.toStdString(), context)) {
        MessageBox("The help file " + path + " has no topic for help context " +
                       std::to_string(context) + ".",
                   "Help", MB_OK | MB_ICONSTOP);
        return false;
    }
    QUrl url = QUrl::fromLocalFile(QString::fromLocal8Bit(path.c_str()));
    url.setFragment(QString::fromStdString(platform::HelpAnchor(context)));
    browser_->setSource(url);
    browser_->scrollToAnchor(url.fragment());
    show();
    raise();
    activateWindow();
    return true;
}

std::string THelpViewer::CurrentAnchor() const {
    return browser_->source().fragment().toStdString();
}

THelpViewer& HelpViewer() {
    if (!Viewer()) Viewer() = new THelpViewer();
    return *Viewer();
}

void CloseHelpViewer() {
    // Deleting null does nothing, so closing twice is harmless; the reset lets HelpViewer build a
    // new window.
    delete Viewer();
    Viewer() = nullptr;
}

}  // namespace widgets
