/*
 * Drives the rename sheet for one saved file through its three endings. The Rename button's
 * enabled state follows the typed name. Confirming the unchanged name sends nothing. Clicking
 * Rename records exactly one rename request, carrying the typed name, the document and a status
 * id. Cancel adds no request. Each ending frees the sheet, which the test sees through a QPointer
 * turning null.
 */
#include "DocumentsFixture.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "actions/dmhRenameDocument.h"
#include "documents/TQRenameFileController.h"
#include "pipeline/TQOperation.h"
#include "platform/ui/StringTable.h"
#include "support/WaitUntil.h"
#include "window/ActionRequests.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

using RenameSheetTest = test::DocumentsFixture;

// Finds the button by its localized label among every button in the sheet's window; returns null
// when none matches, which the caller asserts against.
QPushButton* renameButton(TQRenameFileController* sheet)
{
    for (QPushButton* button : sheet->window()->findChildren<QPushButton*>())
        if (button->text() == StringTable::text(QStringLiteral("Rename")))
            return button;
    return nullptr;
}

TEST_F(RenameSheetTest, RenameIsRefusedForAnEmptyOrUnchangedNameAndSendsTheTypedOne)
{
    const auto document = file(QStringLiteral("Budget"), QDateTime::currentDateTimeUtc());
    save();
    ActionRequests::Recorder requests;
    QWidget parent;
    parent.resize(400, 300);

    // Held in a QPointer because the sheet frees itself when it closes; waiting for it to become
    // null proves each ending released it.
    QPointer<TQRenameFileController> sheet = new TQRenameFileController;
    sheet->setItem(document);
    sheet->showWindowModalToWindow(&parent);
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Budget"));
    QPushButton* rename = renameButton(sheet);
    ASSERT_TRUE(rename);
    struct Row
    {
        QString typed;
        bool enabled;
    };
    // Empty and blank-only names are refused, and so is the current name, but a change of case
    // alone ("budget") counts as a new name.
    const Row rows[] = {{QString(), false},
                        {QStringLiteral("   "), false},
                        {QStringLiteral("Budget"), false},
                        {QStringLiteral("Budget 2027"), true},
                        {QStringLiteral("budget"), true}};
    for (const Row& row : rows) {
        sheet->nameField()->setText(row.typed);
        EXPECT_EQ(rename->isEnabled(), row.enabled) << row.typed.toStdString();
    }
    // Confirming the unchanged name (say with a key) sends nothing.
    sheet->nameField()->setText(QStringLiteral("Budget"));
    // Calls ok directly with a null sender, as a key would, so the check does not depend on the
    // disabled button.
    sheet->ok(nullptr);
    EXPECT_TRUE(requests.requests.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull(); }, 3000));

    // A new name is sent as typed, and the sheet goes.
    sheet = new TQRenameFileController;
    sheet->setItem(document);
    sheet->showWindowModalToWindow(&parent);
    sheet->nameField()->setText(QStringLiteral("Budget 2027"));
    renameButton(sheet)->click();
    ASSERT_EQ(requests.requests.size(), 1);
    const ActionRequests::Request request = requests.requests[0];
    EXPECT_EQ(request.action, DocumentActions::kRenameDocument);
    EXPECT_EQ(request.parameters.value(dmhRenameDocument::kNewNameKey),
              QVariant(QStringLiteral("Budget 2027")));
    EXPECT_EQ(request.parameters.value(TransferKeys::kDocumentEntity).value<ManagedObjectPtr>(),
              ManagedObjectPtr(document));
    EXPECT_TRUE(
        request.parameters.value(TQOperation::kStatusIDKey).toString().startsWith(QStringLiteral("rename_")));
    ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull(); }, 3000));

    // Cancel sends nothing and frees the sheet.
    sheet = new TQRenameFileController;
    sheet->setItem(document);
    sheet->showWindowModalToWindow(&parent);
    sheet->nameField()->setText(QStringLiteral("Other"));
    sheet->cancel(nullptr);
    // Still only the one request recorded by the earlier Rename click.
    EXPECT_EQ(requests.requests.size(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull(); }, 3000));
}

} // namespace
} // namespace tavrel
