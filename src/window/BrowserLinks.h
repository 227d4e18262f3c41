#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

namespace tavrel {

// Opens a web page in the user's browser through the desktop's opener, and says why when that fails
// (no browser is set up, or it could not start): in the window's banner while the banner's window is
// on the screen, else as a desktop notification, since the request may come from the tray's menu
// while the window is hidden or minimised. Main thread only.
class BrowserLinks
{
public:
    // `failedAction` says what did not happen, as the start of the failure's text ("“Plan” could not
    // be opened in the browser").
    static void openURL(const QUrl& url, const QString& failedAction);
    // The same for a document or page named by its title.
    static void openTitled(const QUrl& url, const QString& title);
    // Several documents' pages (address and title) at once, the openers taking their turns: what
    // failed is said once all have settled, one by its title, several by their number, with the cause
    // of the first.
    static void openTitledPages(const QList<std::pair<QUrl, QString>>& pages);
};

} // namespace tavrel
