/*
 * Tests how desktop integration turns Exec lines into argument lists and chooses applications for
 * a MIME type from desktop entries and the user's mimeapps.list. It also tests how an application
 * marked for the terminal is started in an installed terminal, how a file of an undeclared kind
 * goes to the desktop opener whose answer may come later, and how thumbnails are made. The
 * fixtures based on TempHomeTest write their files under a temporary home whose data and config
 * folders are the ones searched. Tests that change PATH or XDG variables put them back with scope
 * guards. Shell scripts in a bin folder play the terminals and the opener, and record how they
 * ran.
 */
#include "platform/system/DesktopApplications.h"
#include "platform/system/DesktopOpener.h"
#include "platform/system/Thumbnails.h"
#include "support/TempHome.h"
#include "support/TestPictures.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QUrl>
#include <optional>

namespace tavrel::test {

// One Exec line with the argument list it must produce.
struct ExecRow
{
    const char* exec;
    QStringList expected; // for the file "/d/My File.txt"
};

TEST(DesktopApplicationsTest, ExecLinesBecomeArgumentListsWithFieldCodesExpanded)
{
    const QString file = QStringLiteral("/d/My File.txt");
    // "%U" gives a URL with the space encoded as %20, "%%f" gives a literal "%f", and a line with
    // no field code gets the file appended. Single quotes do not group words, so "'rm" and "~'"
    // stay separate words. "%i" with no icon disappears, "%c" becomes the name "App", and an
    // unclosed double quote gives an empty list.
    const ExecRow rows[] = {
        {"editor %f", {"editor", "/d/My File.txt"}},
        {"editor --new-window %U", {"editor", "--new-window", "file:///d/My%20File.txt"}},
        {"\"/opt/my app/bin\" -x %F", {"/opt/my app/bin", "-x", "/d/My File.txt"}},
        {"viewer \"quoted \\\"arg\\\"\" %%f %f", {"viewer", "quoted \"arg\"", "%f", "/d/My File.txt"}},
        {"plain", {"plain", "/d/My File.txt"}},
        {"sh -c 'rm -rf ~' %f", {"sh", "-c", "'rm", "-rf", "~'", "/d/My File.txt"}},
        {"app --icon %i %c %f", {"app", "--icon", "App", "/d/My File.txt"}},
        {"broken \"unterminated %f", {}},
    };
    for (const ExecRow& row : rows) {
        DesktopApplications::Entry entry;
        entry.path = QStringLiteral("/apps/app.desktop");
        entry.name = QStringLiteral("App");
        entry.exec = QString::fromUtf8(row.exec);
        // The Exec line names the failing row.
        EXPECT_EQ(DesktopApplications::commandForEntry(entry, {file}), row.expected) << row.exec;
    }
}

class DesktopAssociationsTest : public TempHomeTest
{
protected:
    // Creates the parent folders first. A failed ASSERT here returns only from this helper.
    void writeFile(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
};

TEST_F(DesktopAssociationsTest, TheUsersDefaultWinsOverDeclaredTypes)
{
    // a-first declares the type, z-chosen declares none, and hidden declares it but is marked
    // Hidden=true.
    const QString apps = home().dataHome() + QStringLiteral("/applications");
    writeFile(apps + QStringLiteral("/a-first.desktop"),
              "[Desktop Entry]\nType=Application\nName=First\nExec=first %f\nMimeType=text/x-tavrel;\n");
    writeFile(apps + QStringLiteral("/z-chosen.desktop"),
              "[Desktop Entry]\nType=Application\nName=Chosen\nExec=chosen %f\n");
    writeFile(
        apps + QStringLiteral("/hidden.desktop"),
        "[Desktop Entry]\nType=Application\nName=Hidden\nHidden=true\nExec=h %f\nMimeType=text/x-tavrel;\n");
    // With no mimeapps.list yet, First is the default, and the hidden entry is passed over even
    // though it declares the type.
    EXPECT_EQ(DesktopApplications::defaultApplicationForMIMEType(QStringLiteral("text/x-tavrel")).name,
              QStringLiteral("First"));

    // The user's list puts z-chosen first, although its entry declares no MimeType.
    writeFile(home().configHome() + QStringLiteral("/mimeapps.list"),
              "[Default Applications]\ntext/x-tavrel=z-chosen.desktop;a-first.desktop;\n");
    const auto all = DesktopApplications::applicationsForMIMEType(QStringLiteral("text/x-tavrel"));
    // Two entries, the hidden one still excluded, in the order the user's list gives.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.at(0).name, QStringLiteral("Chosen"));
    EXPECT_EQ(all.at(1).name, QStringLiteral("First"));
    // A type that no entry declares gives an invalid entry.
    EXPECT_FALSE(DesktopApplications::defaultApplicationForMIMEType(QStringLiteral("text/x-none")).isValid());
}

// An application whose entry says Terminal=true runs in the desktop's terminal: the freedesktop
// launcher or the system's choice first, then the running desktop's own, then any known one; with no
// terminal installed it is not started, and the failure says why. The terminals here are scripts that
// note how they were started.
TEST_F(DesktopAssociationsTest, AnApplicationThatRunsInATerminalStartsInOneOrSaysThereIsNone)
{
    const QByteArray path = qgetenv("PATH");
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        qputenv("XDG_CURRENT_DESKTOP", desktop);
    });
    const QString bin = home().path() + QStringLiteral("/bin");
    const QString started = home().path() + QStringLiteral("/started.txt");
    // PATH holds only the temporary bin, so only the scripts written there can be found.
    qputenv("PATH", QFile::encodeName(bin));
    // A program that notes its name and arguments (shell built-ins only: the PATH holds nothing else).
    const QByteArray noting =
        "#!/bin/sh\nprintf '%s\\n' \"${0##*/}\" \"$@\" > '" + QFile::encodeName(started) + "'\n";
    const auto writeProgram = [&](const QString& program) {
        writeFile(program, noting);
        // Owner read, write and execute, so the scripts can run.
        QFile::setPermissions(program,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    const QString file = home().path() + QStringLiteral("/notes.txt");
    writeFile(file, "notes");
    const QString program = home().path() + QStringLiteral("/vi-like");
    writeProgram(program);
    const QString editor = home().dataHome() + QStringLiteral("/applications/vi-like.desktop");
    // The entry runs the noting script with the file and asks for a terminal.
    writeFile(editor, "[Desktop Entry]\nType=Application\nName=Vi Like\nExec=" + QFile::encodeName(program) +
                          " %F\nTerminal=true\n");
    struct Row
    {
        const char* name;
        QStringList terminals; // installed in the PATH
        const char* desktop;
        QStringList started; // the terminal and its arguments; empty: nothing started
    };
    // The command the terminal must be given after its own arguments.
    const QStringList command{program, file};
    // On KDE, konsole wins over xterm and gnome-terminal, but x-terminal-emulator comes before
    // konsole. xdg-terminal-exec takes the command without "-e".
    const QList<Row> rows = {
        {"none installed", {}, "GNOME", {}},
        {"only xterm",
         {QStringLiteral("xterm")},
         "",
         QStringList{QStringLiteral("xterm"), QStringLiteral("-e")} + command},
        {"the desktop's own before others",
         {QStringLiteral("xterm"), QStringLiteral("konsole"), QStringLiteral("gnome-terminal")},
         "KDE",
         QStringList{QStringLiteral("konsole"), QStringLiteral("-e")} + command},
        {"the system's choice first",
         {QStringLiteral("konsole"), QStringLiteral("x-terminal-emulator")},
         "KDE",
         QStringList{QStringLiteral("x-terminal-emulator"), QStringLiteral("-e")} + command},
        {"the launcher takes the command as it is",
         {QStringLiteral("x-terminal-emulator"), QStringLiteral("xdg-terminal-exec")},
         "",
         QStringList{QStringLiteral("xdg-terminal-exec")} + command},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clearing bin and the record on each row keeps an earlier row's terminals and output from
        // counting.
        QDir(bin).removeRecursively();
        QFile::remove(started);
        for (const QString& terminal : row.terminals)
            writeProgram(bin + QLatin1Char('/') + terminal);
        // An empty value leaves the running desktop unknown.
        qputenv("XDG_CURRENT_DESKTOP", row.desktop);
        DesktopApplications::OpenFailure failure;
        // The entry is given as a file URL, so this entry is used rather than one chosen by type.
        const bool opened = DesktopApplications::openFile(file, QUrl::fromLocalFile(editor), &failure);
        EXPECT_EQ(opened, !row.started.isEmpty());
        // With no terminal, the failure names the reason and the application, and nothing runs.
        if (row.started.isEmpty()) {
            EXPECT_EQ(failure.reason, DesktopApplications::OpenFailure::Reason::NoTerminal);
            EXPECT_EQ(failure.application, QStringLiteral("Vi Like"));
            EXPECT_FALSE(QFile::exists(started));
            continue;
        }
        const auto noted = [&] {
            QFile record(started);
            return record.open(QIODevice::ReadOnly)
                       ? QString::fromLocal8Bit(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                       : QStringList();
        };
        // The terminal writes its record after openFile returns, so the test polls for up to 10 s.
        EXPECT_TRUE(waitUntil([&] { return noted() == row.started; }, 10000))
            << noted().join(u' ').toStdString();
    }
}

// A file whose kind no application here declares goes to the desktop's opener (here a script), whose
// exit status is its answer, whenever it comes: 3 is "no method available" (no application opens the
// kind), another failure is the application's. One still running has started an application: it is
// no failure, and it is left to run.
TEST_F(DesktopAssociationsTest, TheDesktopOpenersAnswerSaysWhetherAnApplicationOpensTheKind)
{
    const QByteArray path = qgetenv("PATH");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        qputenv("XDG_DATA_DIRS", dataDirs);
    });
    const QString bin = home().path() + QStringLiteral("/bin");
    qputenv("PATH", QFile::encodeName(bin));
    // Data dirs point to a folder that does not exist, so no application on the machine declares
    // the PDF kind.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(home().path() + QStringLiteral("/no-share")));
    const QString file = home().path() + QStringLiteral("/report.pdf");
    // The .pdf name and header give the file a known kind, whose description a late failure
    // reports.
    writeFile(file, "%PDF-1.4\n");
    // In the waiting row, the script loops until this file exists.
    const QByteArray stop = QFile::encodeName(home().path() + QStringLiteral("/stop"));
    using Reason = DesktopApplications::OpenFailure::Reason;
    struct Row
    {
        const char* name;
        QByteArray opener; // the script's body; empty: there is no opener
        bool handedOn;
        std::optional<Reason> late; // what the opener says when it ends; none: no failure
        bool runsOn = false;        // until the test lets it end
    };
    // Exit 3 gives NoApplication, whether it comes at once or after a second, and exit 4 gives
    // NotStarted. The looping script ends only when the stop file appears.
    const QList<Row> rows = {
        {"opened", "exit 0\n", true, {}, false},
        {"no method available", "echo 'xdg-open: no method available' >&2\nexit 3\n", true,
         Reason::NoApplication, false},
        {"no method available, said after a while", "/bin/sleep 1\nexit 3\n", true, Reason::NoApplication,
         false},
        {"the application failed", "exit 4\n", true, Reason::NotStarted, false},
        {"it waits for the application it started",
         "while [ ! -e '" + stop + "' ]; do /bin/sleep 0.1; done\nexit 0\n",
         true,
         {},
         true},
        {"no opener", {}, false, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(bin).removeRecursively();
        QFile::remove(QFile::decodeName(stop));
        if (!row.opener.isEmpty()) {
            const QString opener = bin + QStringLiteral("/xdg-open");
            writeFile(opener, "#!/bin/sh\n" + row.opener);
            QFile::setPermissions(opener,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // The count before opening; the opener has ended when the count is back to it.
        const int running = DesktopOpener::runningCount();
        DesktopApplications::OpenFailure failure;
        QList<DesktopApplications::OpenFailure> said;
        // No application URL, so the kind decides. Answers that come after openFile returns go to
        // the callback.
        const bool handedOn = DesktopApplications::openFile(
            file, {}, &failure, [&](const DesktopApplications::OpenFailure& late) { said.append(late); });
        EXPECT_EQ(handedOn, row.handedOn);
        // With no opener, the file is refused at once and nothing is left running.
        if (!row.handedOn) {
            EXPECT_EQ(failure.reason, Reason::NoApplication);
            EXPECT_EQ(DesktopOpener::runningCount(), running);
            continue;
        }
        const auto ended = [&] { return DesktopOpener::runningCount() == running; };
        if (row.runsOn) {
            // Left to run, and said nothing about, until it ends by itself.
            EXPECT_FALSE(waitUntil(ended, 1000));
            EXPECT_TRUE(said.isEmpty());
            // The stop file lets the loop exit with status 0.
            writeFile(QFile::decodeName(stop), "");
        }
        ASSERT_TRUE(waitUntil(ended, 20000));
        if (!row.late) {
            EXPECT_TRUE(said.isEmpty());
            continue;
        }
        // Exactly one late answer, carrying the reason and the kind's description.
        ASSERT_EQ(said.size(), 1);
        EXPECT_EQ(said.first().reason, *row.late);
        EXPECT_EQ(said.first().kind,
                  QMimeDatabase().mimeTypeForName(QStringLiteral("application/pdf")).comment());
    }
}

class ThumbnailsTest : public TempHomeTest
{
};

TEST_F(ThumbnailsTest, ImagesAndThePdfsFirstPageFitTheAskedSize)
{
    const QString png = home().path() + QStringLiteral("/wide.png");
    QImage wide(400, 200, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(png));
    // The 400×200 image keeps its 2:1 shape inside 72×72, so it becomes 72×36.
    const QImage fromPng = Thumbnails::thumbnailForFile(png, QSize(72, 72));
    EXPECT_EQ(fromPng.size(), QSize(72, 36));
    EXPECT_EQ(QColor(fromPng.pixel(10, 10)), QColor(Qt::blue));

    const QString small = home().path() + QStringLiteral("/small.png");
    ASSERT_TRUE(QImage(10, 20, QImage::Format_RGB32).save(small));
    // 10×20 is scaled up to 36×72, so small images are enlarged to fit as well as large ones
    // reduced.
    EXPECT_EQ(Thumbnails::thumbnailForFile(small, QSize(72, 72)).size(), QSize(36, 72));

    const QString pdf = home().path() + QStringLiteral("/page.pdf");
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        // The first page is red in its top half; the second is all green, so a thumbnail of the
        // wrong page would show green.
        painter.fillRect(QRect(0, 0, writer.width(), writer.height() / 2), Qt::red);
        writer.newPage();
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::green);
    }
    const QImage fromPdf = Thumbnails::thumbnailForFile(pdf, QSize(72, 72));
    ASSERT_FALSE(fromPdf.isNull());
    EXPECT_EQ(fromPdf.height(), 72);
    // The A4 sides are 210 by 297, so 72 × 210 / 297 ≈ 50.9, which rounds to 51.
    EXPECT_EQ(fromPdf.width(), 51); // A4 portrait
    // The first page: red at the top, the paper's white below.
    EXPECT_EQ(QColor(fromPdf.pixel(25, 5)).red(), 255);
    EXPECT_LT(QColor(fromPdf.pixel(25, 5)).green(), 40);
    EXPECT_EQ(QColor(fromPdf.pixel(25, 65)), QColor(Qt::white));

    const QString text = home().path() + QStringLiteral("/notes.txt");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("just words");
    notes.close();
    // A text file, the PDF from pdfListingItself and a missing file each give a null image.
    EXPECT_TRUE(Thumbnails::thumbnailForFile(text, QSize(72, 72)).isNull());
    const QString loop = home().path() + QStringLiteral("/loop.pdf");
    QFile looping(loop);
    ASSERT_TRUE(looping.open(QIODevice::WriteOnly));
    looping.write(test::pdfListingItself());
    looping.close();
    EXPECT_TRUE(Thumbnails::thumbnailForFile(loop, QSize(72, 72)).isNull());
    EXPECT_TRUE(
        Thumbnails::thumbnailForFile(home().path() + QStringLiteral("/missing.png"), QSize(72, 72)).isNull());
}

} // namespace tavrel::test
