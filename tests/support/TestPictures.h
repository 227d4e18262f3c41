#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QSizeF>
#include <QString>

namespace tavrel::test {

// A PDF file of a few hundred bytes, as any program could write it: one page per size (in points), each
// with a black square of 20 points at its top left.
inline QByteArray minimalPdf(const QList<QSizeF>& pages)
{
    QList<QByteArray> objects;
    QByteArray kids;
    const int first = 3;
    for (qsizetype i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(first + 2 * i) + " 0 R ";
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>");
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QSizeF size = pages.at(i);
        const QByteArray content = "0 0 0 rg 0 " + QByteArray::number(size.height() - 20) + " 20 20 re f";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(size.width()) +
                       " " + QByteArray::number(size.height()) + "] /Contents " +
                       QByteArray::number(first + 2 * i + 1) + " 0 R >>");
        objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                       "\nendstream");
    }
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A PDF file of one page whose page tree lists itself among its kids: Qt PDF never returns from it.
inline QByteArray pdfListingItself()
{
    QByteArray pdf = minimalPdf({{200, 300}});
    // Of the same length: the cross reference table still holds.
    pdf.replace("/Kids [3 0 R ]", "/Kids [2 0 R ]");
    return pdf;
}

inline QString writeMinimalPdf(const QString& path, const QList<QSizeF>& pages)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(minimalPdf(pages));
    return path;
}

// A photo of the size in the folder, red in its middle square and blue around it.
inline QString writePhoto(const QString& folder, const QSize& size)
{
    QImage photo(size, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    const int side = qMin(size.width(), size.height());
    QPainter(&photo).fillRect((size.width() - side) / 2, (size.height() - side) / 2, side, side, Qt::red);
    const QString path =
        QDir(folder).filePath(QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height()));
    return photo.save(path) ? path : QString();
}

} // namespace tavrel::test
