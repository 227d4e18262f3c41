/*
 * Tests PdfPageTree's check and mayOpen on PDF files built by hand in memory and on one written by
 * Qt's QPdfWriter. pdfOf lays out numbered objects either behind a plain cross reference table or,
 * when some are packed, in a deflated object stream indexed by a cross reference stream; pagesNode
 * and kPage supply the tree's nodes and leaves. Loops and over-deep chains must be Unsafe and
 * refused by mayOpen. Sound trees must be Walkable, and QPdfDocument must then load them with the
 * right page count. Files the check cannot read must be Unknown.
 */
#include "platform/runtime/PdfPageTree.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

namespace tavrel::test {
namespace {

using Verdict = PdfPageTree::Verdict;

// A leaf page: as a kid it ends the walk down its branch.
const QByteArray kPage = "<< /Type /Page /MediaBox [0 0 200 300] >>";

// Kids refer to each number at generation 0 and count is written as given, so pagesNode({3, 4}, 2)
// gives "<< /Type /Pages /Kids [3 0 R 4 0 R ] /Count 2 >>".
QByteArray pagesNode(const QList<int>& kids, int count)
{
    QByteArray list;
    for (const int kid : kids)
        list += QByteArray::number(kid) + " 0 R ";
    return "<< /Type /Pages /Kids [" + list + "] /Count " + QByteArray::number(count) + " >>";
}

// zlib's compress writes the zlib-wrapped stream that /FlateDecode reads; the buffer starts at
// compressBound and is cut to the size compress reports back.
QByteArray deflated(const QByteArray& plain)
{
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
             uLong(plain.size()));
    packed.truncate(qsizetype(size));
    return packed;
}

// A PDF file of the objects by number, object 1 its catalog. Without packed objects it has a plain cross
// reference table; with them, they go into a compressed object stream and the file gets a cross reference
// stream, as writers since PDF 1.5 do it.
QByteArray pdfOf(const QMap<int, QByteArray>& plain, const QMap<int, QByteArray>& packed = {})
{
    // Version 1.5 is the first whose readers take object and cross reference streams.
    QByteArray pdf = "%PDF-1.5\n";
    // Byte offset of each object written at top level, which either form of cross reference points
    // at.
    QMap<int, qsizetype> offsets;
    const auto write = [&](int number, const QByteArray& body) {
        offsets[number] = pdf.size();
        pdf += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    for (auto it = plain.cbegin(); it != plain.cend(); ++it)
        write(it.key(), it.value());
    // Leaves room for two objects past the highest number, the object stream at size - 2 and the
    // cross reference stream at size - 1: objects up to 3 give size 6, stream 4 and cross
    // reference stream 5.
    const int size = qMax(plain.isEmpty() ? 0 : plain.lastKey(), packed.isEmpty() ? 0 : packed.lastKey()) + 3;
    if (packed.isEmpty()) {
        const qsizetype xref = pdf.size();
        // Each entry is a ten-digit offset, a generation and n for in use or f for free; object 0
        // heads the free list with generation 65535.
        pdf += "xref\n0 " + QByteArray::number(size) + "\n";
        for (int number = 0; number < size; ++number)
            pdf += offsets.contains(number)
                       ? QByteArray::number(offsets[number]).rightJustified(10, '0') + " 00000 n \n"
                       : QByteArray("0000000000 65535 f \n");
        pdf += "trailer\n<< /Size " + QByteArray::number(size) + " /Root 1 0 R >>\nstartxref\n" +
               QByteArray::number(xref) + "\n%%EOF\n";
        return pdf;
    }
    const int stream = size - 2;
    const int xrefStream = size - 1;
    QByteArray header;
    QByteArray bodies;
    for (auto it = packed.cbegin(); it != packed.cend(); ++it) {
        // The header pairs each packed object's number with its offset counted from /First, which
        // is where the bodies begin.
        header += QByteArray::number(it.key()) + " " + QByteArray::number(bodies.size()) + " ";
        bodies += it.value() + "\n";
    }
    const QByteArray data = deflated(header + bodies);
    write(stream, "<< /Type /ObjStm /N " + QByteArray::number(packed.size()) + " /First " +
                      QByteArray::number(header.size()) + " /Filter /FlateDecode /Length " +
                      QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream");
    // Recorded before the stream is written, so the stream's own entry points at itself.
    offsets[xrefStream] = pdf.size();
    QByteArray entries;
    // With /W [1 4 2] each entry is seven big-endian bytes: the type, then the offset or
    // containing stream's number, then the generation or the object's position in the stream,
    // which is its rank in packed's key order as in the header.
    const auto entry = [&](int type, qint64 field, int index) {
        entries += char(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            entries += char((field >> shift) & 0xff);
        entries += char((index >> 8) & 0xff);
        entries += char(index & 0xff);
    };
    for (int number = 0; number < size; ++number) {
        if (offsets.contains(number))
            entry(1, offsets[number], 0);
        else if (packed.contains(number))
            entry(2, stream, int(std::distance(packed.cbegin(), packed.find(number))));
        else
            entry(0, 0, number == 0 ? 0xffff : 0);
    }
    const qsizetype xref = pdf.size();
    pdf += QByteArray::number(xrefStream) + " 0 obj\n<< /Type /XRef /Size " + QByteArray::number(size) +
           " /W [1 4 2] /Root 1 0 R /Length " + QByteArray::number(entries.size()) + " >>\nstream\n" +
           entries + "\nendstream\nendobj\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A PDF file of the pages as Qt's own writer makes it.
QByteArray written(int pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(100, 100, QStringLiteral("page %1").arg(page + 1));
        }
    }
    return buffer.data();
}

const QByteArray kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";

TEST(PdfPageTree, ATreeThatLoopsOrGrowsPastTheCapsIsRefused)
{
    QMap<int, QByteArray> chain = {{1, kCatalog}};
    // Pages nodes 2 through kMaximumDepth + 9 each list the next and the last object is a page, so
    // only the depth is wrong.
    for (int node = 2; node < PdfPageTree::kMaximumDepth + 10; ++node)
        chain[node] = pagesNode({node + 1}, 1);
    chain[PdfPageTree::kMaximumDepth + 10] = kPage;
    const struct
    {
        const char* name;
        QByteArray pdf;
    } rows[] = {
        {"a node listing itself", pdfOf({{1, kCatalog}, {2, pagesNode({2}, 1)}})},
        {"two nodes listing each other",
         pdfOf({{1, kCatalog}, {2, pagesNode({3}, 1)}, {3, pagesNode({2}, 1)}})},
        {"a chain deeper than the cap", pdfOf(chain)},
        {"a loop inside an object stream",
         pdfOf({}, {{1, kCatalog}, {2, pagesNode({3}, 1)}, {3, pagesNode({2}, 1)}})},
        {"kids as a referred array listing their parent",
         pdfOf({{1, kCatalog}, {2, "<< /Type /Pages /Kids 3 0 R /Count 1 >>"}, {3, "[2 0 R]"}})},
    };
    QTemporaryDir folder;
    // The same bytes must be refused by check in memory and by mayOpen from a file.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PdfPageTree::check(row.pdf), Verdict::Unsafe);
        const QString path = folder.filePath(QStringLiteral("loop.pdf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.pdf);
        file.close();
        EXPECT_FALSE(PdfPageTree::mayOpen(path));
    }
}

TEST(PdfPageTree, AValidTreeIsWalkedAndStillOpens)
{
    const struct
    {
        const char* name;
        QByteArray pdf;
        int pages;
    } rows[] = {
        {"flat", pdfOf({{1, kCatalog}, {2, pagesNode({3, 4}, 2)}, {3, kPage}, {4, kPage}}), 2},
        {"nested",
         pdfOf({{1, kCatalog},
                {2, pagesNode({3, 4}, 3)},
                {3, pagesNode({5, 6}, 2)},
                {4, kPage},
                {5, kPage},
                {6, kPage}}),
         3},
        {"as Qt writes it", written(3), 3},
        {"in an object stream",
         pdfOf({{4, kPage}, {5, kPage}}, {{1, kCatalog}, {2, pagesNode({3, 5}, 2)}, {3, pagesNode({4}, 1)}}),
         2},
    };
    QTemporaryDir folder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PdfPageTree::check(row.pdf), Verdict::Walkable);
        const QString path = folder.filePath(QStringLiteral("valid.pdf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.pdf);
        file.close();
        // Only a file mayOpen accepts goes on to QPdfDocument, which must count every page.
        ASSERT_TRUE(PdfPageTree::mayOpen(path));
        QPdfDocument document;
        ASSERT_EQ(document.load(path), QPdfDocument::Error::None);
        EXPECT_EQ(document.pageCount(), row.pages);
    }
    // An object that lacks its "endobj" ends where the next begins: it does not take on that one's kids.
    QByteArray unended =
        pdfOf({{1, kCatalog}, {2, pagesNode({3, 4}, 2)}, {3, kPage}, {4, pagesNode({5}, 1)}, {5, kPage}});
    // The six spaces keep every offset in the table right while objects 3 and 5 lose their endobj;
    // object 3 then runs into object 4, a Pages node with a kid.
    unended.replace(kPage + "\nendobj", kPage + "\n      ");
    EXPECT_EQ(PdfPageTree::check(unended), Verdict::Walkable);
}

TEST(PdfPageTree, WhatCannotBeReadIsLeftToTheReader)
{
    // A node listing itself is Unsafe when readable, so Unknown on the rows built from it shows
    // that the check gave up reading before it could judge the tree.
    const QByteArray loop = pdfOf({{1, kCatalog}, {2, pagesNode({2}, 1)}});
    QByteArray encrypted = loop;
    // The trailer names an Encrypt dictionary, object 9, which the file lacks.
    encrypted.replace("/Root 1 0 R", "/Root 1 0 R /Encrypt 9 0 R");
    QByteArray otherFilter = pdfOf({}, {{1, kCatalog}, {2, pagesNode({2}, 1)}});
    // The label changes but the data stays deflated, so the stream can no longer be read.
    otherFilter.replace("/FlateDecode", "/LZWDecode");
    const struct
    {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"no PDF", "plain text"},
        {"no catalog", pdfOf({{2, pagesNode({2}, 1)}})},
        {"encrypted", encrypted},
        {"packed with another filter", otherFilter},
        {"a truncated object stream", pdfOf({}, {{1, kCatalog}, {2, pagesNode({2}, 1)}}).left(120)},
        {"kids missing from the file", pdfOf({{1, kCatalog}, {2, pagesNode({7}, 1)}})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PdfPageTree::check(row.bytes), Verdict::Unknown);
    }
}

} // namespace
} // namespace tavrel::test
