#include "app/RealMainWindowController.h"
#include "chrome/ChromeClasses.h"
#include "common/SharingViewNames.h"
#include "contacts/ContactsClasses.h"
#include "documents/DocumentsClasses.h"
#include "documents/TQFileViewController.h"
#include "lists/QuickSharePresenter.h"
#include "sharing/SharingClasses.h"
#include "support/TempHome.h"
#include "window/IFilteringView.h"
#include "window/IItemView.h"
#include "window/IItemsView.h"
#include "window/IMailEditor.h"
#include "window/INewGroupSheet.h"
#include "window/IUploadingShareView.h"
#include "window/IWindowModalSheet.h"
#include "window/TQMainWindowController.h"
#include "window/ViewClasses.h"

#include <functional>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

class ViewInterfacesTest : public test::TempHomeTest
{
protected:
    void TearDown() override
    {
        ChromeClasses::unregisterClasses();
        DocumentsClasses::unregisterClasses();
        ContactsClasses::unregisterClasses();
        SharingClasses::unregisterClasses();
        ViewClasses::unregisterClass(TQMainWindowController::kSplashClass);
        test::TempHomeTest::TearDown();
    }
};

template <typename Interface> bool implements(QObject* made)
{
    return dynamic_cast<Interface*>(made) != nullptr;
}

// Every view that one part of the program makes by design name and hands records, files or a window
// to, made as the program makes it: each answers to the interface its callers reach it through, so a
// view renamed, unregistered or no longer implementing it fails here rather than showing nothing.
TEST_F(ViewInterfacesTest, EveryViewMadeByNameTakesWhatItsCallersHandIt)
{
    RealMainWindowController::registerViewClasses();
    using Check = std::function<bool(QObject*)>;
    const Check item = implements<IItemView>;
    const Check items = implements<IItemsView>;
    const Check sheet = implements<IWindowModalSheet>;
    struct Row
    {
        QString name;
        QList<Check> takes;
    };
    const QList<Row> rows = {
        // The detail view and its tabs.
        {TQMainWindowController::kFileViewClass, {item}},
        {TQFileViewController::kPreviewTabClass, {item}},
        {TQFileViewController::kSharingTabClass, {item}},
        {TQFileViewController::kCollectionsTabClass, {item, items}},
        {TQFileViewController::kRenameClass, {item, sheet}},
        // The sharing dialogs the lists open for one document or several.
        {TQMainWindowController::kShareWithClass, {item, items, implements<IUploadingShareView>}},
        {QLatin1String(SharingViewNames::kChangeOwnerClass), {item, items}},
        {QLatin1String(SharingViewNames::kSharingSettingsClass), {items}},
        {QLatin1String(SharingViewNames::kSharingDetailsClass), {items}},
        {QuickSharePresenter::kShareClass, {items}},
        {QuickSharePresenter::kReadonlyClass, {items}},
        {DocumentsClasses::kOrganizeItemsClass, {items}},
        // What the window itself makes.
        {TQMainWindowController::kAllItemsClass, {implements<IFilteringView>}},
        {TQMainWindowController::kSplashClass, {sheet}},
        {TQMainWindowController::kNewGroupClass, {implements<INewGroupSheet>}},
        {TQMainWindowController::kMailEditorClass, {implements<IMailEditor>}},
        {TQMainWindowController::kContactViewClass, {implements<IPersonView>}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        QObject* made = ViewClasses::make(row.name);
        ASSERT_TRUE(made) << "not registered";
        for (qsizetype index = 0; index < row.takes.size(); ++index)
            EXPECT_TRUE(row.takes.at(index)(made)) << "interface " << index;
        if (!ViewClasses::isShared(row.name))
            delete made;
    }
}

} // namespace
} // namespace tavrel
