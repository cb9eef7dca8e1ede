/*
 * Shows the help page in a single reused window, moved to the keyword's anchor, or a short notice
 * when the index page is missing.
 */
#include "platform/help_browser.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include "platform/folders.h"

namespace kv {

QWidget* ShowHelp(QWidget* owner, const QString& keyword) {
  // Closing the window deletes it and clears this pointer, so the next call builds a new one under
  // that call's owner; while it lives, a later owner is ignored.
  static QPointer<QTextBrowser> browser;
  if (!browser) {
    browser = new QTextBrowser(owner);
    browser->setWindowFlag(Qt::Window);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setObjectName("HelpBrowser");
    browser->setWindowTitle("Kelvorama Professional Help");
    browser->resize(640, 520);
    browser->setOpenExternalLinks(false);
  }
  const QString index = QDir(QString::fromStdString(DataDirectory())).filePath("help/index.html");
  QUrl url = QUrl::fromLocalFile(index);
  if (!keyword.isEmpty()) url.setFragment(keyword.toLower());
  if (QFileInfo::exists(index))
    browser->setSource(url);
  else
    browser->setHtml("<h1>Help</h1><p>The help pages were not found in the program's data folder.</p>");
  if (!keyword.isEmpty()) browser->scrollToAnchor(keyword.toLower());
  browser->show();
  browser->raise();
  return browser;
}

}  // namespace kv
