/*
 * Tests how ApplicationMenu builds the "open with" submenu and how ApplicationChooser lists
 * applications, using a desktop set up entirely inside a temporary home. SetUp points
 * XDG_DATA_DIRS at a folder holding only a link to the system's MIME database, and XDG_CONFIG_DIRS
 * at an empty folder. File types therefore still resolve, but only the desktop files and the
 * mimeapps.list written here are found. It writes five applications and makes Reader the default
 * for PDF and Editor the default for plain text; TearDown restores both variables. Each test
 * rebuilds a menu or opens a chooser for a file name and compares the titles and item properties
 * in order.
 */
#include "documents/ApplicationMenu.h"

#include "common/ApplicationChooser.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "support/TempHome.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// A desktop of our own: applications and associations only in the temporary home.
class ApplicationMenuTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Saved so that TearDown can restore them even if they were unset, in which case the empty
        // value is put back.
        savedDataDirs = qgetenv("XDG_DATA_DIRS");
        savedConfigDirs = qgetenv("XDG_CONFIG_DIRS");
        // The system's types stay known; its applications do not.
        const QString data = home().path() + QStringLiteral("/system-data");
        QDir().mkpath(data);
        // Searches the saved data folders, or the usual pair when none were set, for a MIME
        // database. Only the first one found is linked, because the exists check skips the later
        // ones.
        for (const QString& folder :
             QString::fromLocal8Bit(savedDataDirs.isEmpty() ? "/usr/local/share:/usr/share" : savedDataDirs)
                 .split(u':', Qt::SkipEmptyParts))
            if (QFileInfo(folder + QStringLiteral("/mime")).isDir() &&
                !QFileInfo::exists(data + QStringLiteral("/mime")))
                QFile::link(folder + QStringLiteral("/mime"), data + QStringLiteral("/mime"));
        // Set only after the loop, because the loop reads the folders that were in use before.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(data));
        QDir().mkpath(home().path() + QStringLiteral("/empty"));
        // An empty config folder keeps system-wide mimeapps.list files from changing which
        // applications are defaults.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(home().path() + QStringLiteral("/empty")));
        // Each type list ends with ';', as the desktop-entry format separates types.
        application("org.example.Reader", "Reader", "application/pdf;");
        application("alpha", "Alpha Viewer", "application/pdf;image/png;");
        application("zeta", "Zeta", "application/pdf;");
        application("tavrel", "Tavrel", "application/pdf;"); // this program: never offered
        application("editor", "Editor", "text/plain;");
        // Written in the home's configHome, the only config folder still searched, so these are
        // the defaults the menu sees.
        write(home().configHome() + QStringLiteral("/mimeapps.list"),
              "[Default Applications]\napplication/pdf=org.example.Reader.desktop\n"
              "text/plain=editor.desktop\n");
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_DIRS", savedDataDirs);
        qputenv("XDG_CONFIG_DIRS", savedConfigDirs);
        TempHomeTest::TearDown();
    }
    static void write(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // On failure the ASSERT returns from this helper only, so the caller goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    QString desktopFile(const char* id)
    {
        return home().dataHome() + QStringLiteral("/applications/") + QLatin1String(id) +
               QStringLiteral(".desktop");
    }
    // Exec names /bin/true, so every entry has a program that exists.
    void application(const char* id, const char* name, const char* types)
    {
        write(desktopFile(id), QByteArray("[Desktop Entry]\nType=Application\nName=") + name +
                                   "\nExec=/bin/true %f\nMimeType=" + types + "\n");
    }
    // The submenu as the interface file makes it: the default application's item, then the fixed
    // items from the one tagged 200.
    void makeMenu()
    {
        // Each call replaces the previous menu along with all its actions.
        menu = std::make_unique<QMenu>();
        menu->addAction(UserInterfaceItem::makeAction(QStringLiteral("Default"), QStringLiteral("openWith:"),
                                                      menu.get()));
        // The tag marks where the fixed items start; rebuild puts the generated entries in front
        // of it.
        menu->addAction(UserInterfaceItem::makeAction(QStringLiteral("Other…"),
                                                      QStringLiteral("chooseApplication:"), menu.get(),
                                                      ApplicationMenu::kFixedItemsTag));
    }
    QStringList titles() const
    {
        QStringList found;
        // Separators are recorded as "-" so that they appear in the expected title lists.
        for (QAction* item : menu->actions())
            found << (item->isSeparator() ? QStringLiteral("-") : item->text());
        return found;
    }

    QByteArray savedDataDirs;
    QByteArray savedConfigDirs;
    std::unique_ptr<QMenu> menu;
    // Passed to rebuild as the target; the tests check that generated items point back to it.
    QObject target;
};

TEST_F(ApplicationMenuTest, TheSubmenuListsTheKindsApplicationsOnceEachTimeItIsRebuilt)
{
    makeMenu();
    struct Row
    {
        const char* fileName;
        QStringList titles;
    };
    const QString other = QStringLiteral("Other…");
    const QString web = StringTable::text(QStringLiteral("OpenGoogleDocs"));
    // Report.pdf appears more than once so that repeated rebuilds are shown to replace the entries
    // instead of adding more. Tavrel is absent even though it takes PDF.
    const Row rows[] = {
        {"Report.pdf", {"Reader", "-", web, "Zeta", "Alpha Viewer", other}},
        {"Report.pdf", {"Reader", "-", web, "Zeta", "Alpha Viewer", other}},
        // A kind no application takes: the text editor stands in.
        {"archive.unknownkind", {"Editor", "-", web, other}},
        // Only the extension counts; the default is the first association, then the others.
        {"photo.png", {"Alpha Viewer", "-", web, other}},
        {"Report.pdf", {"Reader", "-", web, "Zeta", "Alpha Viewer", other}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fileName);
        ApplicationMenu::rebuild(menu.get(), QString::fromLatin1(row.fileName), &target);
        // Each rebuild must give exactly the listed titles, including the separator and the
        // browser item.
        EXPECT_EQ(titles(), row.titles);
    }
    // Checked after the last row, so these are the Report.pdf items: 0 Reader, 1 separator, 2
    // browser, 3 Zeta, 4 Alpha Viewer, 5 Other….
    const QList<QAction*> items = menu->actions();
    // Application items carry the URL of their desktop file as the represented object.
    EXPECT_EQ(UserInterfaceItem::representedObject(items[0]).toUrl(),
              QUrl::fromLocalFile(desktopFile("org.example.Reader")));
    EXPECT_EQ(UserInterfaceItem::command(items[2]), QStringLiteral("openInBrowser:"));
    EXPECT_EQ(UserInterfaceItem::tag(items[2]), ApplicationMenu::kBrowserTag);
    EXPECT_EQ(UserInterfaceItem::target(items[2]), &target);
    EXPECT_EQ(UserInterfaceItem::command(items[3]), QStringLiteral("openWith:"));
    EXPECT_EQ(UserInterfaceItem::target(items[3]), &target);
    EXPECT_EQ(UserInterfaceItem::representedObject(items[3]).toUrl(),
              QUrl::fromLocalFile(desktopFile("zeta")));
    EXPECT_EQ(UserInterfaceItem::representedObject(items[4]).toUrl(),
              QUrl::fromLocalFile(desktopFile("alpha")));
    EXPECT_EQ(UserInterfaceItem::command(items[5]), QStringLiteral("chooseApplication:"));
}

TEST_F(ApplicationMenuTest, WithoutItsFixedItemsTheSubmenuIsRebuiltToItsEndWithoutDuplicates)
{
    // A submenu that lost the item tagged 200 (or never had it): the old entries go up to its end.
    menu = std::make_unique<QMenu>();
    menu->addAction(
        UserInterfaceItem::makeAction(QStringLiteral("Default"), QStringLiteral("openWith:"), menu.get()));
    const QStringList expected{QStringLiteral("Reader"), QStringLiteral("-"),
                               StringTable::text(QStringLiteral("OpenGoogleDocs")), QStringLiteral("Zeta"),
                               QStringLiteral("Alpha Viewer")};
    // Rebuilding twice must give the same list, so entries left from the first opening are removed
    // up to the menu's end.
    for (int opening = 0; opening < 2; ++opening) {
        ApplicationMenu::rebuild(menu.get(), QStringLiteral("Report.pdf"), &target);
        EXPECT_EQ(titles(), expected) << "opening " << opening;
    }
    // An empty submenu stays empty.
    QMenu empty;
    // A menu with no actions gets no generated entries at all.
    ApplicationMenu::rebuild(&empty, QStringLiteral("Report.pdf"), &target);
    EXPECT_TRUE(empty.actions().isEmpty());
}

// Other…'s chooser offers every installed application by name and icon, as the desktop's own dialog
// does: the document kind's first (the default one leading), then the others by name; never entries
// the desktop's menus leave out, deleted ones, ones whose program is missing, nor this program.
TEST_F(ApplicationMenuTest, OtherOffersTheInstalledApplicationsByNameAndIconTheKindsFirst)
{
    // Bravo Paint declares no MIME types, so it may only appear among the other applications.
    write(desktopFile("paint"), "[Desktop Entry]\nType=Application\nName=Bravo Paint\nIcon=image-x-generic\n"
                                "Exec=/bin/true %f\n");
    // These entries are left out in turn: hidden from menus, marked deleted, missing program, not
    // an application.
    write(desktopFile("settings-helper"),
          "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\nExec=/bin/true %f\n");
    write(desktopFile("gone"), "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\nExec=/bin/true\n");
    write(desktopFile("uninstalled"), "[Desktop Entry]\nType=Application\nName=Uninstalled\n"
                                      "TryExec=/nonexistent/program\nExec=/nonexistent/program %f\n");
    write(desktopFile("link"), "[Desktop Entry]\nType=Link\nName=A Link\nURL=http://127.0.0.1/\n");
    // The chooser takes the applications returned for the file name.
    ApplicationChooser chooser(nullptr, QStringLiteral("Report.pdf"),
                               ApplicationMenu::applicationsForFileName(QStringLiteral("Report.pdf")));
    QStringList rows;
    for (int row = 0; row < chooser.list()->count(); ++row) {
        const QListWidgetItem* item = chooser.list()->item(row);
        // Headers are not selectable; they are written in brackets so they can be told apart from
        // applications.
        const bool application = item->flags() & Qt::ItemIsSelectable;
        rows << (application ? item->text() : QStringLiteral("[%1]").arg(item->text()));
        if (application) {
            // Every application row must show an icon, including those that declare none.
            EXPECT_FALSE(item->icon().isNull()) << item->text().toStdString();
        }
    }
    EXPECT_EQ(
        rows,
        (QStringList{QStringLiteral("[%1]").arg(StringTable::text(QStringLiteral("SuggestedApplications"))),
                     QStringLiteral("Reader"), QStringLiteral("Alpha Viewer"), QStringLiteral("Zeta"),
                     QStringLiteral("[%1]").arg(StringTable::text(QStringLiteral("OtherApplications"))),
                     QStringLiteral("Bravo Paint"), QStringLiteral("Editor")}));
    // The default one is ready to take; a header is never taken.
    EXPECT_EQ(chooser.selectedApplication(), QUrl::fromLocalFile(desktopFile("org.example.Reader")));
    EXPECT_TRUE(chooser.chooseButton()->isEnabled());
    // Row 0 is the suggested-applications header. Selecting it leaves no valid application, and
    // the choose button is disabled.
    chooser.list()->setCurrentRow(0);
    EXPECT_FALSE(chooser.selectedApplication().isValid());
    EXPECT_FALSE(chooser.chooseButton()->isEnabled());
}

} // namespace
} // namespace tavrel
