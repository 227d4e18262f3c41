/*
 * Tests an Alert shown as a window-modal sheet over a shown window. The fixture's open() builds
 * the trash confirmation with OK, Cancel and a suppression checkbox keyed by kKey, and its
 * completion records the response and the checkbox state in answer. The tests check that
 * suppression is stored only when the alert is confirmed with the box ticked, and that the alert
 * deletes itself once answered. They also check that an alert left open goes with its window,
 * without running or keeping its completion.
 */
#include "platform/ui/Alert.h"

#include "platform/system/Settings.h"
#include "platform/ui/StringTable.h"
#include "support/TempHome.h"
#include "support/ui/WidgetTesting.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace tavrel {
namespace {

const QString kKey = QStringLiteral("SuppressAlerts");

class AlertTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        ASSERT_TRUE(test::showAndExpose(window.get()));
    }
    // Opens the trash confirmation; answers the box shown.
    QMessageBox* open()
    {
        // A QPointer becomes null once the alert deletes itself, which the test waits for.
        alert = new Alert;
        alert->setMessageText(StringTable::text(QStringLiteral("TrashItemTitle")));
        alert->setDefaultButtonTitle(StringTable::text(QStringLiteral("OK")));
        alert->setAlternateButtonTitle(StringTable::text(QStringLiteral("Cancel")));
        alert->setShowsSuppressionButton(true);
        alert->setSuppressionKey(kKey);
        // Clearing the answer keeps one row's result from passing for the next row's.
        answer.reset();
        alert->beginSheet(window.get(), [this](int response, bool checked) { answer = {response, checked}; });
        return alert->messageBox();
    }
    // Finds a button by its translated title and answers nullptr when none matches.
    QAbstractButton* buttonTitled(QMessageBox* box, const QString& key)
    {
        for (QAbstractButton* button : box->buttons())
            if (button->text() == StringTable::text(key))
                return button;
        return nullptr;
    }

    std::unique_ptr<QWidget> window;
    QPointer<Alert> alert;
    std::optional<std::pair<int, bool>> answer;
};

TEST_F(AlertTest, TheSuppressionBoxIsStoredOnlyWhenTheAlertIsConfirmed)
{
    struct Row
    {
        const char* button; // nullptr: Escape
        bool ticked;
        int response;
        bool stored;
    };
    // Only OK with the box ticked stores the suppression. Cancel and Escape both answer the
    // alternate response, and a tick then stores nothing.
    const Row rows[]{
        {"OK", true, Alert::DefaultResponse, true},
        {"OK", false, Alert::DefaultResponse, false},
        {"Cancel", true, Alert::AlternateResponse, false},
        {nullptr, true, Alert::AlternateResponse, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button ? row.button : "Escape");
        // Each row starts unsuppressed, so what is stored comes from this row alone.
        Settings::remove(kKey);
        QMessageBox* box = open();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        ASSERT_NE(box->checkBox(), nullptr);
        EXPECT_EQ(box->checkBox()->text(), StringTable::text(QStringLiteral("DontAskAgain")));
        box->checkBox()->setChecked(row.ticked);
        if (row.button)
            QTest::mouseClick(buttonTitled(box, QString::fromLatin1(row.button)), Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key_Escape);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->first, row.response);
        EXPECT_EQ(answer->second, row.ticked);
        EXPECT_EQ(Alert::isSuppressed(kKey), row.stored);
        EXPECT_TRUE(QTest::qWaitFor([this] { return alert.isNull(); })) << "the alert deletes itself";
    }
}

// Nobody answers an alert whose window went (the program ended with it open): the alert goes with its
// box, and its completion, with all it holds, goes unrun.
TEST_F(AlertTest, AnUnansweredAlertGoesWithTheWindowItWasOn)
{
    // The completion holds the only other reference to held. Once the local copy is reset, watched
    // expires only when the completion itself is destroyed.
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = held;
    bool called = false;
    QPointer<Alert> unanswered = new Alert;
    unanswered->setMessageText(StringTable::text(QStringLiteral("TrashItemTitle")));
    unanswered->beginSheet(window.get(), [held, &called](int, bool) { called = true; });
    held.reset();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(unanswered->messageBox()));

    // Destroying the window takes the message box and the alert with it.
    window.reset();
    EXPECT_TRUE(unanswered.isNull());
    EXPECT_TRUE(watched.expired());
    // Processing events lets any deferred call run before called is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

} // namespace
} // namespace tavrel
