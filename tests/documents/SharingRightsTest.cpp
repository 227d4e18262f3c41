#include "DocumentViewsFixture.h"
#include "actions/DocumentActions.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQPermissionTableCell.h"
#include "controls/TQSwitchButton.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsController.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "model/TQACLEntry.h"
#include "platform/runtime/Invocation.h"
#include "platform/ui/CommandValidation.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/PermissionRowsModel.h"
#include "sharing/SharingClasses.h"
#include "sharing/TQSharingContactsController.h"
#include "sharing/TQSharingDetailsController.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <array>
#include <iostream>

namespace tavrel {

// Takes the errors that travel up the responder chain to the banner.
class RightsErrors : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    void processActionError(QObject* sender) { errors.append(ActionError::error(sender)); }
    const CommandTable& commandTable() const override
    {
        static const CommandTable table = CommandTableOf<RightsErrors>().on(
            Commands::processActionError, &RightsErrors::processActionError);
        return table;
    }
    QList<Error> errors;
};

namespace {

const QString kUser = QStringLiteral("demo@tavrel.test");
const QString kAnn = QStringLiteral("ann@tavrel.test");
const QString kZed = QStringLiteral("zed@tavrel.test");

// The user's role on each document: owner (the user's own), a writer whose writers may invite, a
// writer who may not, a commenter and a reader; bob owns the others. Each role has a document for the
// view of one ("<role>-one") and one for a mixed selection ("<role>-two") beside a document of the
// user's own ("mine-<role>"). Ann reads every document, and anyone with the link may view it.
const char* const kRoles[] = {"owner", "invite", "writer", "commenter", "reader"};

QByteArray seed()
{
    QJsonArray documents;
    const auto add = [&documents](const QString& id, const QString& role) {
        QJsonObject document{{"resourceId", "document:" + id}, {"kind", "document"}, {"title", id}};
        QJsonArray acl{QJsonObject{{"scope", "user"}, {"value", kAnn}, {"role", "reader"}},
                       QJsonObject{{"scope", "default"}, {"role", "reader"}, {"key", "k-" + id}}};
        if (role != QLatin1String("owner")) {
            document.insert("owner", "bob@example.org");
            document.insert("writersCanInvite", role == QLatin1String("invite"));
            QJsonObject mine{{"scope", "user"}, {"value", kUser}};
            mine.insert("role", role.endsWith(QLatin1String("writer")) || role == QLatin1String("invite")
                                    ? "writer"
                                    : "reader");
            if (role == QLatin1String("commenter"))
                mine.insert("additionalRoles", QJsonArray{"commenter"});
            acl.append(mine);
        }
        document.insert("acl", acl);
        documents.append(document);
    };
    for (const char* role : kRoles) {
        const QString name = QLatin1String(role);
        add(name + "-one", name);
        add(name + "-two", name);
        add("mine-" + name, QStringLiteral("owner"));
    }
    const QJsonObject all{
        {"owner", QJsonObject{{"email", kUser}, {"name", "Demo User"}}},
        {"contacts", QJsonArray{QJsonObject{{"id", "c1"},
                                            {"name", "Ann Lee"},
                                            {"emails", QJsonArray{QJsonObject{{"address", kAnn}}}}},
                                QJsonObject{{"id", "c2"},
                                            {"name", "Zed"},
                                            {"emails", QJsonArray{QJsonObject{{"address", kZed}}}}}}},
        {"documents", documents}};
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

// The controls of the table, in its order.
enum Control { RoleSwitch, LinkSwitch, Visibility, CopyLink, Remove, Rename, Share, ChangeOwner, kControls };
const char* const kControlNames[] = {"role switch", "link-row switch", "visibility", "Copy Link",
                                     "remove",      "Rename",          "Share…",     "Change Owner"};

class SharingRightsTest : public test::DocumentViewsFixture
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        startWithSeed(seed().constData(), int(std::size(kRoles)) * 3);
        ASSERT_FALSE(HasFatalFailure());
        SharingClasses::registerClasses();
        ResponderChain::setApplicationDelegate(&m_errors);
        // The rows' visibility buttons open their menus online.
        ApplicationServices::instance()->connectionStatus()->setOnline(true);
    }
    void TearDown() override
    {
        for (QWidget* shown : m_shown)
            delete shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != list->view())
                top->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResponderChain::setApplicationDelegate(nullptr);
        SharingClasses::unregisterClasses();
        DocumentViewsFixture::TearDown();
    }

    // --- The service ---
    QJsonObject serviceDocument(const QString& id) const
    {
        const QJsonObject all = QJsonDocument::fromJson(m_account.service.exportSeed()).object();
        for (const QJsonValue& document : all.value(QStringLiteral("documents")).toArray())
            if (document.toObject().value(QStringLiteral("resourceId")).toString() == "document:" + id)
                return document.toObject();
        return {};
    }
    // A person's role ("owner", "writer", "reader" ...; empty for none) or, for "link", the general
    // rule as "<role>" with "+link" while it has one; empty while private.
    QString serviceRole(const QString& id, const QString& who) const
    {
        const QJsonObject document = serviceDocument(id);
        if (who != QLatin1String("link") && document.value(QStringLiteral("owner")).toString() == who)
            return QStringLiteral("owner");
        for (const QJsonValue& each : document.value(QStringLiteral("acl")).toArray()) {
            const QJsonObject rule = each.toObject();
            const QString scope = rule.value(QStringLiteral("scope")).toString();
            if (who == QLatin1String("link") && scope == QLatin1String("default"))
                return rule.value(QStringLiteral("role")).toString() +
                       (rule.value(QStringLiteral("key")).toString().isEmpty() ? "" : "+link");
            if (scope == QLatin1String("user") && rule.value(QStringLiteral("value")).toString() == who)
                return rule.value(QStringLiteral("role")).toString();
        }
        return {};
    }
    int changesSent() const
    {
        int count = 0;
        for (const auto& sent : m_account.service.journal())
            count += sent.method != QLatin1String("GET");
        return count;
    }
    // What the service answered to a change meant to make `who` `wanted` on the documents the user
    // may share among `ids`: "accepted" once they all show it and the others kept theirs, else the
    // error that reached the banner.
    std::string answer(const QStringList& ids, const QStringList& permitted, const QString& who,
                       const QString& wanted)
    {
        // A control offered where the user may change nothing could only be refused.
        if (permitted.isEmpty()) {
            test::waitUntil([this] { return !m_errors.errors.isEmpty(); }, 20000);
            const std::string said = m_errors.errors.isEmpty()
                                         ? std::string("no answer")
                                         : m_errors.errors.constFirst().localizedDescription().toStdString();
            m_errors.errors.clear();
            return "refused: " + said;
        }
        QMap<QString, QString> before;
        for (const QString& id : ids)
            before[id] = m_before.value(id + who);
        const auto settled = [&] {
            for (const QString& id : ids)
                if (serviceRole(id, who) != (permitted.contains(id) ? wanted : before[id]))
                    return false;
            return true;
        };
        if (test::waitUntil([&] { return settled() || !m_errors.errors.isEmpty(); }, 20000) && settled()) {
            settle();
            return "accepted";
        }
        const std::string said = m_errors.errors.isEmpty()
                                     ? std::string("no answer")
                                     : m_errors.errors.constFirst().localizedDescription().toStdString();
        m_errors.errors.clear();
        return "refused: " + said;
    }
    // The views' requests, and the re-reads that follow them, have all ended: the next gesture meets
    // rows that no longer change under it.
    void settle()
    {
        test::waitUntil(
            [this] {
                for (const QPointer<TQViewController>& view : m_views)
                    if (view && view->runningActions() > 0)
                        return false;
                return list->runningActions() == 0;
            },
            20000);
        QCoreApplication::processEvents();
    }
    void remember(const QStringList& ids)
    {
        for (const QString& id : ids)
            for (const QString& who : {kAnn, kZed, QStringLiteral("link")})
                m_before[id + who] = serviceRole(id, who);
    }

    // --- Gestures ---
    static void clickMenuItem(QMenu* menu, QAction* item)
    {
        ASSERT_TRUE(test::waitUntil([menu] { return menu->isVisible(); }, 3000));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        if (menu->isVisible())
            menu->close();
    }
    // Drags the switch to the other role (reader on the right, writer on the left).
    static void flip(TQSwitchButton* role)
    {
        const int y = role->height() / 2;
        const QPoint to =
            role->state() == SharingPermissions::Reader ? QPoint(3, y) : QPoint(role->width() - 3, y);
        QTest::mouseClick(role, Qt::LeftButton, {}, to);
    }
    static void clickRemove(TQSharingContactsController* people, int row)
    {
        auto* cell = dynamic_cast<TQPermissionTableCell*>(people->dynamicTable()->preparedCell(row));
        ASSERT_NE(cell, nullptr);
        const QRectF frame = cell->frameForActionCellInBounds(QRectF(people->dynamicTable()->rectOfRow(row)));
        QTest::mouseClick(people->dynamicTable()->viewport(), Qt::LeftButton, {}, frame.center().toPoint());
    }
    static int rowOfPerson(TQSharingContactsController* people, const QString& address)
    {
        for (int row = 0; row < people->rowCount(); ++row)
            if (const auto person = people->personAtRow(row); person && person->address() == address)
                return row;
        return -1;
    }
    static int linkRow(TQSharingContactsController* people)
    {
        for (int row = 0; row < people->rowCount(); ++row)
            if (people->isLinkRow(row))
                return row;
        return -1;
    }
    template <class List> List* show(List* people)
    {
        people->view()->resize(560, 460);
        EXPECT_TRUE(test::showAndExpose(people->view()));
        people->viewDidInstall();
        m_shown.append(people->view());
        m_views.append(people);
        return people;
    }
    // An item of the list's row menu, validated as the menu is when it opens.
    QAction* rowMenuItem(QLatin1String command)
    {
        QMenu* menu = list->rowMenu();
        CommandValidation::validateMenu(menu, list->tableView());
        for (QAction* item : menu->actions())
            if (UserInterfaceItem::command(item) == command)
                return item;
        return nullptr;
    }
    // The row's visibility menu, opened by a press on its button; none when it does not open.
    QMenu* openVisibilityMenu(const QString& id)
    {
        const int row = rowOf("document:" + id);
        auto* cell = dynamic_cast<TQBigDocumentTableCell*>(list->dataCellForRow(row));
        if (!cell)
            return nullptr;
        const QRectF frame = cell->frameForPermissionCellInBounds(QRectF(list->tableView()->rectOfRow(row)));
        QTest::mousePress(list->table()->viewport(), Qt::LeftButton, {}, frame.center().toPoint());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->objectName() == QLatin1String("visibilityMenu") ? menu : nullptr;
    }
    QMessageBox* sheet() const
    {
        for (QMessageBox* box : list->view()->window()->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // What the share-with and change-owner dialogs send for the documents.
    void sendRoles(const QStringList& ids, const TQACLEntry& person)
    {
        QVariantList documents;
        for (const QString& id : ids)
            documents.append(QVariant::fromValue(ManagedObjectPtr(entry(id))));
        ActionRequests::execute(
            DocumentActions::setPermissions({QStringLiteral("share_test"), list.get()}, documents, {person}),
            Invocation::invocationWithFunction(QString(), [this](Invocation& reply) {
                const Error error =
                    ActionError::errorFromValue(reply.argument(Invocation::kFirstArgument + 1));
                if (!error.isNull())
                    m_errors.errors.append(error);
                return QVariant();
            }));
    }
    std::shared_ptr<FileEntryAbstract> entry(const QString& id) const
    {
        return DocumentViewsFixture::entry("document:" + id);
    }

    struct Outcome
    {
        bool enabled = false;
        std::string answer;
    };
    using Row = std::array<Outcome, kControls>;
    Row runOne(const QString& id);
    Row runSeveral(const QStringList& ids);

    RightsErrors m_errors;
    QMap<QString, QString> m_before;
    QList<QPointer<QWidget>> m_shown;
    QList<QPointer<TQViewController>> m_views;
};

SharingRightsTest::Row SharingRightsTest::runOne(const QString& id)
{
    Row row;
    const QStringList ids{id};
    const QStringList permitted = SharingRoles::mayShare(*entry(id), kUser) ? ids : QStringList();
    remember(ids);
    auto* people = show(new TQSharingContactsController);
    people->setItem(entry(id));
    const auto unanswered = [&](Outcome& outcome, int sentBefore) {
        // A disabled control sends nothing, whatever is done to it.
        outcome.answer = changesSent() == sentBefore ? "nothing sent" : "sent!";
    };

    // Ann's role switch, then the link row's.
    for (const Control control : {RoleSwitch, LinkSwitch}) {
        const int at = control == RoleSwitch ? rowOfPerson(people, kAnn) : linkRow(people);
        auto* role = qobject_cast<TQSwitchButton*>(people->rowControl(at));
        if (!role) {
            row[control].answer = "no switch";
            continue;
        }
        const int sent = changesSent();
        row[control].enabled = role->isEnabled();
        flip(role);
        if (!row[control].enabled)
            unanswered(row[control], sent);
        else
            row[control].answer =
                answer(ids, permitted, control == RoleSwitch ? kAnn : QStringLiteral("link"),
                       control == RoleSwitch ? QStringLiteral("writer") : QStringLiteral("writer+link"));
        remember(ids);
    }

    // The row's visibility pull-down: public on the web, without the link.
    list->tableView()->setFocus();
    select({"document:" + id});
    if (QMenu* menu = openVisibilityMenu(id)) {
        QAction* publicly = menu->actions().value(3);
        row[Visibility].enabled = publicly && publicly->isEnabled();
        const int sent = changesSent();
        clickMenuItem(menu, publicly);
        if (!row[Visibility].enabled)
            unanswered(row[Visibility], sent);
        else
            row[Visibility].answer = answer(ids, permitted, QStringLiteral("link"), QStringLiteral("reader"));
        remember(ids);
    } else {
        row[Visibility].answer = "no menu";
    }

    // Copy Link turns the link on again.
    select({"document:" + id});
    if (QAction* copy = rowMenuItem(Commands::getLinkToShare);
        copy && (row[CopyLink].enabled = copy->isEnabled())) {
        copy->trigger();
        row[CopyLink].answer = answer(ids, permitted, QStringLiteral("link"), QStringLiteral("reader+link"));
        remember(ids);
    }

    // Ann's remove button.
    const int ann = rowOfPerson(people, kAnn);
    row[Remove].enabled = people->rowsModel()->index(ann).data(PermissionRowsModel::RemovableRole).toBool();
    {
        const int sent = changesSent();
        clickRemove(people, ann);
        if (!row[Remove].enabled)
            unanswered(row[Remove], sent);
        else
            row[Remove].answer = answer(ids, permitted, kAnn, QString());
        remember(ids);
    }

    // Rename, as the row's editor asks it.
    if (QAction* rename = rowMenuItem(Commands::rename);
        rename && (row[Rename].enabled = rename->isEnabled())) {
        list->dataProvider()->setData(list->dataProvider()->index(rowOf("document:" + id)), id + " renamed");
        row[Rename].answer =
            test::waitUntil(
                [&] { return m_account.service.documentTitle("document:" + id) == id + " renamed"; }, 20000)
                ? "accepted"
                : "refused";
    }
    // Share… and Change Owner: what their dialogs send.
    if (QAction* share = rowMenuItem(Commands::share); share && (row[Share].enabled = share->isEnabled())) {
        sendRoles(ids, TQACLEntry(TQACLEntry::User, TQACLEntry::Reader, kZed));
        row[Share].answer = answer(ids, permitted, kZed, QStringLiteral("reader"));
        remember(ids);
    }
    {
        QAction item;
        UserInterfaceItem::setCommand(&item, Commands::changeOwnership);
        UserInterfaceItem::setTag(&item, TQAllItemsController::kChangeOwnerTag);
        row[ChangeOwner].enabled =
            ResponderChain::validate(Commands::changeOwnership, &item, list->documentCommands());
    }
    if (row[ChangeOwner].enabled) {
        sendRoles(ids, TQACLEntry(TQACLEntry::User, TQACLEntry::Owner, kZed));
        row[ChangeOwner].answer = answer(ids, ids, kZed, QStringLiteral("owner"));
    }
    return row;
}

SharingRightsTest::Row SharingRightsTest::runSeveral(const QStringList& ids)
{
    Row row;
    QStringList permitted;
    for (const QString& id : ids)
        if (SharingRoles::mayShare(*entry(id), kUser))
            permitted << id;
    remember(ids);
    auto* details = new TQSharingDetailsController;
    SharingPermissions::Items items;
    for (const QString& id : ids)
        items.append(entry(id));
    details->setItems(items);
    show(details);

    // Ann's role pull-down, then the link row's: "Can edit".
    for (const Control control : {RoleSwitch, LinkSwitch}) {
        const int at = control == RoleSwitch ? rowOfPerson(details, kAnn) : linkRow(details);
        details->rowControl(at);
        BasicPopUpButton* pulldown = details->roleControlOfRow(at);
        if (!pulldown) {
            row[control].answer = "no pull-down";
            continue;
        }
        row[control].enabled = pulldown->isEnabled();
        const int sent = changesSent();
        QTest::mouseClick(pulldown, Qt::LeftButton);
        if (!row[control].enabled) {
            row[control].answer =
                !pulldown->menu()->isVisible() && changesSent() == sent ? "nothing sent" : "opened!";
            continue;
        }
        clickMenuItem(pulldown->menu(), pulldown->menu()->actions().at(2));
        row[control].answer =
            answer(ids, permitted, control == RoleSwitch ? kAnn : QStringLiteral("link"),
                   control == RoleSwitch ? QStringLiteral("writer") : QStringLiteral("writer+link"));
        remember(ids);
    }

    // The privacy pop-up: public on the web.
    BasicPopUpButton* privacy = details->privacySettings();
    row[Visibility].enabled = privacy->isEnabled();
    {
        const int sent = changesSent();
        QTest::mouseClick(privacy, Qt::LeftButton);
        if (!row[Visibility].enabled) {
            row[Visibility].answer =
                !privacy->menu()->isVisible() && changesSent() == sent ? "nothing sent" : "opened!";
        } else {
            clickMenuItem(privacy->menu(), privacy->menu()->actions().at(2));
            row[Visibility].answer = answer(ids, permitted, QStringLiteral("link"), QStringLiteral("reader"));
            remember(ids);
        }
    }

    // Copy Link of the list's selection: the documents the user may not share are left, once the
    // user agrees.
    list->tableView()->setFocus();
    QStringList selected;
    for (const QString& id : ids)
        selected << "document:" + id;
    select(selected);
    if (QAction* copy = rowMenuItem(Commands::getLinkToShare);
        copy && (row[CopyLink].enabled = copy->isEnabled())) {
        copy->trigger();
        if (permitted.size() < ids.size()) {
            EXPECT_TRUE(test::waitUntil([this] { return sheet() != nullptr; }, 5000)) << "asked first";
            if (QMessageBox* asked = sheet())
                asked->defaultButton()->click();
        }
        row[CopyLink].answer = answer(ids, permitted, QStringLiteral("link"), QStringLiteral("reader+link"));
        remember(ids);
    }

    // Ann's remove button, which takes her from every document.
    const int ann = rowOfPerson(details, kAnn);
    row[Remove].enabled = details->rowsModel()->index(ann).data(PermissionRowsModel::RemovableRole).toBool();
    {
        const int sent = changesSent();
        clickRemove(details, ann);
        if (!row[Remove].enabled)
            row[Remove].answer = changesSent() == sent ? "nothing sent" : "sent!";
        else
            row[Remove].answer = answer(ids, ids, kAnn, QString());
        remember(ids);
    }

    select(selected);
    const QAction* rename = rowMenuItem(Commands::rename);
    row[Rename].enabled = rename && rename->isEnabled();
    const QAction* share = rowMenuItem(Commands::share);
    if ((row[Share].enabled = share && share->isEnabled())) {
        sendRoles(permitted, TQACLEntry(TQACLEntry::User, TQACLEntry::Reader, kZed));
        row[Share].answer = answer(ids, permitted, kZed, QStringLiteral("reader"));
        remember(ids);
    }
    {
        QAction item;
        UserInterfaceItem::setCommand(&item, Commands::changeOwnership);
        UserInterfaceItem::setTag(&item, TQAllItemsController::kChangeOwnerTag);
        row[ChangeOwner].enabled =
            ResponderChain::validate(Commands::changeOwnership, &item, list->documentCommands());
    }
    if (row[ChangeOwner].enabled) {
        sendRoles(ids, TQACLEntry(TQACLEntry::User, TQACLEntry::Owner, kZed));
        row[ChangeOwner].answer = answer(ids, ids, kZed, QStringLiteral("owner"));
    }
    return row;
}

// Every control that changes sharing follows one rule (the owner, or a writer whose writers may
// invite): where it does not pass, the control is disabled and sends nothing; where it passes, the
// service takes what the control sends. Several documents change only where the rule passes.
TEST_F(SharingRightsTest, EverySharingControlIsOfferedByTheOneRuleAndTheServiceTakesWhatItOffers)
{
    const struct
    {
        const char* role;
        // Enabled, by Control, for one document and for the role's document beside one of the user's.
        const char* one;
        const char* several;
    } cases[] = {
        {"owner", "11111111", "11111011"},  {"invite", "11111110", "11111010"},
        {"writer", "00000000", "11110010"}, {"commenter", "00000000", "11110010"},
        {"reader", "00000000", "11110010"},
    };
    std::string table = "\nrole       | view | " + [] {
        std::string names;
        for (const char* name : kControlNames)
            names += std::string(name) + " | ";
        return names;
    }() + "\n";
    for (const auto& each : cases) {
        const QString role = QLatin1String(each.role);
        for (const bool several : {false, true}) {
            SCOPED_TRACE(std::string(each.role) + (several ? ", several" : ", one"));
            const Row row = several ? runSeveral({role + "-two", "mine-" + role}) : runOne(role + "-one");
            const char* expected = several ? each.several : each.one;
            table += std::string(each.role) + " | " + (several ? "several" : "one") + " | ";
            for (int control = 0; control < kControls; ++control) {
                const Outcome& outcome = row[size_t(control)];
                table += std::string(outcome.enabled ? "enabled" : "disabled") +
                         (outcome.answer.empty() ? "" : ", " + outcome.answer) + " | ";
                EXPECT_EQ(outcome.enabled, expected[control] == '1') << kControlNames[control];
                // What is offered, the service takes; what is not, never reaches it.
                if (outcome.enabled) {
                    EXPECT_EQ(outcome.answer, "accepted") << kControlNames[control];
                } else if (!outcome.answer.empty()) {
                    EXPECT_EQ(outcome.answer, "nothing sent") << kControlNames[control];
                }
            }
            table += "\n";
        }
    }
    std::cout << table << std::flush;
}

// While a document's access list is not read yet, its row's visibility pull-down opens on the access
// not known yet and offers no choice: there is nothing to change from. Once it is read, the owner may
// choose again.
TEST_F(SharingRightsTest, TheRowsVisibilityOffersNoChoiceWhileTheAccessIsNotKnown)
{
    const auto document = entry(QStringLiteral("owner-one"));
    const auto offered = [this] {
        QStringList choices;
        QMenu* menu = openVisibilityMenu(QStringLiteral("owner-one"));
        if (!menu)
            return QStringList{QStringLiteral("no menu")};
        for (QAction* item : menu->actions())
            if (item->isVisible() && item->isEnabled())
                choices << item->text();
        menu->close();
        QTest::mouseRelease(list->table()->viewport(), Qt::LeftButton);
        return choices;
    };
    document->setAccessListUnavailable(true);
    const int sent = changesSent();
    EXPECT_EQ(offered(), QStringList());
    EXPECT_EQ(changesSent(), sent);

    document->setAccessListUnavailable(false);
    EXPECT_EQ(offered().size(), 5) << offered().join(u',').toStdString();
}

} // namespace
} // namespace tavrel

#include "SharingRightsTest.moc"
