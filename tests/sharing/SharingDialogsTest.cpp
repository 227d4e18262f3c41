/*
 * Drives the sharing dialogs (Share With, Change Owner, the share dialog and the sharing settings)
 * through their widgets, keys and clicks against the local service. It checks three things: what
 * the service ends up holding, which action requests the dialogs emit while an
 * ActionRequests::Recorder is alive, and which questions appear on closing. The SharingDialogsTest
 * helpers type entries into a token field, find a window's visible message box and press its
 * buttons by their string-table text. Most dialogs are created with new and shown in floating
 * windows. QPointer windows show when a window has been deleted, and deferred deletes are flushed
 * between loop iterations, so no case sees the windows of the one before.
 */
#include "SharingDialogsFixture.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQSwitchButton.h"
#include "controls/TQTableView.h"
#include "documents/TQAllItemsController.h"
#include "lists/ListModel.h"
#include "model/TQACLEntry.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQOperation.h"
#include "platform/runtime/Timing.h"
#include "platform/system/Settings.h"
#include "platform/ui/Alert.h"
#include "platform/ui/StringTable.h"
#include "sharing/TQChangeOwnerController.h"
#include "sharing/TQShareController.h"
#include "sharing/TQShareWithController.h"
#include "sharing/TQSharingSettingsController.h"
#include "sharing/TokenField.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionRequests.h"
#include "window/TQNotificationController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

class SharingDialogsTest : public test::SharingDialogsFixture
{
protected:
    // Return ends the entry. The field turns the text into one token: a person, an address, or
    // text that names nobody, depending on what was typed.
    static void type(TokenField* field, const QString& text)
    {
        QTest::keyClicks(field->editor(), text);
        QTest::keyClick(field->editor(), Qt::Key_Return);
        // A chosen completion becomes a token once the completer has let go.
        QCoreApplication::processEvents();
    }
    // Returns the first visible message box among the window's children, or null. Boxes that are
    // hidden but not yet deleted are skipped.
    static QMessageBox* sheet(QWidget* window)
    {
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // Buttons are matched by the string-table text for the key. When none matches, a non-fatal
    // failure is recorded and nothing is clicked, so the caller carries on.
    static void press(QMessageBox* box, const char* key)
    {
        for (QAbstractButton* button : box->buttons())
            if (button->text() == StringTable::text(QLatin1String(key))) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << key;
    }
    // One id goes through setItem, several through setItems. The dialog is returned unshown, and
    // the caller shows it.
    TQShareWithController* shareWith(const QStringList& resourceIds)
    {
        auto* dialog = new TQShareWithController;
        if (resourceIds.size() == 1) {
            dialog->setItem(entry(resourceIds.first()));
        } else {
            SharingPermissions::Items items;
            for (const QString& id : resourceIds)
                items.append(entry(id));
            dialog->setItems(items);
        }
        return dialog;
    }
};

TEST_F(SharingDialogsTest, ShareWithSharesATypedAddressWithTheChosenRole)
{
    TQShareWithController* dialog = shareWith({QStringLiteral("document:gamma")});
    QPointer<QWidget> window = show(dialog);
    // With no token the share button is disabled.
    EXPECT_FALSE(dialog->shareButton()->isEnabled());
    // This address is not among the stored contacts, so it becomes an Address token, not a Person
    // token.
    type(dialog->contacts(), QStringLiteral("new+person@my-company.com"));
    ASSERT_EQ(dialog->contacts()->tokens().size(), 1);
    EXPECT_EQ(dialog->contacts()->tokens().first().kind, ShareToken::Address);
    EXPECT_TRUE(dialog->shareButton()->isEnabled());
    dialog->role()->setCellState(SharingPermissions::Reader);
    QTest::mouseClick(dialog->shareButton(), Qt::LeftButton);

    // The QPointer turns null once the window has been deleted, which is how the close is seen.
    EXPECT_TRUE(test::waitUntil([&] { return !window; }, 5000)) << "the dialog closes once it has shared";
    // The share reaches the service asynchronously, so its state is polled.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return serviceRole(QStringLiteral("document:gamma"),
                               QStringLiteral("new+person@my-company.com")) == QLatin1String("reader");
        },
        20000));
    EXPECT_TRUE(m_banner.errors.isEmpty());
}

TEST_F(SharingDialogsTest, ShareWithGivesSeveralDocumentsToAStoredPersonInOneRequest)
{
    TQShareWithController* dialog =
        shareWith({QStringLiteral("document:alpha"), QStringLiteral("document:beta")});
    show(dialog);
    // Several documents offer the two roles only.
    EXPECT_EQ(dialog->role(), dialog->regularRole());
    type(dialog->contacts(), QStringLiteral("Ann Lee <ann@tavrel.test>"));
    ASSERT_EQ(dialog->contacts()->tokens().size(), 1);
    EXPECT_EQ(dialog->contacts()->tokens().first().kind, ShareToken::Person);
    {
        ActionRequests::Recorder requests;
        dialog->share(nullptr);
        ASSERT_EQ(requests.requests.size(), 1);
        const ActionRequests::Request& sent = requests.requests.first();
        EXPECT_EQ(sent.action, DocumentActions::kSetPermissions);
        // Both documents travel in one request, and the one person is one ACL entry.
        EXPECT_EQ(sent.parameters.value(TransferKeys::kDocumentEntities).toList().size(), 2);
        const QVariantList entries = sent.parameters.value(TransferKeys::kACLEntries).toList();
        ASSERT_EQ(entries.size(), 1);
        const TQACLEntry person = entries.first().value<TQACLEntry>();
        EXPECT_EQ(person.role(), 2);
        EXPECT_EQ(person.value(), QStringLiteral("ann@tavrel.test"));
        EXPECT_EQ(person.displayName(), QStringLiteral("Ann Lee"));
        EXPECT_TRUE(sent.parameters.value(TQOperation::kStatusIDKey)
                        .toString()
                        .startsWith(QLatin1String("setpermission_")));
        // The callback is what carries a failure back to the banner. Without it, a refused share
        // would go unreported.
        ASSERT_TRUE(sent.callback) << "failures must reach the banner";
        // The request as the pipeline runs it.
        m_account.documents()->executeAction(sent.action, sent.callback, sent.parameters);
    }
    // The second document seeds this person as a reader, so becoming a writer proves the request
    // ran. The first document already seeds them as a writer, so it is checked once after that
    // wait.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return serviceRole(QStringLiteral("document:beta"), QStringLiteral("ann@tavrel.test")) ==
                   QLatin1String("writer");
        },
        20000));
    EXPECT_EQ(serviceRole(QStringLiteral("document:alpha"), QStringLiteral("ann@tavrel.test")),
              QStringLiteral("writer"));
}

TEST_F(SharingDialogsTest, ShareWithKeepsTextThatNamesNobodyAndSendsNothing)
{
    TQShareWithController* dialog = shareWith({QStringLiteral("document:gamma")});
    QPointer<QWidget> window = show(dialog);
    // This text has no address, so it becomes a text token. The address typed next becomes a
    // second token.
    type(dialog->contacts(), QStringLiteral("bob at work"));
    type(dialog->contacts(), QStringLiteral("ann@tavrel.test"));
    ASSERT_EQ(dialog->contacts()->tokens().size(), 2);
    // The first label is drawn as text that names nobody.
    EXPECT_EQ(dialog->contacts()->tokenLabels().first()->objectName(), QStringLiteral("textToken"));
    // A press with a text token present shows the problem and sends nothing.
    QTest::mouseClick(dialog->shareButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window && window->isVisible()) << "the dialog stays open";
    EXPECT_TRUE(dialog->problemLabel()->isVisible());
    EXPECT_EQ(dialog->contacts()->tokens().size(), 2) << "nothing typed is lost";
    EXPECT_TRUE(changingRequests().isEmpty());
    // The open window grows for the message: it lies between the field and the roles, over neither,
    // and every part stays inside the window.
    const QRect message = dialog->problemLabel()->geometry();
    const QWidget* roles = dialog->role()->parentWidget();
    EXPECT_GE(message.top(), dialog->contacts()->geometry().bottom());
    EXPECT_LE(message.bottom(), roles->geometry().top());
    EXPECT_GE(message.height(), dialog->problemLabel()->heightForWidth(message.width()));
    EXPECT_LE(dialog->shareButton()->geometry().bottom(), dialog->view()->rect().bottom());
    EXPECT_TRUE(
        window->geometry().contains(QRect(dialog->view()->mapToGlobal(QPoint()), dialog->view()->size())));
    // Mended text takes the message away, and the window its room.
    const int grown = dialog->view()->height();
    // Only the last token, the address, is kept. That removes the text naming nobody, so the
    // message hides and the view shrinks back.
    dialog->contacts()->setTokens({dialog->contacts()->tokens().constLast()});
    EXPECT_FALSE(dialog->problemLabel()->isVisible());
    EXPECT_LT(dialog->view()->height(), grown);

    // Closing with people entered asks first; "Go Back" keeps the dialog.
    static_cast<TQFloatingWindow*>(window.data())->performClose(nullptr);
    QMessageBox* box = sheet(window);
    ASSERT_TRUE(box);
    press(box, "UnsavedAlertStay");
    EXPECT_TRUE(window && window->isVisible());
}

TEST_F(SharingDialogsTest, ARefusedShareReachesTheBanner)
{
    // The user only views "readonly": Share is not offered, and nothing goes even when asked.
    TQShareWithController* readonly = shareWith({QStringLiteral("document:readonly")});
    show(readonly);
    // No Return is pressed, so the address stays as editing text. The button stays disabled
    // anyway, because the user only reads this document.
    QTest::keyClicks(readonly->contacts()->editor(), QStringLiteral("zoe@tavrel.test"));
    EXPECT_FALSE(readonly->shareButton()->isEnabled());
    {
        ActionRequests::Recorder requests;
        // Calling share directly skips the disabled button, and still nothing is requested.
        readonly->share(nullptr);
        EXPECT_TRUE(requests.requests.isEmpty());
    }

    // A share the service refuses all the same reaches the banner.
    localservice::Fault refuse;
    refuse.kind = localservice::Fault::Status;
    refuse.pathPattern = QStringLiteral("gamma");
    refuse.method = QStringLiteral("POST");
    refuse.status = 403;
    refuse.count = 5;
    m_account.service.addFault(refuse);
    TQShareWithController* dialog = shareWith({QStringLiteral("document:gamma")});
    show(dialog);
    type(dialog->contacts(), QStringLiteral("zoe@tavrel.test"));
    EXPECT_TRUE(dialog->shareButton()->isEnabled());
    dialog->share(nullptr);
    // The refusal arrives asynchronously and travels up to m_banner.
    ASSERT_TRUE(waitForError());
    EXPECT_FALSE(m_banner.errors.first().isNull());
    // The refused person gets no role.
    EXPECT_TRUE(serviceRole(QStringLiteral("document:gamma"), QStringLiteral("zoe@tavrel.test")).isEmpty());
}

TEST_F(SharingDialogsTest, ShareOnlyModeEmptiesTheFieldForTheNextPeople)
{
    TQShareWithController* dialog = shareWith({QStringLiteral("document:gamma")});
    dialog->setShareOnlyMode(true);
    QPointer<QWidget> window = show(dialog);
    // In share-only mode the cancel button is hidden.
    EXPECT_FALSE(dialog->cancelButton()->isVisible());
    EXPECT_TRUE(entry(QStringLiteral("document:gamma"))->hasCommenterSupport());
    // A single document with commenter support is given the control that offers the commenter
    // role.
    EXPECT_EQ(dialog->role(), dialog->commenterRole()) << "a single document with commenters";
    type(dialog->contacts(), QStringLiteral("carl@tavrel.test"));
    dialog->role()->setCellState(SharingPermissions::Commenter);
    dialog->share(nullptr);
    // The field is emptied as soon as the share goes, while the window stays open for the next
    // people.
    EXPECT_TRUE(dialog->contacts()->tokens().isEmpty());
    EXPECT_TRUE(window && window->isVisible());
    EXPECT_TRUE(test::waitUntil(
        [&] {
            // serviceRole reports commenter from the acl entry's additionalRoles.
            return serviceRole(QStringLiteral("document:gamma"), QStringLiteral("carl@tavrel.test")) ==
                   QLatin1String("commenter");
        },
        20000));
}

TEST_F(SharingDialogsTest, ChangeOwnerInTheUsersDomainIsSetAtOnce)
{
    auto* dialog = new TQChangeOwnerController;
    dialog->setItem(entry(QStringLiteral("document:alpha")));
    QPointer<QWidget> window = show(dialog);
    EXPECT_FALSE(dialog->changeButton()->isEnabled());
    // An address in the user's own domain, followed by a name in parentheses, is read as one
    // person.
    type(dialog->contactField(), QStringLiteral("ann@tavrel.test (Ann Lee)"));
    EXPECT_TRUE(dialog->changeButton()->isEnabled());
    QTest::mouseClick(dialog->changeButton(), Qt::LeftButton);
    // Within the domain, the change goes at once and the window closes without asking.
    EXPECT_TRUE(test::waitUntil([&] { return !window; }, 5000));
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return serviceRole(QStringLiteral("document:alpha"), QStringLiteral("ann@tavrel.test")) ==
                   QLatin1String("owner");
        },
        20000));
}

TEST_F(SharingDialogsTest, ChangeOwnerWarnsAcrossDomainsUntilTheWarningIsSuppressed)
{
    auto* dialog = new TQChangeOwnerController;
    dialog->setItem(entry(QStringLiteral("document:beta")));
    QPointer<QWidget> window = show(dialog);
    type(dialog->contactField(), QStringLiteral("eve@example.org"));
    // The new owner is in another domain, so a warning naming the address is shown. Nothing is
    // sent while it waits.
    dialog->changeOwner(nullptr);
    QMessageBox* box = sheet(window);
    ASSERT_TRUE(box) << "the warning";
    EXPECT_TRUE(box->text().contains(QStringLiteral("eve@example.org")));
    EXPECT_TRUE(changingRequests().isEmpty());
    ASSERT_TRUE(box->checkBox());
    // Checking the box before OK records the suppression under the controller's key. OK keeps the
    // dialog open.
    box->checkBox()->setChecked(true);
    press(box, "OK");
    EXPECT_TRUE(Alert::isSuppressed(TQChangeOwnerController::kSuppressChangeOwnerAlertsKey));
    ASSERT_TRUE(window && window->isVisible());
    // The next press goes on without a warning.
    dialog->changeOwner(nullptr);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return serviceRole(QStringLiteral("document:beta"), QStringLiteral("eve@example.org")) ==
                   QLatin1String("owner");
        },
        20000));
}

TEST_F(SharingDialogsTest, ChangeOwnerNeedsOnePersonOrAddress)
{
    auto* dialog = new TQChangeOwnerController;
    dialog->setItems(SharingPermissions::Items{entry(QStringLiteral("document:alpha")),
                                               entry(QStringLiteral("document:beta")),
                                               entry(QStringLiteral("document:gamma"))});
    QPointer<QWidget> window = show(dialog);
    // Text that names nobody has no address: the press marks it and says why, and nothing goes.
    type(dialog->contactField(), QStringLiteral("the boss"));
    ActionRequests::Recorder requests;
    // The button is enabled even for text that names nobody; it is the press that reveals the
    // problem.
    ASSERT_TRUE(dialog->changeButton()->isEnabled());
    QTest::mouseClick(dialog->changeButton(), Qt::LeftButton);
    EXPECT_TRUE(requests.requests.isEmpty());
    EXPECT_TRUE(dialog->problemLabel()->isVisible());
    EXPECT_FALSE(sheet(window)) << "no question about owners: the entry is to correct";
    // Two people: the many-owners sheet, and the dialog stays.
    dialog->contactField()->clear();
    type(dialog->contactField(), QStringLiteral("ann@tavrel.test"));
    type(dialog->contactField(), QStringLiteral("carl@tavrel.test"));
    // Two tokens give the many-owners question and no request.
    dialog->changeOwner(nullptr);
    QMessageBox* box = sheet(window);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), StringTable::text(QStringLiteral("ManyOwnersAlertTitle")));
    press(box, "OK");
    EXPECT_TRUE(requests.requests.isEmpty());
    // One person: one request with all three documents and one owner entry.
    dialog->contactField()->clear();
    type(dialog->contactField(), QStringLiteral("ann@tavrel.test"));
    // One person gives one request that carries all three documents.
    dialog->changeOwner(nullptr);
    ASSERT_EQ(requests.requests.size(), 1);
    const ActionRequests::Request& sent = requests.requests.first();
    EXPECT_EQ(sent.action, DocumentActions::kSetPermissions);
    EXPECT_EQ(sent.parameters.value(TransferKeys::kDocumentEntities).toList().size(), 3);
    const QVariantList entries = sent.parameters.value(TransferKeys::kACLEntries).toList();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().value<TQACLEntry>().role(), 3);
    // The status id prefix tells this change apart from the "setpermission_" shares.
    EXPECT_TRUE(sent.parameters.value(TQOperation::kStatusIDKey)
                    .toString()
                    .startsWith(QLatin1String("changeowner_")));
}

// Closing with a new owner entered asks about the owner, with buttons that say what each does.
TEST_F(SharingDialogsTest, ClosingChangeOwnerWithAPersonEnteredAsksAboutTheOwner)
{
    auto* dialog = new TQChangeOwnerController;
    dialog->setItem(entry(QStringLiteral("document:alpha")));
    QPointer<QWidget> window = show(dialog);
    auto* floating = qobject_cast<TQFloatingWindow*>(window.data());
    ASSERT_NE(floating, nullptr);
    type(dialog->contactField(), QStringLiteral("ann@tavrel.test"));
    ActionRequests::Recorder requests;
    // A person is entered, so closing asks the Change Owner question, not the general one.
    floating->performClose(nullptr); // its close button
    QMessageBox* box = sheet(window);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), StringTable::text(QStringLiteral("ChangeOwnerUnsavedTitle")));
    EXPECT_EQ(box->informativeText(), StringTable::text(QStringLiteral("ChangeOwnerUnsavedMessage")));
    QStringList buttons;
    for (QAbstractButton* button : box->buttons())
        buttons << button->text();
    // Both lists are sorted, so the buttons' order in the box does not matter.
    buttons.sort();
    QStringList expected{StringTable::text(QStringLiteral("ChangeOwnerUnsavedClose")),
                         StringTable::text(QStringLiteral("ChangeOwnerUnsavedStay"))};
    expected.sort();
    EXPECT_EQ(buttons, expected);
    // Going back keeps the dialog and the person entered.
    press(box, "ChangeOwnerUnsavedStay");
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_FALSE(dialog->contactField()->tokens().isEmpty());
    // Closing without changing changes nothing.
    floating->performClose(nullptr); // its close button
    box = sheet(window);
    ASSERT_TRUE(box);
    // The close button closes the dialog. Waiting accepts either a deleted or a hidden window, and
    // no request was recorded.
    press(box, "ChangeOwnerUnsavedClose");
    EXPECT_TRUE(test::waitUntil([&] { return !window || !window->isVisible(); }, 5000));
    EXPECT_TRUE(requests.requests.isEmpty());
}

// Every way a dialog with an entry closes asks first, whatever form the dialog takes: a click on
// another window of the program, Escape, the window system's close button and Ctrl+W. "Go Back" keeps
// the dialog and its entries; the close button of the question closes it; neither sends anything.
TEST_F(SharingDialogsTest, EveryWayOfClosingADialogWithEntriesAsksFirstAndSendsNothing)
{
    // Four ways times four forms gives sixteen cases. Each is closed twice: first answered with
    // stay, then with close.
    enum class Way { ClickOutside, Escape, WindowSystem, ControlW };
    const struct
    {
        const char* name;
        Way way;
    } ways[] = {{"a click outside", Way::ClickOutside},
                {"Escape", Way::Escape},
                {"the window's close button", Way::WindowSystem},
                {"Ctrl+W", Way::ControlW}};
    enum class Form { Document, Files, InShareDialog, ChangeOwner };
    const struct
    {
        const char* name;
        Form form;
    } forms[] = {{"Share With for a document", Form::Document},
                 {"Share With for files to upload", Form::Files},
                 {"Share With inside the share dialog", Form::InShareDialog},
                 {"Change Owner", Form::ChangeOwner}};
    // A real file on disk, for the form that uploads files.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("note.txt"));
    QFile note(file);
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("hello\n");
    note.close();
    // The main window, where a click outside lands.
    QPushButton elsewhere(QStringLiteral("Elsewhere"));
    elsewhere.setGeometry(20, 20, 160, 40);
    ASSERT_TRUE(test::showAndExpose(&elsewhere));

    for (const auto& form : forms) {
        for (const auto& way : ways) {
            // Each failure is labelled with its form and way.
            SCOPED_TRACE(std::string(form.name) + ", " + way.name);
            QPointer<QWidget> window;
            TokenField* field = nullptr;
            // The general question's keys. The upload and Change Owner forms replace them with
            // their own.
            const char* title = "UnsavedAlertTitle";
            const char* message = "UnsavedAlertMessage";
            const char* stay = "UnsavedAlertStay";
            const char* close = "UnsavedAlertClose";
            switch (form.form) {
            case Form::Document:
            case Form::Files: {
                auto* dialog = new TQShareWithController;
                if (form.form == Form::Files) {
                    dialog->setFilesToUpload({file});
                    // The files go nowhere either, and the question says so.
                    title = "UploadUnsavedTitle";
                    message = "UploadUnsavedMessage";
                    stay = "UploadUnsavedStay";
                    close = "UploadUnsavedClose";
                } else {
                    dialog->setItem(entry(QStringLiteral("document:gamma")));
                }
                window = show(dialog);
                field = dialog->contacts();
                break;
            }
            case Form::InShareDialog: {
                auto* share =
                    new TQShareController(SharingPermissions::Items{entry(QStringLiteral("document:alpha"))});
                window = show(share);
                // The add button pushes a Share With controller inside the share dialog. The
                // window stays the share dialog's.
                QTest::mouseClick(share->addButton(), Qt::LeftButton);
                auto* dialog = qobject_cast<TQShareWithController*>(share->pushedController());
                ASSERT_NE(dialog, nullptr);
                field = dialog->contacts();
                break;
            }
            case Form::ChangeOwner: {
                auto* dialog = new TQChangeOwnerController;
                dialog->setItem(entry(QStringLiteral("document:alpha")));
                window = show(dialog);
                field = dialog->contactField();
                title = "ChangeOwnerUnsavedTitle";
                message = "ChangeOwnerUnsavedMessage";
                stay = "ChangeOwnerUnsavedStay";
                close = "ChangeOwnerUnsavedClose";
                break;
            }
            }
            ASSERT_TRUE(window);
            type(field, QStringLiteral("ann@tavrel.test"));
            ASSERT_EQ(field->tokens().size(), 1);
            ActionRequests::Recorder requests;
            const auto closeBy = [&] {
                switch (way.way) {
                case Way::ClickOutside:
                    QTest::mouseClick(&elsewhere, Qt::LeftButton);
                    break;
                case Way::Escape:
                    QTest::keyClick(field->editor(), Qt::Key_Escape);
                    break;
                case Way::WindowSystem:
                    // Closing through the QWindow is the path the window system's close button
                    // takes.
                    window->windowHandle()->close();
                    break;
                case Way::ControlW:
                    QTest::keyClick(field->editor(), Qt::Key_W, Qt::ControlModifier);
                    break;
                }
            };
            closeBy();
            QMessageBox* box = sheet(window);
            ASSERT_TRUE(box) << "nothing was asked";
            EXPECT_EQ(box->text(), StringTable::text(QLatin1String(title)));
            EXPECT_EQ(box->informativeText(), StringTable::text(QLatin1String(message)));
            // The question asks whether to close without sending, so that its default button, which
            // closes, reads as that answer and never as sending what was entered.
            EXPECT_TRUE(box->text().startsWith(QLatin1String("Close without"))) << box->text().toStdString();
            EXPECT_EQ(box->defaultButton()->text(), StringTable::text(QLatin1String(close)));
            EXPECT_TRUE(window->isVisible());
            // A second click outside while the question waits asks nothing more.
            QTest::mouseClick(&elsewhere, Qt::LeftButton);
            int sheets = 0;
            for (QMessageBox* shown : window->findChildren<QMessageBox*>())
                sheets += shown->isVisible() ? 1 : 0;
            EXPECT_EQ(sheets, 1);
            press(box, stay);
            ASSERT_TRUE(window && window->isVisible()) << "staying keeps the dialog";
            EXPECT_EQ(field->tokens().size(), 1) << "and what was entered";

            closeBy();
            box = sheet(window);
            ASSERT_TRUE(box);
            press(box, close);
            EXPECT_TRUE(test::waitUntil([&] { return !window || !window->isVisible(); }, 5000));
            EXPECT_TRUE(requests.requests.isEmpty()) << "nothing is sent";
            // The closed window's deferred deletion happens here, so the next case's sheet() sees
            // no leftover boxes.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // After all sixteen cases the service journal still shows no change.
    EXPECT_TRUE(changingRequests().isEmpty());
}

// The closing question says what is there to lose: people entered, or only text that names nobody
// (finished and drawn as such, or still being typed), in each form of the dialog.
TEST_F(SharingDialogsTest, TheClosingQuestionSaysWhetherPeopleOrOnlyTextWouldBeLost)
{
    enum class Form { Document, Files, InShareDialog, ChangeOwner };
    const struct
    {
        const char* name;
        Form form;
        const char* people; // the question's words with a person entered
        // The two message keys of each form's question: one for when a person is entered, one for
        // when only text naming nobody is.
        const char* nobody; // with only text that names nobody
    } forms[] = {
        {"Share With for a document", Form::Document, "UnsavedAlertMessage", "UnsavedTextMessage"},
        {"Share With for files to upload", Form::Files, "UploadUnsavedMessage", "UploadUnsavedTextMessage"},
        {"Share With inside the share dialog", Form::InShareDialog, "UnsavedAlertMessage",
         "UnsavedTextMessage"},
        {"Change Owner", Form::ChangeOwner, "ChangeOwnerUnsavedMessage", "ChangeOwnerUnsavedTextMessage"}};
    const struct
    {
        const char* name;
        const char* typed;
        bool finished; // Return after it
        // For example, a partial address finished with Return becomes text that names nobody, so
        // the "nobody" message is expected. A whole address still being typed counts as a person.
        bool person;
    } entries[] = {{"a fragment drawn as text that names nobody", "ann@tavrel", true, false},
                   {"a fragment still being typed", "ann", false, false},
                   {"a whole address still being typed", "ann@tavrel.test", false, true},
                   {"a person", "ann@tavrel.test", true, true}};
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("note.txt"));
    QFile note(file);
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    // The file is left empty; only its path is needed.
    note.close();
    for (const auto& form : forms)
        for (const auto& entered : entries) {
            SCOPED_TRACE(std::string(form.name) + ", " + entered.name);
            QPointer<QWidget> window;
            TokenField* field = nullptr;
            // The key of the stay button differs between the upload, Change Owner and general
            // questions.
            const char* stay = form.form == Form::Files         ? "UploadUnsavedStay"
                               : form.form == Form::ChangeOwner ? "ChangeOwnerUnsavedStay"
                                                                : "UnsavedAlertStay";
            if (form.form == Form::ChangeOwner) {
                auto* dialog = new TQChangeOwnerController;
                dialog->setItem(entry(QStringLiteral("document:alpha")));
                window = show(dialog);
                field = dialog->contactField();
            } else if (form.form == Form::InShareDialog) {
                auto* share =
                    new TQShareController(SharingPermissions::Items{entry(QStringLiteral("document:alpha"))});
                window = show(share);
                QTest::mouseClick(share->addButton(), Qt::LeftButton);
                auto* dialog = qobject_cast<TQShareWithController*>(share->pushedController());
                ASSERT_NE(dialog, nullptr);
                field = dialog->contacts();
            } else {
                auto* dialog = new TQShareWithController;
                if (form.form == Form::Files)
                    dialog->setFilesToUpload({file});
                else
                    dialog->setItem(entry(QStringLiteral("document:gamma")));
                window = show(dialog);
                field = dialog->contacts();
            }
            ASSERT_TRUE(window && field);
            ActionRequests::Recorder requests;
            // Without Return the text stays in the editor as editing text, not as a token.
            QTest::keyClicks(field->editor(), QString::fromLatin1(entered.typed));
            if (entered.finished) {
                QTest::keyClick(field->editor(), Qt::Key_Return);
                QCoreApplication::processEvents();
                ASSERT_EQ(field->tokens().size(), 1);
                EXPECT_EQ(field->tokens().constFirst().isPerson(), entered.person);
            }
            // The list of completions, if open, goes first, as a first Escape would close it.
            if (field->completer()->popup())
                field->completer()->popup()->hide();
            // With people entered, or only text, Escape asks the closing question.
            QTest::keyClick(field->editor(), Qt::Key_Escape);
            QMessageBox* box = sheet(window);
            ASSERT_TRUE(box) << "nothing was asked";
            EXPECT_EQ(box->informativeText(),
                      StringTable::text(QLatin1String(entered.person ? form.people : form.nobody)));
            press(box, stay);
            ASSERT_TRUE(window && window->isVisible());
            // A finished entry leaves the editor empty. Unfinished text must still be there after
            // staying.
            EXPECT_EQ(field->editingText(), entered.finished ? QString() : QString::fromLatin1(entered.typed))
                << "what was typed stays";
            EXPECT_TRUE(requests.requests.isEmpty());
            // The window is closed without the question, and deleted before the next case.
            test::closeFloatingWindows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
}

// Whatever way the question ends with the dialog kept, the dialog has the keyboard after it: the
// next letter typed goes into its field, not into the main window behind. A window manager falls
// back to the main window as the question goes (it passes over a dialog): before the program asks
// for the dialog when the question is answered in it, and for good when it closed the question itself
// (its close button, Alt+F4), which leaves the question holding the keyboard in the program's eyes
// and the program's request lost.
TEST_F(SharingDialogsTest, TheDialogKeptByItsClosingQuestionHasTheKeyboardHoweverTheQuestionEnds)
{
    enum class End { Cancel, Escape, WindowManager };
    const struct
    {
        const char* name;
        End end;
    } ends[] = {{"its Cancel", End::Cancel},
                {"Escape", End::Escape},
                {"the window manager's close", End::WindowManager}};
    // However slow the run, the window manager's fallback below comes while the dialog may take the
    // keyboard back.
    Timing::Override generous("sheetKeyboardBackTime", 30000);
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Tavrel"));
    mainWindow.setGeometry(20, 20, 600, 400);
    ASSERT_TRUE(test::showAndExpose(&mainWindow));
    // The window manager's fallback as the question goes.
    struct FallBack : QObject
    {
        QWidget* to = nullptr;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Hide)
                to->activateWindow();
            return false;
        }
    } fallBack;
    fallBack.to = &mainWindow;

    // Two dialogs times three endings gives six cases.
    for (const bool changeOwner : {false, true}) {
        for (const auto& end : ends) {
            SCOPED_TRACE(std::string(changeOwner ? "Change Owner, " : "Share With, ") + end.name);
            QPointer<QWidget> window;
            TokenField* field = nullptr;
            if (changeOwner) {
                auto* owner = new TQChangeOwnerController;
                owner->setItem(entry(QStringLiteral("document:alpha")));
                window = show(owner);
                field = owner->contactField();
            } else {
                auto* share = shareWith({QStringLiteral("document:gamma")});
                window = show(share);
                field = share->contacts();
            }
            window->activateWindow();
            // The dialog must hold the keyboard before the question, so that the question's end
            // can be judged against it.
            ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == window; }));
            type(field, QStringLiteral("ann@tavrel.test"));
            QTest::keyClick(field->editor(), Qt::Key_Escape);
            QMessageBox* box = sheet(window);
            ASSERT_TRUE(box);
            ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == box; }));
            // The filter is installed only for the endings the program answers itself. The window
            // manager's close brings its own fallback below.
            if (end.end != End::WindowManager)
                box->installEventFilter(&fallBack);
            switch (end.end) {
            case End::Cancel:
                press(box, changeOwner ? "ChangeOwnerUnsavedStay" : "UnsavedAlertStay");
                break;
            case End::Escape:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            case End::WindowManager: {
                // A close event is sent to the question's QWindow, as the window manager would
                // send it, and the main window is activated right after. That is the fallback that
                // comes for good.
                QCloseEvent close;
                QCoreApplication::sendEvent(box->windowHandle(), &close);
                mainWindow.activateWindow();
                break;
            }
            }
            ASSERT_TRUE(window && window->isVisible()) << "the dialog is kept";
            // The dialog must win the keyboard back from the main window.
            EXPECT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == window; }))
                << "the keyboard is with "
                << (QApplication::activeWindow() == &mainWindow ? "the main window" : "another");
            // Let whatever the window system still had to say arrive.
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activeWindow(), window.data());
            // A null widget sends the key to wherever Qt's keyboard focus is, so the next check
            // sees where the letter really lands.
            QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Z);
            EXPECT_EQ(field->editingText(), QStringLiteral("z")) << "the letter went to the dialog";
            test::closeFloatingWindows();
            EXPECT_TRUE(test::waitUntil([&] { return !window || !window->isVisible(); }));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    EXPECT_TRUE(changingRequests().isEmpty());
}

// With nothing entered, each way closes the dialog at once, asking nothing; text typed and not yet
// finished into an entry counts as entered.
TEST_F(SharingDialogsTest, EveryWayOfClosingAnEmptyDialogClosesItAtOnce)
{
    QPushButton elsewhere(QStringLiteral("Elsewhere"));
    elsewhere.setGeometry(20, 20, 160, 40);
    ASSERT_TRUE(test::showAndExpose(&elsewhere));
    // Counts clicks the button really handled. A click that closed a dialog must not also press
    // the button.
    QSignalSpy elsewhereClicked(&elsewhere, &QPushButton::clicked);
    // The ways are numbered in the order of the previous test: click outside, Escape, window
    // system close, Ctrl+W.
    for (int way = 0; way < 4; ++way) {
        SCOPED_TRACE(way);
        auto* dialog = shareWith({QStringLiteral("document:gamma")});
        QPointer<QWidget> window = show(dialog);
        TokenField* field = dialog->contacts();
        if (way == 0)
            QTest::mouseClick(&elsewhere, Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(field->editor(), Qt::Key_Escape);
        else if (way == 2)
            window->windowHandle()->close();
        else
            QTest::keyClick(field->editor(), Qt::Key_W, Qt::ControlModifier);
        EXPECT_TRUE(test::waitUntil([&] { return !window || !window->isVisible(); }, 5000));
        // An empty dialog closes without any question.
        EXPECT_FALSE(window && sheet(window));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(elsewhereClicked.count(), 0) << "the click that closed the dialog did nothing else";

    auto* dialog = shareWith({QStringLiteral("document:gamma")});
    QPointer<QWidget> window = show(dialog);
    // Unfinished text counts as entered, so a click outside asks, and the text stays in the
    // editor.
    QTest::keyClicks(dialog->contacts()->editor(), QStringLiteral("zed@else"));
    QTest::mouseClick(&elsewhere, Qt::LeftButton);
    ASSERT_TRUE(sheet(window));
    EXPECT_EQ(dialog->contacts()->editingText(), QStringLiteral("zed@else"));
}

// A press that follows the last one at its spot within the double-click time reaches the program as
// a double click: a click again at once after the closing question, or a click outside just after the
// click that opened the dialog. It is a click outside all the same: it asks when something is
// entered, and closes the dialog when nothing is. The clicks go through the window system's path,
// where Qt makes the double click.
TEST_F(SharingDialogsTest, ADoubleClickOutsideCountsAsAClickOutside)
{
    enum class Form { ShareWith, QuickSharePopover, InShareDialog, ChangeOwner };
    const struct
    {
        const char* name;
        Form form;
    } forms[] = {{"Share With", Form::ShareWith},
                 {"Share With in the quick-share pop-over", Form::QuickSharePopover},
                 {"Share With inside the share dialog", Form::InShareDialog},
                 {"Change Owner", Form::ChangeOwner}};
    // The main window, where the clicks land.
    QPushButton elsewhere(QStringLiteral("Elsewhere"));
    elsewhere.setGeometry(20, 20, 300, 200);
    ASSERT_TRUE(test::showAndExpose(&elsewhere));
    // The double clicks that reach the button, seen before any window's filter takes them.
    struct DoubleClicks : QObject
    {
        QWidget* on = nullptr;
        int seen = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            seen += watched == on && event->type() == QEvent::MouseButtonDblClick ? 1 : 0;
            return false;
        }
    } doubleClicks;
    doubleClicks.on = &elsewhere;
    // A click on the button 20 ms after the last one, as the window system hands it to Qt.
    const auto clickAtOnce = [&elsewhere, &doubleClicks] {
        // Qt runs the application filter installed last first. Reinstalling before each click puts
        // this one ahead of any filters installed since.
        qApp->removeEventFilter(&doubleClicks);
        qApp->installEventFilter(&doubleClicks);
        QWindow* window = elsewhere.windowHandle();
        const QPointF local = elsewhere.rect().center();
        const QPointF global = elsewhere.mapToGlobal(local);
        // Press and release share a timestamp 20 ms after the previous click. A press 20 ms after
        // the last one, at the same spot, reaches Qt as a double click.
        QTest::lastMouseTimestamp += 20;
        const auto at = ulong(QTest::lastMouseTimestamp);
        // Goes through Qt's window-system entry point, the path where Qt builds double clicks, not
        // through QTest's widget events.
        qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                            {}, at);
        qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            {}, at);
        QCoreApplication::processEvents();
    };
    // A later click makes no double click with these.
    const auto apart = [] { QTest::lastMouseTimestamp += 5000; };

    for (const auto& form : forms) {
        for (const bool entered : {true, false}) {
            SCOPED_TRACE(std::string(form.name) + (entered ? ", a person entered" : ", nothing entered"));
            apart();
            // Nothing entered: the click that opened the dialog comes just before.
            if (!entered)
                clickAtOnce();
            QPointer<QWidget> window;
            TokenField* field = nullptr;
            const char* stay = "UnsavedAlertStay";
            const char* close = "UnsavedAlertClose";
            switch (form.form) {
            case Form::ShareWith: {
                auto* dialog = shareWith({QStringLiteral("document:gamma")});
                window = show(dialog);
                field = dialog->contacts();
                break;
            }
            case Form::QuickSharePopover: {
                // As the main window shows it from a row's share button: arrowed, attached to it.
                auto* dialog = shareWith({QStringLiteral("document:gamma")});
                auto* popover = new TQFloatingWindow(QRect(QPoint(), dialog->view()->size()), QString(), -1);
                popover->setContentView(dialog->view());
                popover->setHasCloseButton(true);
                // The popover becomes the dialog's window, and the dialog is released when that
                // window closes.
                dialog->setWindow(popover);
                dialog->setShouldReleaseOnWindowClose(true);
                // Attached to the button's window, the popover sits over the main window the
                // clicks land on.
                popover->attachToWindow(&elsewhere, QPoint(280, 100));
                ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
                window = popover;
                field = dialog->contacts();
                break;
            }
            case Form::InShareDialog: {
                auto* share =
                    new TQShareController(SharingPermissions::Items{entry(QStringLiteral("document:alpha"))});
                window = show(share);
                // Pressed without a click of the mouse's, which would end the double click begun.
                share->addButton()->click();
                auto* dialog = qobject_cast<TQShareWithController*>(share->pushedController());
                ASSERT_NE(dialog, nullptr);
                field = dialog->contacts();
                break;
            }
            case Form::ChangeOwner: {
                auto* dialog = new TQChangeOwnerController;
                dialog->setItem(entry(QStringLiteral("document:alpha")));
                window = show(dialog);
                field = dialog->contactField();
                stay = "ChangeOwnerUnsavedStay";
                close = "ChangeOwnerUnsavedClose";
                break;
            }
            }
            ASSERT_TRUE(window);
            ActionRequests::Recorder requests;
            // Double clicks from before this point are not counted.
            doubleClicks.seen = 0;
            if (entered) {
                type(field, QStringLiteral("ann@tavrel.test"));
                ASSERT_EQ(field->tokens().size(), 1);
                // A click outside asks; the question kept the dialog; a click at once again asks again.
                clickAtOnce();
                QMessageBox* box = sheet(window);
                ASSERT_TRUE(box) << "the first click asked nothing";
                press(box, stay);
                ASSERT_TRUE(window && window->isVisible());
                ASSERT_FALSE(sheet(window));
                // The stay button is pressed without the mouse, so this click pairs with the
                // previous one and arrives as a double click. It must ask again.
                clickAtOnce();
                ASSERT_EQ(doubleClicks.seen, 1) << "the second click came as a single click";
                box = sheet(window);
                ASSERT_TRUE(box) << "the double click asked nothing";
                EXPECT_EQ(field->tokens().size(), 1);
                press(box, close);
            } else {
                // This click pairs with the one made before the dialog opened. Even as a double
                // click, it closes the empty dialog without asking.
                clickAtOnce();
                ASSERT_EQ(doubleClicks.seen, 1) << "the click came as a single click";
                EXPECT_FALSE(window && sheet(window));
            }
            // Removed before the next form, so a later case's reinstall starts from no filter.
            qApp->removeEventFilter(&doubleClicks);
            EXPECT_TRUE(test::waitUntil([&] { return !window || !window->isVisible(); }, 5000));
            EXPECT_TRUE(requests.requests.isEmpty()) << "nothing is sent";
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    EXPECT_TRUE(changingRequests().isEmpty());
}

TEST_F(SharingDialogsTest, SharingSettingsWaitForAChoiceThenSendOneRequestPerItem)
{
    auto alpha = entry(QStringLiteral("document:alpha"));
    auto gamma = entry(QStringLiteral("document:gamma"));
    // Set on the local entries only. The items now disagree, so the controller offers no choice.
    alpha->setWritersCanInvite(true);
    gamma->setWritersCanInvite(false);
    auto* settings = new TQSharingSettingsController;
    settings->setItems(SharingPermissions::Items{alpha, gamma});
    QPointer<QWidget> window = show(settings);
    // The service starts without it (checked before the save: its request may arrive at any moment after).
    EXPECT_FALSE(
        serviceDocument(QStringLiteral("document:gamma")).value(QStringLiteral("writersCanInvite")).toBool());
    EXPECT_FALSE(settings->hasChoice()) << "the items disagree";
    EXPECT_FALSE(settings->saveButton()->isEnabled());
    // With no choice, saving writes nothing, and the first item keeps its true value.
    settings->save(nullptr);
    EXPECT_TRUE(alpha->writersCanInvite()) << "nothing chosen writes nothing";
    // Choosing the writers row sets the choice to true for both items.
    settings->writersRow()->click();
    EXPECT_TRUE(settings->saveButton()->isEnabled());
    QTest::mouseClick(settings->saveButton(), Qt::LeftButton);
    // The local entry changes at once, before the service answers.
    EXPECT_TRUE(gamma->writersCanInvite()) << "written locally at once";
    EXPECT_TRUE(test::waitUntil([&] { return !window; }, 5000));
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return serviceDocument(QStringLiteral("document:gamma"))
                       .value(QStringLiteral("writersCanInvite"))
                       .toBool() &&
                   serviceDocument(QStringLiteral("document:alpha"))
                       .value(QStringLiteral("writersCanInvite"))
                       .toBool();
        },
        20000));
    // One request per item.
    EXPECT_TRUE(test::waitUntil([&] { return changingRequests().size() == 2; }, 20000))
        << changingRequests().join(u'\n').toStdString();
}

// "Only the owner", saved on a document renamed elsewhere since it was read, changes only who may share:
// the other title stays.
TEST_F(SharingDialogsTest, SharingSettingsSavedOverARenameElsewhereKeepTheRename)
{
    const QString beta = QStringLiteral("document:beta");
    // This document seeds no writersCanInvite. toBool(true) reads a missing key as true, so the
    // assertion passes on the seed as it stands.
    ASSERT_TRUE(serviceDocument(beta).value(QStringLiteral("writersCanInvite")).toBool(true));
    // Only the service's copy is renamed, so the local entry still holds the old title when the
    // settings are saved.
    ASSERT_TRUE(m_account.service.renameDocument(beta, QStringLiteral("Beta, renamed elsewhere")));
    auto* settings = new TQSharingSettingsController;
    settings->setItems(SharingPermissions::Items{entry(beta)});
    QPointer<QWidget> window = show(settings);
    // On the row's button, at its left end.
    QRadioButton* owner = settings->ownerRow();
    // Clicks near the row's left end, at x = 6, half-way down.
    QTest::mouseClick(owner, Qt::LeftButton, {}, QPoint(6, owner->height() / 2));
    ASSERT_TRUE(owner->isChecked());
    QTest::mouseClick(settings->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return !window; }, 5000));
    EXPECT_TRUE(test::waitUntil(
        [&] { return !serviceDocument(beta).value(QStringLiteral("writersCanInvite")).toBool(true); },
        20000));
    // Saving the setting must not write back the stale local title.
    EXPECT_EQ(m_account.service.documentTitle(beta), QStringLiteral("Beta, renamed elsewhere"));
}

TEST_F(SharingDialogsTest, SharingSettingsTellARefusalAndRestoreTheStoredValue)
{
    auto alpha = entry(QStringLiteral("document:alpha"));
    // The local value is set to true, so the refused save has a stored value to restore.
    alpha->setWritersCanInvite(true);
    localservice::Fault refuse;
    // PUT requests for the first document get 403, so the settings save goes out and is refused.
    refuse.kind = localservice::Fault::Status;
    refuse.pathPattern = QStringLiteral("alpha");
    refuse.method = QStringLiteral("PUT");
    refuse.status = 403;
    refuse.count = 5;
    m_account.service.addFault(refuse);
    auto* settings = new TQSharingSettingsController;
    settings->setItems(SharingPermissions::Items{alpha});
    EXPECT_TRUE(settings->isWritersCanIvite());
    show(settings);
    settings->setIsWritersCanIvite(false);
    settings->save(nullptr);
    // The new value is written locally at once. After the refusal reaches the banner, the stored
    // true comes back.
    EXPECT_FALSE(alpha->writersCanInvite());
    ASSERT_TRUE(waitForError());
    EXPECT_TRUE(test::waitUntil([&] { return alpha->writersCanInvite(); }, 5000))
        << "the stored value is back";
}

// Only the owner decides whether writers may share: for anyone else the window shows the setting,
// and neither its choices nor Save can send what the service would refuse.
TEST_F(SharingDialogsTest, SharingSettingsSaveOnlyForTheOwnerOfEveryItem)
{
    const struct
    {
        const char* name;
        QStringList ids;
        bool saves;
    } cases[] = {
        {"the user's own", {QStringLiteral("document:alpha")}, true},
        {"a writer whose writers may invite", {QStringLiteral("document:shared")}, false},
        {"a reader", {QStringLiteral("document:readonly")}, false},
        {"the user's own beside another's",
         {QStringLiteral("document:alpha"), QStringLiteral("document:shared")},
         false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        SharingPermissions::Items items;
        for (const QString& id : each.ids)
            items.append(entry(id));
        auto* settings = new TQSharingSettingsController;
        settings->setItems(items);
        QPointer<QWidget> window = show(settings);
        // Clicking both rows tries to change the setting. For a user who does not own every item,
        // the rows' state must allow no save.
        QTest::mouseClick(settings->ownerRow(), Qt::LeftButton);
        QTest::mouseClick(settings->writersRow(), Qt::LeftButton);
        EXPECT_EQ(settings->writersRow()->isEnabled(), each.saves);
        EXPECT_EQ(settings->saveButton()->isEnabled(), each.saves);
        // The count of refused requests must not grow. Anything sent must be something the service
        // accepts.
        const int before = m_account.service.refusedRequests();
        QTest::mouseClick(settings->saveButton(), Qt::LeftButton);
        if (each.saves) {
            EXPECT_TRUE(test::waitUntil([&] { return changingRequests().size() == 1; }, 20000));
        } else {
            EXPECT_TRUE(changingRequests().isEmpty()) << changingRequests().join(u'\n').toStdString();
            // A window that did not close on Save is closed here, so that the wait below ends.
            if (window)
                window->close();
        }
        EXPECT_TRUE(test::waitUntil([&] { return !window; }, 5000));
        EXPECT_EQ(m_account.service.refusedRequests(), before);
        // Each case counts requests from zero.
        m_account.service.clearJournal();
    }
}

TEST_F(SharingDialogsTest, ItemsThatAgreeOpenWithTheirSetting)
{
    auto alpha = entry(QStringLiteral("document:alpha"));
    auto beta = entry(QStringLiteral("document:beta"));
    // Removes the key from both entries, so the two agree on a missing value.
    alpha->setValueForKey(QStringLiteral("writersCanInvite"), QVariant());
    beta->setValueForKey(QStringLiteral("writersCanInvite"), QVariant());
    // Built on the stack and never shown; only the rows' checked state is read.
    TQSharingSettingsController settings;
    settings.setItems(SharingPermissions::Items{alpha, beta});
    EXPECT_TRUE(settings.ownerRow()->isChecked()) << "a missing value counts as no";
    alpha->setWritersCanInvite(true);
    beta->setWritersCanInvite(true);
    // setItems runs again, so the rows are recomputed from the new values.
    settings.setItems(SharingPermissions::Items{alpha, beta});
    EXPECT_TRUE(settings.writersRow()->isChecked());
}

TEST_F(SharingDialogsTest, TheListsShareCommandOpensShareWithForWhatTheUserMayShare)
{
    TQAllItemsController list;
    // Lists every FileEntryAbstract in the master, sorted by title.
    auto* provider = new ListModel(m_account.master(), QStringLiteral("FileEntryAbstract"));
    provider->setSortDescriptors({SortDescriptor(QStringLiteral("title"))});
    list.setDataProvider(provider);
    list.view()->resize(600, 400);
    ASSERT_TRUE(test::showAndExpose(list.view()));
    list.viewDidInstall();
    // All five seeded documents must be listed before rows can be selected.
    ASSERT_TRUE(test::waitUntil([&] { return provider->count() == 5; }, 10000));
    // Finds the visible floating window whose delegate is a Share With controller, or returns
    // null.
    const auto shareWithWindow = []() -> TQShareWithController* {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* floating = qobject_cast<TQFloatingWindow*>(top); floating && floating->isVisible())
                if (auto* dialog = qobject_cast<TQShareWithController*>(floating->delegate()))
                    return dialog;
        return nullptr;
    };
    const auto select = [&](const char* resourceId) {
        // Selects the one row that holds the entry, replacing the current selection.
        list.tableView()->selectRowIndexes({list.rowOfRecord(entry(QLatin1String(resourceId)))}, false);
    };

    // The user only views "readonly": the banner says why nothing opens.
    TQNotificationController::sharedNotificationController()->hideNotificationArea();
    select("document:readonly");
    // The user only reads this document, so no dialog opens and the banner says why.
    list.share(nullptr);
    EXPECT_FALSE(shareWithWindow());
    EXPECT_TRUE(TQNotificationController::sharedNotificationController()->plainText().contains(
        StringTable::text(QStringLiteral("ShareDeniedMessage"))));

    // "shared" lets editors invite.
    select("document:shared");
    // The user is a writer here and writers may invite, so Share With opens for this one item.
    list.share(nullptr);
    TQShareWithController* dialog = shareWithWindow();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->items().size(), 1);
    EXPECT_EQ(dialog->items().first()->resourceId(), QStringLiteral("document:shared"));
    dialog->window()->close();
}

} // namespace
} // namespace tavrel
