/*
 * Tests transformers that turn byte counts, avatar paths, and file, collection and mail records
 * into display text or images. Records reach the transformers wrapped in a QVariant, and returned
 * pixmaps are identified by their ImageRegistry name: a placeholder name or the image's file path.
 * RowFixture supplies the home folder, the record factories and kUser, which the avatar and
 * sharing cases build on. Some cases expect an invalid QVariant when a transformer has nothing to
 * show.
 */
#include "RowFixture.h"
#include "controls/TQAvatarPathToImageTransformer.h"
#include "controls/TQBytesToReadableStringTransformer.h"
#include "controls/TQContactToDisplayNameTransformer.h"
#include "controls/TQFileItemToImageTransformer.h"
#include "controls/TQFileItemToThumbnailTransformer.h"
#include "controls/TQFileToDetailsTransformer.h"
#include "controls/TQMailToDetailsTransformer.h"
#include "controls/TQMailToDisplayNameTransformer.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/StringTable.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// Wraps a record the way the transformers receive it.
QVariant record(const ManagedObjectPtr& object)
{
    return QVariant::fromValue(object);
}

// Tests compare registry names, not pixels: a placeholder name, or the file path an avatar was
// read from.
QString imageName(const QVariant& value)
{
    return ImageRegistry::nameOf(value.value<QPixmap>());
}

// An invalid value reads as 0 B, and units step by 1000 with one decimal. For 999999, 999999 /
// 1000 = 999.999 is shown as "1000.0 KB" and does not move up to MB.
TEST(BytesTransformerTest, ReadableSizes)
{
    const TQBytesToReadableStringTransformer transformer;
    const struct
    {
        QVariant bytes;
        const char* text;
    } cases[] = {
        {QVariant(), "0 B"},   {0, "0 B"},          {999, "999 B"},
        {1000, "1.0 KB"},      {1500000, "1.5 MB"}, {QVariant(quint64(2500000000ULL)), "2.5 GB"},
        {999999, "1000.0 KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transformer.transformedValue(c.bytes).toString(), QString::fromLatin1(c.text)) << c.text;
}

// Edges 52, 32 and 68 get their own placeholder, while 40 and 0 fall back to the 49 placeholder.
TEST(AvatarTransformerTest, PlaceholdersByEdge)
{
    const struct
    {
        qint64 edge;
        const char* name;
    } cases[] = {{49, "user49"}, {40, "user49"}, {0, "user49"},
                 {52, "user52"}, {32, "user32"}, {68, "user68"}};
    for (const auto& c : cases) {
        const TQAvatarPathToImageTransformer transformer(c.edge);
        EXPECT_EQ(imageName(transformer.transformedValue(QString())), QString::fromLatin1(c.name)) << c.edge;
    }
}

class TransformersTest : public test::RowFixture
{
};

// The first read goes through a file URL and registers the image under its path. After the file is
// deleted the plain path still returns it. A relative path, or an absolute path to a missing file,
// gives the edge's placeholder.
TEST_F(TransformersTest, AnAvatarFileIsReadOnceAndThenAnsweredByItsPath)
{
    const QString path = QDir(home().path()).filePath(QStringLiteral("ann.png"));
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));
    const TQAvatarPathToImageTransformer transformer(49);
    const QString url = QUrl::fromLocalFile(path).toString();
    EXPECT_EQ(imageName(transformer.transformedValue(url)), path);
    QFile::remove(path);
    // The registry answers without the file now.
    EXPECT_EQ(imageName(transformer.transformedValue(path)), path);
    EXPECT_EQ(imageName(transformer.transformedValue(QStringLiteral("relative/none.png"))), "user49");
    EXPECT_EQ(
        imageName(transformer.transformedValue(QDir(home().path()).filePath(QStringLiteral("gone.png")))),
        "user49");
}

// With edge 32: 49x1, 1x49, 300x100 and 40x40 photos give a square cut, while 51x1 and 100000x1
// give the placeholder.
TEST_F(TransformersTest, AnAvatarIsTheMiddleSquareOfThePhotoOrThePlaceholder)
{
    // A red middle between blue ends: the square cut from the middle is red throughout.
    const struct
    {
        int width;
        int height;
        bool square; // else the placeholder
    } cases[] = {
        {49, 1, true}, {1, 49, true}, {51, 1, false}, {100000, 1, false}, {300, 100, true}, {40, 40, true},
    };
    const TQAvatarPathToImageTransformer transformer(32);
    for (const auto& c : cases) {
        const QString path =
            QDir(home().path()).filePath(QStringLiteral("%1x%2.png").arg(c.width).arg(c.height));
        QImage image(c.width, c.height, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const int side = qMin(c.width, c.height);
        // Paints the centred square of side min(width, height) red. For 300x100 the side is 100, x
        // runs from 100 to 199 and y from 0 to 99.
        for (int y = (c.height - side) / 2; y < (c.height + side) / 2; ++y)
            for (int x = (c.width - side) / 2; x < (c.width + side) / 2; ++x)
                image.setPixel(x, y, qRgb(255, 0, 0));
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        const QPixmap photo = transformer.transformedValue(path).value<QPixmap>();
        const QString label = path.section(QLatin1Char('/'), -1);
        if (!c.square) {
            EXPECT_EQ(ImageRegistry::nameOf(photo), "user32") << label.toStdString();
            continue;
        }
        // A square result at least as large as the edge, with red corners and a red centre, must
        // have been cut from the red middle.
        ASSERT_EQ(photo.width(), photo.height()) << label.toStdString();
        EXPECT_GE(photo.width(), 32) << label.toStdString();
        const QImage drawn = photo.toImage();
        for (const QPoint& at : {QPoint(0, 0), QPoint(drawn.width() - 1, drawn.height() - 1),
                                 QPoint(drawn.width() / 2, drawn.height() / 2)})
            EXPECT_EQ(QColor(drawn.pixel(at)).red(), 255) << label.toStdString();
    }
}

// Covers an own collection alone, an own collection with a viewer, someone else's without the
// user, and someone else's with the user as editor; only the second and fourth get shared icons.
TEST_F(TransformersTest, CollectionIconsFollowTheSharing)
{
    const auto me = mail(kUser);
    const auto other = mail(QStringLiteral("bob@example.com"));
    const auto own = collection(QStringLiteral("Mine"), me);
    const auto sharedOwn = collection(QStringLiteral("Mine, shared"), me);
    sharedOwn->setViewers({other});
    const auto theirs = collection(QStringLiteral("Theirs"), other);
    const auto theirsWithMe = collection(QStringLiteral("Theirs with me"), other);
    theirsWithMe->setEditors({me});
    const TQFileItemToImageTransformer small;
    const TQFileItemToThumbnailTransformer big;
    const struct
    {
        std::shared_ptr<Category> collection;
        const char* small;
        const char* big;
    } cases[] = {
        {own, "folder_small", "folder_big"},
        {sharedOwn, "shared_folder_small", "shared_folder_big"},
        {theirs, "folder_small", "folder_big"},
        {theirsWithMe, "shared_folder_small", "shared_folder_big"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imageName(small.transformedValue(record(c.collection))), QString::fromLatin1(c.small))
            << c.collection->title().toStdString();
        EXPECT_EQ(imageName(big.transformedValue(record(c.collection))), QString::fromLatin1(c.big))
            << c.collection->title().toStdString();
    }
}

// The "Notes" record gives no small icon, while the "plan.pdf" record does.
TEST_F(TransformersTest, DocumentIconsAndThumbnails)
{
    const TQFileItemToImageTransformer small;
    EXPECT_FALSE(
        small.transformedValue(record(file(QStringLiteral("Notes"), QStringLiteral("Notes")))).isValid());
    const QPixmap icon =
        small.transformedValue(record(file(QStringLiteral("Plan"), QStringLiteral("plan.pdf"))))
            .value<QPixmap>();
    EXPECT_FALSE(icon.isNull());

    TQFileItemToThumbnailTransformer big;
    // 52x52 is checked as a device-independent size, so the screen's pixel ratio does not change
    // the result.
    big.setThumbnailSize(QSizeF(52, 52));
    const struct
    {
        const char* what;
        QVariant value;
    } stacks[] = {
        {"two items", QVariant(QStringList{QStringLiteral("/a"), QStringLiteral("/b")})},
        {"nothing", QVariant()},
    };
    for (const auto& c : stacks) {
        const QPixmap stack = big.transformedValue(c.value).value<QPixmap>();
        EXPECT_EQ(stack.deviceIndependentSize(), QSizeF(52, 52)) << c.what;
    }
    const QPixmap kind =
        big.transformedValue(record(file(QStringLiteral("Plan"), QStringLiteral("plan.pdf"))))
            .value<QPixmap>();
    EXPECT_EQ(kind.deviceIndependentSize(), QSizeF(52, 52));
}

// With the default settings, a 200x100 picture scales to 48x24, keeping its 2:1 shape. A missing
// file still gives a non-null icon for its kind.
TEST_F(TransformersTest, ASingleLocalFileIsRenderedOrItsKindsIconWithALogLine)
{
    const QString picture = QDir(home().path()).filePath(QStringLiteral("photo.png"));
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));
    TQFileItemToThumbnailTransformer transformer;
    const QPixmap thumbnail = transformer.transformedValue(QStringList{picture}).value<QPixmap>();
    EXPECT_EQ(thumbnail.size(), QSize(48, 24));
    const QPixmap other =
        transformer.transformedValue(QStringList{QStringLiteral("/nowhere/report.odt")}).value<QPixmap>();
    EXPECT_FALSE(other.isNull());
}

// The user's own mail is named by the "OnlyME" string with kUser as details. A mail made with true
// is named by its local part with the address as details, and any other mail is named by its
// address with no details.
TEST_F(TransformersTest, NamesAndDetailsOfMailRecords)
{
    const auto me = mail(kUser);
    const auto friendly = mail(QStringLiteral("carol@example.com"), true);
    const auto stranger = mail(QStringLiteral("dave@example.com"));
    const TQMailToDisplayNameTransformer name;
    const TQMailToDetailsTransformer details;
    const TQContactToDisplayNameTransformer contact;
    const struct
    {
        std::shared_ptr<Mail> mail;
        QVariant name;
        QVariant details;
    } cases[] = {
        {me, StringTable::text(QStringLiteral("OnlyME")), kUser},
        {friendly, QStringLiteral("carol"), QStringLiteral("carol@example.com")},
        {stranger, QStringLiteral("dave@example.com"), QVariant()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name.transformedValue(record(c.mail)), c.name) << c.mail->address().toStdString();
        EXPECT_EQ(details.transformedValue(record(c.mail)), c.details) << c.mail->address().toStdString();
    }
    // The contact transformer appends the "ME" string to the user's display name, but not to
    // another's.
    EXPECT_EQ(contact.transformedValue(record(me)).toString(),
              me->displayName() + StringTable::text(QStringLiteral("ME")));
    EXPECT_EQ(contact.transformedValue(record(friendly)).toString(), QStringLiteral("carol"));
    // Values of another kind.
    EXPECT_EQ(name.transformedValue(QStringLiteral("plain")), QVariant(QStringLiteral("plain")));
    EXPECT_FALSE(details.transformedValue(QStringLiteral("plain")).isValid());
}

// No collections gives no value and one gives its title. Two give their titles joined by ", ",
// compared as a set because their order is not fixed.
TEST_F(TransformersTest, DocumentDetailsAreItsCollections)
{
    const TQFileToDetailsTransformer transformer;
    const auto plan = file(QStringLiteral("Plan"));
    EXPECT_FALSE(transformer.transformedValue(record(plan)).isValid());
    plan->setCategories({collection(QStringLiteral("Work"), mail(kUser))});
    EXPECT_EQ(transformer.transformedValue(record(plan)), QVariant(QStringLiteral("Work")));
    plan->setCategories(
        {collection(QStringLiteral("A"), mail(kUser)), collection(QStringLiteral("B"), mail(kUser))});
    const QStringList titles =
        transformer.transformedValue(record(plan)).toString().split(QStringLiteral(", "));
    EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()),
              (QSet<QString>{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(transformer.transformedValue(QStringLiteral("x")).isValid());
}

} // namespace
} // namespace tavrel
