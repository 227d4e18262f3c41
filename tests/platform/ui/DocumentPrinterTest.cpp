/*
 * Checks that DocumentPrinter sorts files by kind, prints PDFs, images and text through a QPrinter
 * set to PDF output, and refuses other kinds and unreadable PDFs with an error message. Each test
 * works in a temporary home from TempHomeTest. makePdf writes numbered PDFs there with QPdfWriter.
 * printToPdf prints a file to a sibling .printed.pdf and counts that file's pages with
 * QPdfDocument, so the counts show that no page was dropped or added.
 */
#include "platform/ui/DocumentPrinter.h"

#include "platform/ui/StringTable.h"
#include "support/TempHome.h"
#include "support/TestPictures.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

class DocumentPrinterTest : public test::TempHomeTest
{
protected:
    // Joins a bare file name onto the temporary home directory, where every input and output of
    // these tests lives.
    QString path(const char* name) { return home().path() + QLatin1Char('/') + QLatin1String(name); }
    // A PDF of that many pages, each with its number written on it.
    QString makePdf(const char* name, int pages)
    {
        const QString file = path(name);
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A5));
        QPainter painter(&writer);
        // The writer opens on the first page, so newPage is called only between pages: three pages
        // take two newPage calls.
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(QPointF(200, 200), QStringLiteral("Page %1").arg(page + 1));
        }
        // Ending the painter finishes the PDF, which has to happen before the file is read back.
        painter.end();
        return file;
    }
    // Prints the file into a PDF file; answers the pages it holds (-1 when it is no readable PDF).
    int printToPdf(const QString& file, QString* error)
    {
        // The output sits next to the input with a suffix added, so notes.txt prints to
        // notes.txt.printed.pdf.
        const QString output = file + QStringLiteral(".printed.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        // A refused print yields 0, which differs from -1 for output that QPdfDocument cannot
        // load, so the tests can tell a refusal from broken output.
        if (!DocumentPrinter::printFile(file, &printer, error))
            return 0;
        QPdfDocument printed;
        if (printed.load(output) != QPdfDocument::Error::None)
            return -1;
        return printed.pageCount();
    }
};

TEST_F(DocumentPrinterTest, PdfImagesAndTextPrintPageByPage)
{
    // A 320 by 200 filled image and two lines of text with non-ASCII characters; the rows below
    // expect each to print on one page.
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path("photo.png")));
    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("First line\nSecond line – ünïcode\n");
    text.close();

    struct Row
    {
        QString file;
        DocumentPrinter::Kind kind;
        int pages;
    };
    const Row rows[] = {
        {makePdf("report.pdf", 3), DocumentPrinter::Kind::Pdf, 3},
        {makePdf("one.pdf", 1), DocumentPrinter::Kind::Pdf, 1},
        {path("photo.png"), DocumentPrinter::Kind::Image, 1},
        {path("notes.txt"), DocumentPrinter::Kind::Text, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        // The kind is checked separately from printing, so a file that happens to print but is
        // sorted wrongly still fails.
        EXPECT_EQ(DocumentPrinter::kindOfFile(row.file), row.kind);
        QString error;
        EXPECT_EQ(printToPdf(row.file, &error), row.pages);
        // A successful print must leave the error string empty.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

TEST_F(DocumentPrinterTest, OtherKindsAndBrokenFilesAreRefusedWithTheReason)
{
    QFile archive(path("sheet.ods"));
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    // Writes the given bytes under an .ods name, a kind the printer does not take.
    archive.write(QByteArray("PK\x03\x04", 4) + QByteArray(64, '\0'));
    archive.close();
    QFile broken(path("broken.pdf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A PDF header followed by text that is no valid PDF body.
    broken.write("%PDF-1.4\nnot really\n");
    broken.close();
    QFile loop(path("loop.pdf"));
    ASSERT_TRUE(loop.open(QIODevice::WriteOnly));
    loop.write(test::pdfListingItself());
    loop.close();

    QString error;
    // A refused kind prints nothing and reports the CannotPrintKind text formatted with the bare
    // file name, not the full path.
    EXPECT_EQ(DocumentPrinter::kindOfFile(path("sheet.ods")), DocumentPrinter::Kind::Unsupported);
    EXPECT_EQ(printToPdf(path("sheet.ods"), &error), 0);
    EXPECT_EQ(error, StringTable::format(QStringLiteral("CannotPrintKind"), QStringLiteral("sheet.ods")));
    error.clear();
    // Broken, self-listing and missing PDFs must each fail with some message; the exact wording is
    // not checked.
    EXPECT_EQ(printToPdf(path("broken.pdf"), &error), 0);
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_EQ(printToPdf(path("loop.pdf"), &error), 0);
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    // This file is never created.
    EXPECT_EQ(printToPdf(path("missing.pdf"), &error), 0);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace tavrel
