/*
 * Tests the drag-and-drop and hover protocols. Static helpers on TQDestinationDropDelegate take a
 * delegate that may be null, look for the three acceptor methods on it and forward the acceptor
 * and the drop event. A delegate that lacks a method, or is null, counts as a refusal.
 * dragOperation picks the action from the dragged mime data. TQHoverableCell::from finds the hover
 * protocol only on cells that adopt it, and the adopter's hover state is the Cell's own.
 */
#include "controls/TQDestinationDropDelegate.h"
#include "controls/TQHoverableCell.h"
#include "platform/ui/Cell.h"
#include "platform/ui/DragBus.h"

#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>
#include <vector>

namespace tavrel {
namespace {

// A controller that decides only whether a drag may hover.
class HoverOnlyDelegate : public QObject, public TQDestinationDropDelegate
{
    Q_OBJECT
public:
    // Records both arguments so the test can check that the static helper passed on the same
    // acceptor and event. It always allows hovering and implements nothing else.
    bool acceptorCanAcceptDraggingInfo(QObject* acceptor, QDropEvent* info) override
    {
        seenAcceptor = acceptor;
        seenInfo = info;
        return true;
    }
    QObject* seenAcceptor = nullptr;
    QDropEvent* seenInfo = nullptr;
};

// A controller that answers all three, refusing the drop itself.
class FailingDropDelegate : public QObject, public TQDestinationDropDelegate
{
    Q_OBJECT
public:
    bool acceptorCanAcceptDraggingInfo(QObject*, QDropEvent*) override { return true; }
    bool acceptorValidateDraggingInfo(QObject*, QDropEvent*) override { return true; }
    // Counts each call and returns false, so the last row gets its false from the delegate's own
    // answer and not from a missing method.
    bool acceptorProcessDraggingInfo(QObject*, QDropEvent*) override
    {
        ++processed;
        return false;
    }
    int processed = 0;
};

TEST(DropProtocol, AMissingMethodCountsAsRefusal)
{
    QObject nothing;
    HoverOnlyDelegate hoverOnly;
    FailingDropDelegate failing;
    QObject acceptor;
    QMimeData data;
    // One event and one acceptor are shared by every row; hoverOnly must later report exactly
    // these pointers.
    QDropEvent event(QPointF(4, 4), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});

    struct Row
    {
        const char* name;
        QObject* delegate;
        bool canAccept, validate, process;
    };
    // Each row gives the expected result of canAccept, validate and process in that order. The
    // null delegate and a bare QObject both give false for all three.
    const std::vector<Row> rows{
        {"no delegate", nullptr, false, false, false},
        {"a delegate with none of the methods", &nothing, false, false, false},
        {"hover only: highlighted, but every drop refused", &hoverOnly, true, false, false},
        {"all three: the processing's own answer", &failing, true, true, false},
    };
    // The helpers are called in protocol order for every row, so each delegate sees all three
    // questions whether or not it implements them.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TQDestinationDropDelegate::canAcceptDraggingInfo(row.delegate, &acceptor, &event),
                  row.canAccept);
        EXPECT_EQ(TQDestinationDropDelegate::validateDraggingInfo(row.delegate, &acceptor, &event),
                  row.validate);
        EXPECT_EQ(TQDestinationDropDelegate::processDraggingInfo(row.delegate, &acceptor, &event),
                  row.process);
    }
    // The delegate is told which target asks and about which drag.
    EXPECT_EQ(hoverOnly.seenAcceptor, &acceptor);
    EXPECT_EQ(hoverOnly.seenInfo, &event);
    // Only FailingDropDelegate implements processing, so across the four rows it is reached
    // exactly once.
    EXPECT_EQ(failing.processed, 1);
}

TEST(DropProtocol, FilesAreCopiedAndOurOwnItemsTakeTheGenericOperation)
{
    QMimeData files;
    DragBus::setFileURLs(&files, {QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"))});
    QMimeData records;
    DragBus::setFileItems(&records, {QStringLiteral("doc-1")});
    QMimeData empty;
    // An empty URL list still gives MoveAction, as the next checks show: CopyAction needs actual
    // file URLs.
    DragBus::setFileURLs(&empty, {});

    EXPECT_EQ(TQDestinationDropDelegate::dragOperation(&files), Qt::CopyAction);
    EXPECT_EQ(TQDestinationDropDelegate::dragOperation(&records), Qt::MoveAction);
    EXPECT_EQ(TQDestinationDropDelegate::dragOperation(&empty), Qt::MoveAction);
}

class HoverBadge : public Cell, public TQHoverableCell
{
    TAVREL_CELL(HoverBadge)
public:
    // Answers from Cell's own flag, so the protocol and the base class report one shared state.
    bool hovered() const override { return isHovered(); }
    void setHovered(bool hovered) override
    {
        // Counting here shows that a call through TQHoverableCell and a call through Cell both
        // land in this override; after one of each the count is 2.
        ++changes;
        Cell::setHovered(hovered);
    }
    int changes = 0;
};

TEST(HoverProtocol, OnlyAdoptersAreSeenAsHoverableAndShareTheCellsState)
{
    Cell plain;
    HoverBadge badge;
    // A plain Cell doesn't adopt the protocol, so from returns null instead of a pointer.
    EXPECT_EQ(TQHoverableCell::from(&plain), nullptr);
    TQHoverableCell* hoverable = TQHoverableCell::from(&badge);
    ASSERT_NE(hoverable, nullptr);

    hoverable->setHovered(true);
    EXPECT_TRUE(badge.isHovered());
    // Hosts that only know Cell reach the adopter's own setHovered too.
    static_cast<Cell&>(badge).setHovered(false);
    EXPECT_FALSE(hoverable->hovered());
    EXPECT_EQ(badge.changes, 2);
    // A copy keeps its class, and with it the protocol.
    EXPECT_NE(TQHoverableCell::from(badge.clone().get()), nullptr);
}

} // namespace
} // namespace tavrel

#include "DropProtocolTest.moc"
