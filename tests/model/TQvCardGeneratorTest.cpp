/*
 * Checks vCard generation for a mail, alone or belonging to a contact. The tests cover exact
 * output for a bare mail, the preferred-address marker, escaping of names, the five-part N
 * property, folding of long lines and of the Base64 PHOTO, and where the photo bytes come from.
 * Helper functions check each physical line's format and unfold continuation lines, so assertions
 * can compare whole properties. Each test builds records in the fixture's context and passes a
 * Mail to vCardForContact, sometimes with photo bytes.
 */
#include "model/TQvCardGenerator.h"

#include "StoreFixture.h"
#include "model/Contact.h"
#include "model/ContactCachedAvatar.h"
#include "model/Mail.h"

#include <QFile>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavrel;
using tavrel::test::StoreFixture;

namespace {

// Every physical line ends in CRLF, is at most 75 octets, and no lone CR or LF appears.
void expectWellFormed(const QByteArray& card)
{
    // The loop below finds each line by its CRLF, so the card must end with one or its last line
    // would be missed.
    ASSERT_TRUE(card.endsWith("\r\n"));
    qsizetype start = 0;
    while (start < card.size()) {
        const qsizetype end = card.indexOf("\r\n", start);
        // A tail with no CRLF fails here rather than being read as a line.
        ASSERT_GE(end, 0);
        const QByteArray line = card.mid(start, end - start);
        EXPECT_LE(line.size(), 75) << line.constData();
        EXPECT_FALSE(line.contains('\r') || line.contains('\n')) << line.constData();
        // Skips the two octets of the CRLF.
        start = end + 2;
    }
}

// A CRLF followed by one space marks a continuation line; removing the three octets joins it back
// onto the line before. The card is taken by value, so the caller's copy is unchanged.
QByteArray unfold(QByteArray card)
{
    return card.replace("\r\n ", "");
}

QList<QByteArray> contentLines(const QByteArray& card)
{
    // Splits on LF, drops each trailing CR, and discards empty lines such as the one after the
    // final CRLF.
    QList<QByteArray> lines = unfold(card).split('\n');
    for (auto& l : lines)
        l.chop(l.endsWith('\r') ? 1 : 0);
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace

class VCard : public StoreFixture
{
};

TEST_F(VCard, NothingForNothing)
{
    // A null mail gives a null byte array, not an empty card.
    EXPECT_TRUE(TQvCardGenerator::vCardForContact(nullptr).isNull());
}

TEST_F(VCard, MailWithoutContact)
{
    // A mail with no contact and no label has all five name parts empty and uses its address as
    // FN.
    auto mail = Mail::mailEntityWithAddress("ann@x.com", true, moc());
    const QByteArray card = TQvCardGenerator::vCardForContact(mail);
    EXPECT_EQ(card, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:ann@x.com\r\n"
                    "EMAIL;TYPE=INTERNET:ann@x.com\r\nEND:VCARD\r\n");
}

TEST_F(VCard, ContactWithThreeAddressesMarksThePrimary)
{
    auto contact = moc()->insertNewObject<Contact>("Contact");
    contact->setName("Ann");
    for (const char* a : {"a@x.com", "b@x.com", "c@x.com"})
        contact->addMail(Mail::mailEntityWithAddress(a, true, moc()));
    auto primary = Mail::mailEntityWithAddress("b@x.com", moc());
    contact->setPrimaryMail(primary);
    const auto lines = contentLines(TQvCardGenerator::vCardForContact(primary));
    int mailLines = 0;
    int prefLines = 0;
    for (const auto& l : lines) {
        if (l.startsWith("EMAIL;"))
            ++mailLines;
        // Only the contact's primary mail carries PREF; the other two are plain INTERNET
        // addresses.
        if (l.startsWith("EMAIL;TYPE=PREF,INTERNET:")) {
            ++prefLines;
            EXPECT_EQ(l, "EMAIL;TYPE=PREF,INTERNET:b@x.com");
        }
    }
    EXPECT_EQ(mailLines, 3);
    EXPECT_EQ(prefLines, 1);
    EXPECT_TRUE(lines.contains("FN:Ann"));
}

// Commas, semicolons and backslashes are escaped. CRLF, LF and a lone CR each become a single \n,
// so text after a break stays inside FN.
TEST_F(VCard, NamesAreEscapedAndCannotAddProperties)
{
    const struct
    {
        QString name;
        QByteArray written;
    } rows[] = {
        {"Doe, John", "Doe\\, John"},
        {"a;b", "a\\;b"},
        {"back\\slash", "back\\\\slash"},
        {"Ann\r\nEMAIL:evil@x.com", "Ann\\nEMAIL:evil@x.com"},
        {"Ann\nEND:VCARD", "Ann\\nEND:VCARD"},
        {"Ann\rX", "Ann\\nX"},
        {QString::fromUtf8("J\xc3\xb6rg"), "J\xc3\xb6rg"},
    };
    for (const auto& row : rows) {
        auto mail = moc()->insertNewObject<Mail>("Mail");
        mail->setAddress("ann@x.com");
        mail->setLabel(row.name);
        const QByteArray card = TQvCardGenerator::vCardForContact(mail);
        expectWellFormed(card);
        const auto lines = contentLines(card);
        EXPECT_TRUE(lines.contains("FN:" + row.written)) << row.written.constData();
        EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(),
                                [](const QByteArray& line) { return line.startsWith("N:"); }),
                  1)
            << row.written.constData();
        EXPECT_EQ(lines.count("END:VCARD"), 1);
        // Six lines in all (BEGIN, VERSION, N, FN, EMAIL, END) proves that no line break in a name
        // created an extra property.
        EXPECT_EQ(lines.size(), 6) << row.written.constData();
    }
}

TEST_F(VCard, TheNameIsWrittenInItsFiveParts)
{
    const struct
    {
        QString shown;
        QByteArray n;
    } rows[] = {
        {"Ann Smith", "N:Smith;Ann;;;"},
        {"Mary Ann  van Dyke", "N:Dyke;Mary;Ann van;;"},
        {"Smith, John Paul", "N:Smith;John;Paul;;"},
        {"Brian", "N:;Brian;;;"},
        {"a;b c", "N:c;a\\;b;;;"},
        {"ann@x.com", "N:;;;;"},
        {QString::fromUtf8("J\xc3\xb6rg M\xc3\xbcller"), "N:M\xc3\xbcller;J\xc3\xb6rg;;;"},
    };
    for (const auto& row : rows) {
        auto mail = moc()->insertNewObject<Mail>("Mail");
        mail->setAddress("ann@x.com");
        mail->setLabel(row.shown);
        EXPECT_TRUE(contentLines(TQvCardGenerator::vCardForContact(mail)).contains(row.n))
            << row.n.constData();
    }

    // A contact whose entry names the parts has them written as they are, unless the mail shows a
    // name of its own.
    auto contact = moc()->insertNewObject<Contact>("Contact");
    contact->setName("Jack Smith-Jones");
    // The entry's name parts are copied as they are, with the comma in the suffix escaped.
    contact->setXml(
        "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:gd='http://schemas.google.com/g/2005'>"
        "<gd:name><gd:fullName>Jack Smith-Jones</gd:fullName><gd:givenName>Jack</gd:givenName>"
        "<gd:additionalName>R</gd:additionalName><gd:familyName>Smith-Jones</gd:familyName>"
        "<gd:namePrefix>Dr</gd:namePrefix><gd:nameSuffix>Jr, PhD</gd:nameSuffix></gd:name></entry>");
    auto mail = Mail::mailEntityWithAddress("jack@x.com", true, moc());
    contact->addMail(mail);
    EXPECT_TRUE(
        contentLines(TQvCardGenerator::vCardForContact(mail)).contains("N:Smith-Jones;Jack;R;Dr;Jr\\, PhD"));
    // Once the mail has a label of its own, it is split like any other shown name and the
    // contact's parts are ignored.
    mail->setLabel("Jackie");
    EXPECT_TRUE(contentLines(TQvCardGenerator::vCardForContact(mail)).contains("N:;Jackie;;;"));
}

TEST_F(VCard, LongNamesFoldOnCharacterBoundaries)
{
    auto mail = moc()->insertNewObject<Mail>("Mail");
    mail->setAddress("ann@x.com");
    // Two hundred octets of name plus "FN:" must fold, and no fold may fall inside a two-octet
    // character.
    const QString name = QString(100, QChar(0x00e9)); // two octets each
    mail->setLabel(name);
    const QByteArray card = TQvCardGenerator::vCardForContact(mail);
    expectWellFormed(card);
    EXPECT_TRUE(contentLines(card).contains("FN:" + name.toUtf8()));
    // Every physical line is valid UTF-8 by itself.
    for (const QByteArray& line : card.split('\n'))
        EXPECT_EQ(QString::fromUtf8(line).toUtf8(), line);
}

TEST_F(VCard, PhotoIsFoldedWithCrlfAndOneBlank)
{
    auto contact = moc()->insertNewObject<Contact>("Contact");
    auto mail = Mail::mailEntityWithAddress("ann@x.com", true, moc());
    contact->addMail(mail);
    const struct
    {
        int bytes;
        // Each continuation line is a space plus at most 74 Base64 characters, keeping it within
        // 75 octets. For example, 112 bytes make 152 characters, split 74, 74 and 4; 111 bytes
        // make 148, split 74 and 74; 0 bytes write no PHOTO at all.
        QList<int> pieces; // lengths of the continuation lines' Base64 text
    } rows[] = {
        {111, {74, 74}},    // 148 characters of Base64
        {112, {74, 74, 4}}, // 152
        {1, {4}},
        {0, {}},
    };
    for (const auto& row : rows) {
        QByteArray photo(row.bytes, 'p');
        for (int i = 0; i < photo.size(); ++i)
            photo[i] = char(i * 37);
        const QByteArray card = TQvCardGenerator::vCardForContact(mail, photo);
        expectWellFormed(card);
        // The header stands alone on its line, and all the Base64 text follows on continuation
        // lines.
        const qsizetype header = card.indexOf("PHOTO;BASE64:\r\n");
        if (row.pieces.isEmpty()) {
            EXPECT_EQ(header, -1);
            continue;
        }
        ASSERT_GE(header, 0);
        QList<int> pieces;
        qsizetype at = header + int(strlen("PHOTO;BASE64:\r\n"));
        while (card.at(at) == ' ') {
            const qsizetype end = card.indexOf("\r\n", at);
            // Subtracts one for the leading space of the continuation line.
            pieces.append(int(end - at - 1));
            at = end + 2;
        }
        EXPECT_EQ(pieces, row.pieces) << row.bytes;
        // Once unfolded, the pieces join into the full Base64 of the photo.
        EXPECT_TRUE(contentLines(card).contains("PHOTO;BASE64:" + photo.toBase64()));
    }
}

TEST_F(VCard, PhotoComesFromTheCachedAvatar)
{
    auto contact = moc()->insertNewObject<Contact>("Contact");
    auto mail = Mail::mailEntityWithAddress("ann@x.com", true, moc());
    contact->addMail(mail);
    const QString path = home().path() + "/avatar.jpg";
    const QByteArray bytes("\xff\xd8\xff\xe0 jpeg bytes");
    const struct
    {
        QString value;
        bool writeFile;
        QByteArray content;
        bool photo;
    } rows[] = {
        {QUrl::fromLocalFile(path).toString(), true, bytes, true},
        {path, true, bytes, true},
        {path, true, QByteArray(), false}, // empty file
        {path + ".missing", false, bytes, false},
        {QString(), false, bytes, false},
        {"http://127.0.0.1/photo.jpg", false, bytes, false},
    };
    for (const auto& row : rows) {
        // Removes the file left by the previous row, so only rows that write it have one.
        QFile::remove(path);
        if (row.writeFile) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(row.content);
        }
        contact->contactCachedAvatar()->setValue(row.value);
        const QByteArray card = TQvCardGenerator::vCardForContact(mail);
        EXPECT_EQ(contentLines(card).contains("PHOTO;BASE64:" + bytes.toBase64()), row.photo)
            << row.value.toStdString();
        // When there is no photo, the card has no PHOTO property at all, not even an empty one.
        EXPECT_EQ(card.contains("PHOTO"), row.photo) << row.value.toStdString();
    }
}
