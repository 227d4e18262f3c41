#include "SharingDialogsFixture.h"
#include "contacts/TQEditMailController.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQSwitchButton.h"
#include "model/ContextFetch.h"
#include "model/Mail.h"
#include "model/MailCorrection.h"
#include "model/TQMOCMaster.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/system/Settings.h"
#include "platform/ui/Alert.h"
#include "platform/ui/StringTable.h"
#include "progress/TQProgressManager.h"
#include "sharing/TQChangeOwnerController.h"
#include "sharing/TQShareController.h"
#include "sharing/TQShareWithController.h"
#include "sharing/TokenField.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace tavrel {
namespace {

// Two people whose names begin with "al", one whose name begins with "dmi", stored addresses that
// the address rule refuses or whose beginnings end where a label ends, and the addresses the contact
// editor changes, one per case; a document of the user's own for every case of every sharing field.
constexpr int kCases = 29;

QByteArray seedText()
{
    QJsonArray contacts;
    const auto contact = [&contacts](const QString& id, const QString& name, const QString& address) {
        contacts.append(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("emails"), QJsonArray{QJsonObject{{QStringLiteral("address"), address}}}}});
    };
    contact(QStringLiteral("c1"), QStringLiteral("Alice Zed"), QStringLiteral("alice0@home.example"));
    contact(QStringLiteral("c2"), QStringLiteral("Alan Poe"), QStringLiteral("alan@tavrel.test"));
    contact(QStringLiteral("c3"), QStringLiteral("Dmitri Berg"), QStringLiteral("dmitri3@home.example"));
    contact(QStringLiteral("c4"), QStringLiteral("Bruno Horvat"), QStringLiteral("bruno.horvat@example.org"));
    contact(QStringLiteral("c5"), QStringLiteral("Elena Tanaka-Wolkenstein"),
            QStringLiteral("elena.tanaka-wolkenstein.11@example.net"));
    contact(QStringLiteral("c6"), QStringLiteral("Eve Old"), QStringLiteral("eve@example.comm"));
    contact(QStringLiteral("c7"), QStringLiteral("Ann Mail"), QStringLiteral("ann@mail.tavrel.test"));
    contact(QStringLiteral("c8"), QStringLiteral("Cy Dept"), QStringLiteral("cy@dept.corp.example.com"));
    contact(QStringLiteral("c9"), QStringLiteral("Em Lab"), QStringLiteral("em@lab.uni.example.org"));
    contact(QStringLiteral("c10"), QStringLiteral("Di Eu"), QStringLiteral("di@eu.corp.example.net"));
    contact(QStringLiteral("c11"), QStringLiteral("Tim Typo"), QStringLiteral("tim@example.comm"));
    contact(QStringLiteral("c12"), QStringLiteral("Ole Intranet"), QStringLiteral("ole@intranet.corp"));
    QJsonArray documents;
    QJsonArray readers;
    for (int round = 0; round < kCases; ++round) {
        contact(QStringLiteral("t%1").arg(round), QStringLiteral("Target %1").arg(round),
                QStringLiteral("target%1@tavrel.test").arg(round));
        // Each is shown on a document's access list, so that the address book lists them.
        readers.append(
            QJsonObject{{QStringLiteral("scope"), QStringLiteral("user")},
                        {QStringLiteral("value"), QStringLiteral("target%1@tavrel.test").arg(round)},
                        {QStringLiteral("role"), QStringLiteral("reader")}});
        for (const char* field : {"share", "popover", "owner"})
            documents.append(QJsonObject{
                {QStringLiteral("resourceId"),
                 QStringLiteral("document:%1-%2").arg(QLatin1String(field)).arg(round)},
                {QStringLiteral("kind"), QStringLiteral("document")},
                {QStringLiteral("title"), QStringLiteral("%1 %2").arg(QLatin1String(field)).arg(round)}});
    }
    // Listed, Tim's address is edited in place rather than made a new contact.
    readers.append(QJsonObject{{QStringLiteral("scope"), QStringLiteral("user")},
                               {QStringLiteral("value"), QStringLiteral("tim@example.comm")},
                               {QStringLiteral("role"), QStringLiteral("reader")}});
    documents.append(QJsonObject{{QStringLiteral("resourceId"), QStringLiteral("document:people")},
                                 {QStringLiteral("kind"), QStringLiteral("document")},
                                 {QStringLiteral("title"), QStringLiteral("People")},
                                 {QStringLiteral("acl"), readers}});
    const QJsonObject seed{
        {QStringLiteral("owner"), QJsonObject{{QStringLiteral("email"), QStringLiteral("demo@tavrel.test")},
                                              {QStringLiteral("name"), QStringLiteral("Demo User")}}},
        {QStringLiteral("contacts"), contacts},
        {QStringLiteral("documents"), documents}};
    return QJsonDocument(seed).toJson(QJsonDocument::Compact);
}

enum class FieldKind { ShareWith, UploadShareWith, QuickSharePopover, ChangeOwner, ContactEditor };

// One field as the user meets it: its line of text, its completions, how it loses the focus, and the
// button that ends its window's work.
struct Field
{
    FieldKind kind;
    QLineEdit* editor = nullptr;
    QCompleter* completer = nullptr;
    TokenField* tokens = nullptr; // none in the contact editor
    QPushButton* button = nullptr;
    QPointer<QWidget> window;
    std::function<void()> loseFocus;
    // What reached the service or the store for this case: the new person's address, empty for none.
    std::function<QString()> given;
};

// A key as the window system delivers it: to the completion list while it is open, else to the
// focused field.
void key(QWidget* window, Qt::Key which, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window->windowHandle(), which, modifiers);
    QCoreApplication::processEvents();
}

void typeText(QWidget* window, const QString& text)
{
    for (const QChar letter : text) {
        QTest::keyClick(window->windowHandle(), letter.toLatin1());
        QCoreApplication::processEvents();
    }
}

bool listShown(const Field& field)
{
    return field.completer->popup() && field.completer->popup()->isVisible();
}

class PeopleFieldsTest : public test::SharingDialogsFixture
{
protected:
    const char* seed() const override
    {
        static const QByteArray text = seedText();
        return text.constData();
    }
    void TearDown() override
    {
        if (m_editor) {
            m_editor->cancel(nullptr);
            delete m_editor;
        }
        SharingDialogsFixture::TearDown();
    }

    std::shared_ptr<Mail> storedMail(const QString& contactName) const
    {
        FetchRequest request(QStringLiteral("Mail"));
        request.setPredicate(Predicate::format(QStringLiteral("displayName == %@"), contactName));
        const auto found = ContextFetch::executeFetchRequestSafely<Mail>(m_account.master(), request);
        return found.isEmpty() ? nullptr : found.constFirst();
    }
    // Who may open the document at the service besides its owner, "address=role".
    QStringList accessList(const QString& resourceId) const
    {
        QStringList list;
        for (const QJsonValue& rule : serviceDocument(resourceId).value(QStringLiteral("acl")).toArray())
            if (rule[QStringLiteral("role")].toString() != QLatin1String("owner"))
                list.append(rule[QStringLiteral("value")].toString() + QLatin1Char('=') +
                            rule[QStringLiteral("role")].toString());
        return list;
    }

    Field open(FieldKind kind, int round)
    {
        Field field;
        field.kind = kind;
        const QString id = QStringLiteral("document:%1-%2")
                               .arg(kind == FieldKind::ShareWith           ? "share"
                                    : kind == FieldKind::QuickSharePopover ? "popover"
                                                                           : "owner")
                               .arg(round);
        // A fragment left in the field as it loses the focus: the closing question takes it, and the
        // user goes back to the dialog.
        const auto escapeAndStay = [this, &field](const char* stay) {
            return [window = field.window, stay, this] {
                key(window, Qt::Key_Escape);
                QMessageBox* box = nullptr;
                for (QMessageBox* shown : window->findChildren<QMessageBox*>())
                    if (shown->isVisible())
                        box = shown;
                ASSERT_TRUE(box) << "the closing question";
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == StringTable::text(QLatin1String(stay)))
                        QTest::mouseClick(button, Qt::LeftButton);
                ASSERT_TRUE(test::waitUntil([box] { return !box->isVisible(); }, 5000));
                QCoreApplication::processEvents();
            };
        };
        switch (kind) {
        case FieldKind::ShareWith:
        case FieldKind::UploadShareWith:
        case FieldKind::QuickSharePopover: {
            TQShareWithController* dialog = nullptr;
            if (kind == FieldKind::ShareWith) {
                dialog = new TQShareWithController;
                dialog->setItem(entry(id));
                field.window = show(dialog);
            } else if (kind == FieldKind::UploadShareWith) {
                // A file of its own for the case, found at the service by its name once uploaded.
                const QString name = QStringLiteral("upload-%1.txt").arg(round);
                const QString path = m_files.filePath(name);
                QFile file(path);
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("bytes\n");
                file.close();
                dialog = new TQShareWithController;
                dialog->setFilesToUpload({path});
                field.window = show(dialog);
                field.tokens = dialog->contacts();
                field.button = dialog->shareButton();
                field.loseFocus = escapeAndStay("UploadUnsavedStay");
                field.given = [this, name] {
                    for (const QString& uploaded : m_account.service.documentIds())
                        if (m_account.service.documentTitle(uploaded) == name) {
                            const QStringList list = accessList(uploaded);
                            return list.isEmpty() ? QStringLiteral("uploaded, shared with nobody")
                                                  : list.join(QLatin1Char(' '));
                        }
                    return QString();
                };
                break;
            } else {
                // Adding people in the share dialog of the quick-share popover.
                auto* share = new TQShareController(SharingPermissions::Items{entry(id)});
                field.window = show(share);
                QTest::mouseClick(share->addButton(), Qt::LeftButton);
                dialog = qobject_cast<TQShareWithController*>(share->pushedController());
            }
            if (!dialog)
                return field;
            field.tokens = dialog->contacts();
            field.button = dialog->shareButton();
            field.loseFocus = escapeAndStay("UnsavedAlertStay");
            field.given = [this, id] {
                const QStringList list = accessList(id);
                return list.isEmpty() ? QString() : list.join(QLatin1Char(' '));
            };
            break;
        }
        case FieldKind::ChangeOwner: {
            auto* dialog = new TQChangeOwnerController;
            dialog->setItem(entry(id));
            field.window = show(dialog);
            field.tokens = dialog->contactField();
            field.button = dialog->changeButton();
            field.loseFocus = escapeAndStay("ChangeOwnerUnsavedStay");
            field.given = [this, id] {
                const QString owner = serviceDocument(id).value(QStringLiteral("owner")).toString();
                return owner == kUser ? QString() : owner + QStringLiteral("=owner");
            };
            break;
        }
        case FieldKind::ContactEditor: {
            m_editor = new TQEditMailController;
            const auto target = storedMail(QStringLiteral("Target %1").arg(round));
            if (!target)
                return field;
            m_editor->setEmail(target);
            m_editor->showWindowModalToWindow(nullptr);
            field.window = m_editor->window();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(field.window));
            field.editor = m_editor->contactField();
            field.completer = m_editor->completer();
            field.button = field.window->findChild<QPushButton*>(QStringLiteral("saveButton"));
            // The address cleared, as the user clears it.
            field.editor->setFocus();
            field.editor->selectAll();
            key(field.window, Qt::Key_Backspace);
            field.loseFocus = [editor = m_editor] { QTest::mouseClick(editor->nameField(), Qt::LeftButton); };
            const QString original = target->address();
            // The entry of the person at another address: the record the access list names keeps its own.
            field.given = [this, round, original] {
                FetchRequest request(QStringLiteral("Mail"));
                request.setPredicate(Predicate::format(QStringLiteral("displayName == %@"),
                                                       QStringLiteral("Target %1").arg(round)));
                for (const auto& stored :
                     ContextFetch::executeFetchRequestSafely<Mail>(m_account.master(), request))
                    if (stored->address() != original)
                        return stored->address() + QStringLiteral("=address");
                return QString();
            };
            break;
        }
        }
        if (field.tokens) {
            field.editor = field.tokens->editor();
            field.completer = field.tokens->completer();
        }
        // The window the user works in has the keyboard.
        if (field.window) {
            field.window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(field.window));
        }
        if (field.editor)
            field.editor->setFocus();
        return field;
    }

    // Closes what a case opened, once what it sent is done.
    void cleanUp()
    {
        // What the act sent is done, its reading back included, before the next case watches.
        EXPECT_TRUE(
            test::waitUntil([] { return !TQProgressManager::progressManager()->hasActivity(); }, 20000));
        test::closeFloatingWindows();
        if (m_editor) {
            m_editor->cancel(nullptr);
            delete m_editor;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QPointer<TQEditMailController> m_editor;
    QTemporaryDir m_files;
};

// The row of the completion list that reads the text, -1 for none.
int rowReading(const Field& field, const QString& text)
{
    QAbstractItemModel* model = field.completer->popup()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString().contains(text))
            return row;
    return -1;
}

// Down until the list's current row reads the text, as the user moves to the person they want.
void highlight(const Field& field, const QString& text)
{
    QAbstractItemView* list = field.completer->popup();
    for (int tries = 0; tries <= list->model()->rowCount(); ++tries) {
        if (list->currentIndex().isValid() && list->currentIndex().data().toString().contains(text))
            return;
        key(field.window, Qt::Key_Down);
    }
    ADD_FAILURE() << "no row reads " << text.toStdString();
}

void pick(const Field& field, int row)
{
    QAbstractItemView* list = field.completer->popup();
    const QRect at = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
    QCoreApplication::processEvents();
}

struct Case
{
    const char* name;
    std::function<void(const Field&)> enter;
    // The person the user named, who alone may be given something; none: nothing is sent or saved.
    const char* named;
};

const Case kTable[] = {
    {"a fragment that begins two people's names",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("al"));
         EXPECT_TRUE(listShown(f));
         key(f.window, Qt::Key_Escape);
     },
     nullptr},
    {"a fragment finished by Return, no row moved to",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("al"));
         ASSERT_TRUE(listShown(f));
         key(f.window, Qt::Key_Return);
     },
     nullptr},
    {"a fragment that begins one person's name",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("dmi"));
         key(f.window, Qt::Key_Escape);
     },
     nullptr},
    {"a fragment that begins nobody's name",
     [](const Field& f) { typeText(f.window, QStringLiteral("qqq")); }, nullptr},
    {"a fragment in a pasted list",
     [](const Field& f) {
         QApplication::clipboard()->setText(QStringLiteral("zed@example.org, al, yan@example.org"));
         key(f.window, Qt::Key_V, Qt::ControlModifier);
     },
     nullptr},
    {"a fragment typed after a picked person",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("ala"));
         ASSERT_TRUE(listShown(f));
         highlight(f, QStringLiteral("alan@tavrel.test"));
         key(f.window, Qt::Key_Return);
         typeText(f.window, QStringLiteral(" dmi"));
     },
     nullptr},
    {"a fragment left as the field loses the focus",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("al"));
         key(f.window, Qt::Key_Escape);
         f.loseFocus();
     },
     nullptr},
    {"the beginning of an offered address, the list closed by Escape",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("alan@tavrel"));
         ASSERT_TRUE(listShown(f));
         ASSERT_GE(rowReading(f, QStringLiteral("alan@tavrel.test")), 0);
         key(f.window, Qt::Key_Escape);
     },
     nullptr},
    {"the beginning of an offered address finished by Return",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("alan@tavrel"));
         ASSERT_TRUE(listShown(f));
         key(f.window, Qt::Key_Return);
     },
     nullptr},
    {"the beginning of an offered address finished by Tab",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("alice0@home"));
         ASSERT_TRUE(listShown(f));
         key(f.window, Qt::Key_Tab);
     },
     nullptr},
    {"the beginning of an offered address left as the field loses the focus",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("alice0@home.ex"));
         key(f.window, Qt::Key_Escape);
         f.loseFocus();
     },
     nullptr},
    {"the beginning of an offered address in a pasted list",
     [](const Field& f) {
         QApplication::clipboard()->setText(QStringLiteral("zed@example.org, alan@tavrel, yan@example.org"));
         key(f.window, Qt::Key_V, Qt::ControlModifier);
     },
     nullptr},
    {"an address nobody stored with a domain of one label",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("new.person@home"));
         key(f.window, Qt::Key_Return);
     },
     nullptr},
    {"an address nobody stored whose last label is one letter",
     [](const Field& f) { typeText(f.window, QStringLiteral("new.person@tavrel.t")); }, nullptr},
    {"\"Name <address>\" with a domain of one label",
     [](const Field& f) { typeText(f.window, QStringLiteral("Bruno Horvat <bruno.horvat@example>")); },
     nullptr},
    {"a whole known address", [](const Field& f) { typeText(f.window, QStringLiteral("alan@tavrel.test")); },
     "alan@tavrel.test"},
    {"a whole unknown address",
     [](const Field& f) { typeText(f.window, QStringLiteral("new.person@tavrel.test")); },
     "new.person@tavrel.test"},
    {"a completion picked by Return",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("al"));
         ASSERT_TRUE(listShown(f));
         highlight(f, QStringLiteral("alice0@home.example"));
         key(f.window, Qt::Key_Return);
     },
     "alice0@home.example"},
    {"a completion picked by Tab",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("al"));
         ASSERT_TRUE(listShown(f));
         highlight(f, QStringLiteral("alan@tavrel.test"));
         key(f.window, Qt::Key_Tab);
     },
     "alan@tavrel.test"},
    {"a completion picked by a click",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("dmi"));
         ASSERT_TRUE(listShown(f));
         pick(f, rowReading(f, QStringLiteral("dmitri3@home.example")));
     },
     "dmitri3@home.example"},
    {"\"Name <address>\"",
     [](const Field& f) { typeText(f.window, QStringLiteral("Bruno Horvat <bruno.horvat@example.org>")); },
     "bruno.horvat@example.org"},
    // Whole or not by the address alone, whatever the address book holds.
    {"a whole address beside a longer stored one, finished by Return",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("eve@example.com"));
         ASSERT_TRUE(listShown(f));
         ASSERT_GE(rowReading(f, QStringLiteral("eve@example.comm")), 0);
         key(f.window, Qt::Key_Return);
     },
     "eve@example.com"},
    {"a stored address cut where a label ends, finished by Return",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("ann@mail.tavrel"));
         ASSERT_TRUE(listShown(f));
         key(f.window, Qt::Key_Return);
     },
     nullptr},
    {"a stored address cut where a label ends, finished by Tab",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("cy@dept.corp"));
         ASSERT_TRUE(listShown(f));
         key(f.window, Qt::Key_Tab);
     },
     nullptr},
    {"a stored address cut where a label ends, left as the field loses the focus",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("em@lab.uni"));
         key(f.window, Qt::Key_Escape);
         f.loseFocus();
     },
     nullptr},
    {"a stored address cut where a label ends, in a pasted list",
     [](const Field& f) {
         QApplication::clipboard()->setText(QStringLiteral("zed@example.org, di@eu.corp, yan@example.org"));
         key(f.window, Qt::Key_V, Qt::ControlModifier);
     },
     nullptr},
    {"a stored address the rule refuses, picked by a click",
     [](const Field& f) {
         typeText(f.window, QStringLiteral("eve"));
         ASSERT_TRUE(listShown(f));
         pick(f, rowReading(f, QStringLiteral("eve@example.comm")));
     },
     nullptr},
    {"\"Name <address>\" whose last label is no top-level domain",
     [](const Field& f) { typeText(f.window, QStringLiteral("Ann Lee <ann@tavrel.te>")); }, nullptr},
    {"an address nobody stored at a name reserved for examples",
     [](const Field& f) { typeText(f.window, QStringLiteral("kim@lab.example")); }, "kim@lab.example"},
};
static_assert(std::size(kTable) == kCases);

// Every field where people are typed (Share With for documents and for files to upload, the share
// dialog's in the quick-share popover, Change Owner, the contact editor), each case ended by the
// window's own button: a finished entry names a person only when it names one exactly (a whole
// address, alone or with a name, or a completion the user picked). A fragment stays, marked, and
// nothing is sent, uploaded or saved; what is sent or saved goes to that person alone. The cases go in
// three runs of their own, each over every field (the contact editor meets the people the fields before
// it shared with).
class PeopleFieldsCasesTest : public PeopleFieldsTest,
                              public ::testing::WithParamInterface<std::pair<int, int>>
{
};

TEST_P(PeopleFieldsCasesTest, AnEntryBecomesAPersonOnlyWhenItNamesOneExactly)
{
    const auto [first, end] = GetParam();
    // The owner's question about other organisations answered for good, as in the worst case.
    Settings::setValue(TQChangeOwnerController::kSuppressChangeOwnerAlertsKey, true);
    ASSERT_TRUE(Alert::isSuppressed(TQChangeOwnerController::kSuppressChangeOwnerAlertsKey));
    const struct
    {
        const char* name;
        FieldKind kind;
        const char* role; // what the person named gets
    } fields[] = {{"Share With", FieldKind::ShareWith, "writer"},
                  {"Share With for a file to upload", FieldKind::UploadShareWith, "writer"},
                  {"the quick-share popover", FieldKind::QuickSharePopover, "writer"},
                  {"Change Owner", FieldKind::ChangeOwner, "owner"},
                  {"the contact editor", FieldKind::ContactEditor, "address"}};
    for (const auto& kind : fields) {
        for (int round = first; round < end; ++round) {
            const Case& row = kTable[round];
            SCOPED_TRACE(std::string(kind.name) + ": " + row.name);
            m_account.service.clearJournal();
            Field field = open(kind.kind, round);
            ASSERT_TRUE(field.window && field.editor && field.button);
            // The tokens the field made last.
            QList<ShareToken> made;
            if (field.tokens)
                QObject::connect(field.tokens, &TokenField::tokensChanged, field.tokens,
                                 [&made, tokens = field.tokens] {
                                     if (!tokens->tokens().isEmpty())
                                         made = tokens->tokens();
                                 });
            row.enter(field);
            if (HasFatalFailure())
                return;
            // The contact editor refuses an address another listed person has: the fields before it
            // shared with the people named, which lists them.
            const bool taken =
                kind.kind == FieldKind::ContactEditor && row.named &&
                MailCorrection::listedHolder(QLatin1String(row.named), m_editor->email(), m_account.master());
            // A list still open is closed first, as a click outside it would close it, then the button
            // is pressed with the mouse.
            if (listShown(field))
                key(field.window, Qt::Key_Escape);
            ASSERT_TRUE(field.window && field.window->isVisible());
            ASSERT_TRUE(field.button->isEnabled());
            // Where the button stands as the press comes, through the window as the window system
            // delivers it: whatever the press does to the window, the click lands.
            QTest::mouseClick(field.window->windowHandle(), Qt::LeftButton, {},
                              field.button->mapTo(field.window, field.button->rect().center()));
            QCoreApplication::processEvents();

            if (!row.named || taken) {
                // The entry stays to be corrected, said as not a person; nothing went anywhere.
                EXPECT_TRUE(field.window && field.window->isVisible()) << "the window stays";
                if (!field.window || !field.window->isVisible()) {
                    EXPECT_EQ(field.given(), QString());
                    cleanUp();
                    continue;
                }
                if (field.tokens) {
                    bool marked = false;
                    for (const ShareToken& token : field.tokens->tokens())
                        marked = marked || !token.isPerson();
                    EXPECT_TRUE(marked);
                    auto* problem = field.window->findChild<QLabel*>(QStringLiteral("problemLabel"));
                    EXPECT_TRUE(problem && problem->isVisible());
                } else {
                    EXPECT_TRUE(m_editor->isWarningShown());
                    if (taken) {
                        EXPECT_NE(m_editor->warningMessage()->text(),
                                  StringTable::text(QStringLiteral("ContactAddressInvalid")));
                    }
                }
                EXPECT_TRUE(changingRequests().isEmpty()) << changingRequests().join(u'\n').toStdString();
                EXPECT_EQ(field.given(), QString());
            } else {
                const QString wanted = QLatin1String(row.named) + QLatin1Char('=') + QLatin1String(kind.role);
                EXPECT_TRUE(test::waitUntil([&] { return field.given() == wanted; }, 20000))
                    << "given: " << field.given().toStdString();
                if (field.tokens) {
                    ASSERT_EQ(made.size(), 1);
                    EXPECT_TRUE(made.constFirst().isPerson());
                    EXPECT_EQ(made.constFirst().address, QLatin1String(row.named));
                }
            }
            cleanUp();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PeopleFieldsCasesTest,
                         ::testing::Values(std::pair{0, 10}, std::pair{10, 20}, std::pair{20, kCases}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return "From" + std::to_string(info.param.first);
                         });

// Lines pasted into a field of people are entries of their own, each judged by the address rule alone.
TEST_F(PeopleFieldsTest, LinesPastedAreEntriesOfTheirOwn)
{
    for (const FieldKind kind : {FieldKind::ShareWith, FieldKind::UploadShareWith,
                                 FieldKind::QuickSharePopover, FieldKind::ChangeOwner}) {
        SCOPED_TRACE(int(kind));
        Field field = open(kind, 0);
        ASSERT_TRUE(field.window && field.tokens);
        QApplication::clipboard()->setText(
            QStringLiteral("Kim Ode <kim@lab.example>\nzed@example.org\r\nann@mail.tavrel\n"));
        key(field.window, Qt::Key_V, Qt::ControlModifier);
        if (listShown(field))
            key(field.window, Qt::Key_Escape);
        key(field.window, Qt::Key_Return);
        QStringList made;
        for (const ShareToken& token : field.tokens->tokens())
            made.append(token.isPerson() ? token.address : QStringLiteral("text: ") + token.text);
        EXPECT_EQ(made, (QStringList{QStringLiteral("kim@lab.example"), QStringLiteral("zed@example.org"),
                                     QStringLiteral("text: ann@mail.tavrel")}));
        field.tokens->clear();
        cleanUp();
    }
}

// A typo in a stored address ("tim@example.comm") corrected in the contact editor, with the keys and the
// Save button as the user does, while the list offers the stored address the text begins: the
// correction is saved in the address book, and the document shared with the mistyped address still
// names it.
TEST_F(PeopleFieldsTest, TheContactEditorCorrectsATypoInAStoredAddress)
{
    m_editor = new TQEditMailController;
    const auto tim = storedMail(QStringLiteral("Tim Typo"));
    ASSERT_TRUE(tim);
    m_editor->setEmail(tim);
    m_editor->showWindowModalToWindow(nullptr);
    QWidget* window = m_editor->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    m_editor->contactField()->setFocus();
    key(window, Qt::Key_End);
    key(window, Qt::Key_Backspace);
    ASSERT_EQ(m_editor->contactField()->text(), QStringLiteral("tim@example.com"));
    ASSERT_TRUE(m_editor->completer()->popup()->isVisible()) << "the list offers tim@example.comm";
    key(window, Qt::Key_Escape);
    auto* save = window->findChild<QPushButton*>(QStringLiteral("saveButton"));
    ASSERT_TRUE(save);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, save->mapTo(window, save->rect().center()));
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_editor->isWarningShown());
    EXPECT_TRUE(test::waitUntil(
        [this] {
            const auto stored =
                Mail::mailEntityWithAddress(QStringLiteral("tim@example.com"), m_account.master());
            return stored && stored->displayName() == QLatin1String("Tim Typo");
        },
        20000));
    // Who may open People is still what the service says.
    EXPECT_TRUE(
        accessList(QStringLiteral("document:people")).contains(QStringLiteral("tim@example.comm=reader")));
    const auto people = entry(QStringLiteral("document:people"));
    ASSERT_TRUE(people);
    QStringList readers;
    for (const auto& reader : people->viewers())
        readers << reader->address();
    EXPECT_TRUE(readers.contains(QStringLiteral("tim@example.comm")));
    EXPECT_FALSE(readers.contains(QStringLiteral("tim@example.com")));
}

QRect globalRect(const QWidget* widget)
{
    return {widget->mapToGlobal(QPoint()), widget->size()};
}

// Wherever the window stands on the screen, the completion list of each field lies over none of its
// window's buttons and switches, and shows at least one whole row.
TEST_F(PeopleFieldsTest, TheCompletionListCoversNoButtonOfItsWindow)
{
    const struct
    {
        const char* name;
        FieldKind kind;
    } fields[] = {{"Share With", FieldKind::ShareWith},
                  {"Share With for a file to upload", FieldKind::UploadShareWith},
                  {"the quick-share popover", FieldKind::QuickSharePopover},
                  {"Change Owner", FieldKind::ChangeOwner},
                  {"the contact editor", FieldKind::ContactEditor}};
    for (const auto& kind : fields)
        for (const char* where : {"top", "middle", "bottom"}) {
            SCOPED_TRACE(std::string(kind.name) + ", the window at the " + where + " of the screen");
            Field field = open(kind.kind, 0);
            ASSERT_TRUE(field.window && field.editor);
            const QRect screen = field.window->screen()->availableGeometry();
            QPoint at(screen.center().x() - field.window->width() / 2, screen.top());
            if (QLatin1String(where) == QLatin1String("middle"))
                at.setY(screen.center().y() - field.window->height() / 2);
            else if (QLatin1String(where) == QLatin1String("bottom"))
                at.setY(screen.bottom() - field.window->height());
            if (auto* floating = qobject_cast<TQFloatingWindow*>(field.window.data()))
                floating->setFrameOrigin(at);
            else
                field.window->move(at);
            QCoreApplication::processEvents();
            typeText(field.window, QStringLiteral("al"));
            ASSERT_TRUE(listShown(field));
            const QAbstractItemView* list = field.completer->popup();
            const QRect shown = list->geometry();
            QList<QWidget*> controls;
            for (QAbstractButton* button : field.window->findChildren<QAbstractButton*>())
                controls.append(button);
            for (TQSwitchButton* role : field.window->findChildren<TQSwitchButton*>())
                controls.append(role);
            for (const QWidget* control : std::as_const(controls)) {
                if (!control->isVisible())
                    continue;
                EXPECT_FALSE(shown.intersects(globalRect(control)))
                    << control->objectName().toStdString() << " " << control->metaObject()->className();
            }
            EXPECT_GE(list->viewport()->height(), list->sizeHintForRow(0));
            EXPECT_TRUE(screen.contains(shown));
            EXPECT_FALSE(shown.intersects(
                globalRect(field.tokens ? static_cast<QWidget*>(field.tokens) : field.editor)))
                << "the list leaves the field in sight";
            key(field.window, Qt::Key_Escape);
            cleanUp();
        }
}

// A person picked in Change Owner stays in sight in its field, however long their name and address:
// the line typed on moves under it and the window grows for it, rather than scrolling it away.
TEST_F(PeopleFieldsTest, APersonPickedInChangeOwnerStaysInSight)
{
    Field field = open(FieldKind::ChangeOwner, 0);
    ASSERT_TRUE(field.window && field.tokens);
    typeText(field.window, QStringLiteral("elena"));
    ASSERT_TRUE(listShown(field));
    highlight(field, QStringLiteral("elena.tanaka-wolkenstein.11@example.net"));
    key(field.window, Qt::Key_Return);
    ASSERT_EQ(field.tokens->tokens().size(), 1);
    QLabel* token = field.tokens->tokenLabels().value(0);
    ASSERT_TRUE(token);
    QCoreApplication::processEvents();
    const QWidget* viewport = field.tokens->scrollArea()->viewport();
    const QRect inViewport(token->mapTo(viewport, QPoint()), token->size());
    EXPECT_TRUE(viewport->rect().contains(inViewport)) << "the token lies in the part of the field shown";
    const QRect editor(field.editor->mapTo(viewport, QPoint()), field.editor->size());
    EXPECT_TRUE(viewport->rect().contains(editor)) << "and so does the line typed on";
    // The field and the button whole in the window.
    const QRect content = field.window->rect();
    EXPECT_TRUE(content.contains(QRect(field.tokens->mapTo(field.window, QPoint()), field.tokens->size())));
    EXPECT_TRUE(content.contains(QRect(field.button->mapTo(field.window, QPoint()), field.button->size())));
}

} // namespace
} // namespace tavrel
