#include "DocumentViewsFixture.h"
#include "actions/DocumentActions.h"
#include "model/Mail.h"
#include "platform/runtime/Invocation.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "window/ActionRequests.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace tavrel {
namespace {

// The user owns the collection Box and the document Alpha; Bob owns Shared, which the user edits.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "folder:box", "kind": "folder", "title": "Box"},
    {"resourceId": "document:alpha", "kind": "document", "title": "Alpha"},
    {"resourceId": "document:shared", "kind": "document", "title": "Shared", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]}
  ]
})";

class DeleteAfterUploadTest : public test::DocumentViewsFixture
{
protected:
    void SetUp() override
    {
        DocumentViewsFixture::SetUp();
        startWithSeed(kSeed, 3);
    }

    // Runs a request as the views do and waits for its answer.
    void run(const ActionRequest& request)
    {
        struct Answer
        {
            bool done = false;
            Error error;
        };
        const auto answer = std::make_shared<Answer>();
        ActionRequests::execute(request, Invocation::invocationWithFunction(
                                             QStringLiteral("answer:"), [answer](Invocation& call) {
                                                 answer->error = call.argument(3).value<Error>();
                                                 answer->done = true;
                                                 return QVariant();
                                             }));
        ASSERT_TRUE(test::waitUntil([&] { return answer->done; }, 30000));
        ASSERT_TRUE(answer->error.isNull()) << answer->error.localizedDescription().toStdString();
    }
    QString writeFile(const QString& name)
    {
        const QString path = QDir(home().path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Some words.\n");
        return path;
    }
    std::shared_ptr<FileEntryAbstract> titled(const QString& title) const
    {
        FetchRequest request(QStringLiteral("FileEntryAbstract"));
        request.setPredicate(Predicate::format(QStringLiteral("title == %@"), title));
        Error error;
        const QList<ManagedObjectPtr> found = m_account.master()->executeFetchRequest(request, &error);
        return found.isEmpty() ? nullptr : std::dynamic_pointer_cast<FileEntryAbstract>(found.constFirst());
    }
    // The question shown on the list's window, none when there is none.
    QMessageBox* sheet() const
    {
        for (QMessageBox* box : list->view()->window()->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
};

// Right after an upload its record knows whose it is, wherever the upload went, so that Delete moves the
// user's own new document to the trash: nothing the service lists as the user's is ever deleted for good.
// Somebody else's document, once the user agrees, is removed from the user's list.
TEST_F(DeleteAfterUploadTest, DeleteTrashesWhatTheUserJustUploadedAndRemovesOnlyOthersDocuments)
{
    enum Made { TopLevel, IntoCollection, Revision, Nothing };
    const struct
    {
        const char* name;
        Made made;
        QString title;
        bool others;
    } rows[] = {
        {"uploaded at the top level", TopLevel, QStringLiteral("top.txt"), false},
        {"uploaded into a collection", IntoCollection, QStringLiteral("inside.txt"), false},
        {"a revision of the user's document", Revision, QStringLiteral("Alpha"), false},
        {"Bob's document", Nothing, QStringLiteral("Shared"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DocumentActions::Upload upload;
        switch (row.made) {
        case TopLevel:
        case IntoCollection:
            upload.files = {QUrl::fromLocalFile(writeFile(row.title))};
            if (row.made == IntoCollection)
                upload.collection = ManagedObjectPtr(entry(QStringLiteral("folder:box")));
            run(DocumentActions::uploadFiles({}, upload));
            break;
        case Revision:
            run(DocumentActions::uploadRevision({}, ManagedObjectPtr(entry(QStringLiteral("document:alpha"))),
                                                writeFile(QStringLiteral("Alpha.txt"))));
            break;
        case Nothing:
            break;
        }
        ASSERT_FALSE(HasFatalFailure());
        const auto record = titled(row.title);
        ASSERT_TRUE(record);
        // At once, before any poll of the changes.
        ASSERT_TRUE(record->owner());
        EXPECT_EQ(record->owner()->address(),
                  row.others ? QStringLiteral("bob@example.org") : m_account.service.ownerEmail());
        const QString rid = record->resourceId();

        ASSERT_TRUE(test::waitUntil([&] { return list->rowOfRecord(record) >= 0; }, 10000));
        select({rid});
        m_account.service.clearJournal();
        list->tableView()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(list->tableView(), Qt::Key_Delete);
        if (row.others) {
            ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }));
            QTest::mouseClick(sheet()->defaultButton(), Qt::LeftButton);
        } else {
            EXPECT_EQ(sheet(), nullptr) << "the user's own document is trashed without a question";
        }
        const auto batch = [this] {
            for (const auto& sent : m_account.service.journal())
                if (sent.path.endsWith(QLatin1String("/batch")))
                    return sent.rawTarget;
            return QString();
        };
        ASSERT_TRUE(test::waitUntil([&] { return !batch().isEmpty(); }, 10000));
        EXPECT_EQ(batch().contains(QLatin1String("delete=true")), row.others) << batch().toStdString();
        EXPECT_EQ(m_account.service.documentTitle(rid), row.title) << "the service still holds it";
        // The trash reads the document back; the next row starts once it has.
        if (!row.others) {
            EXPECT_TRUE(test::waitUntil([&] { return record->isTrashed(); }, 10000));
        }
    }
}

} // namespace
} // namespace tavrel
