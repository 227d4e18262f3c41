// Gallery pages of the row cells, the role switches and the list tables.

#include "controls/ControlServices.h"
#include "controls/ListRoles.h"
#include "controls/TQAnimatingBar.h"
#include "controls/TQBigContactTableCell.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQCollectionTableCell.h"
#include "controls/TQContactTableCell.h"
#include "controls/TQDocumentTableCell.h"
#include "controls/TQDraggingMatrix.h"
#include "controls/TQDynamicPhotoSubcell.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQFlyerTableView.h"
#include "controls/TQHostView.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQHoverdButtonCell.h"
#include "controls/TQHoveredPopUpButtonCell.h"
#include "controls/TQLinkTitleSubcell.h"
#include "controls/TQOutlineView.h"
#include "controls/TQPermissionTableCell.h"
#include "controls/TQPhotoSubcell.h"
#include "controls/TQSimpleBigContactTableCell.h"
#include "controls/TQStateItemCell.h"
#include "controls/TQSwitchButton.h"
#include "controls/TQTableViewDelegate.h"
#include "controls/TQTitledGroupTableCell.h"
#include "controls/TQTriSwitchButton.h"
#include "controls/TQUISettings.h"
#include "platform/ui/CellHost.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/GalleryRegistry.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/OnlineFlag.h"
#include "platform/ui/StringTable.h"

#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// One row as a list draws it: its background (white when hovered, the selection colour when
// selected), the cell with the mouse where the sample says, and the grid line under it.
class RowSample : public QWidget, public CellHost
{
public:
    // Takes ownership of the cell, which must not be null because setOnline uses it at once. The
    // mouse point defaults to (-100, -100), off the sample. A hovered sample given no point gets
    // one 80 from the right edge and 4 from the top, e.g. (280, 4) in a 360-wide row.
    RowSample(std::unique_ptr<Cell> cell, int width, int height, bool hovered, bool selected,
              QPointF mouse = QPointF(-100, -100))
        : m_cell(std::move(cell)), m_hovered(hovered), m_selected(selected), m_mouse(mouse)
    {
        // Online unless the sample says otherwise; the cell knows it before its parts are made.
        setOnline(true);
        // One extra pixel line below the row holds the grid line that paintEvent draws.
        resize(width, height + 1);
        if (m_hovered && m_mouse.x() < 0)
            m_mouse = QPointF(width - 80, 4);
    }
    // The host interface asks for the widget from a const method, so constness is cast away to
    // give the cell a widget it can use.
    QWidget* hostWidget() const override { return const_cast<RowSample*>(this); }
    // Cells ask the host where the pointer is; this is the fixed point chosen at construction, not
    // the real cursor.
    QPointF mousePosition() const override { return m_mouse; }
    // Lets callers reach the cell after construction, e.g. the permission rows cast it back to
    // their cell type to attach a control.
    Cell& cell() { return *m_cell; }
    // Sets the flag on the widget and on the cell together. paintEvent copies the widget's flag
    // into the cell again, so the widget's flag is the one that counts.
    void setOnline(bool online)
    {
        OnlineFlag::of(this)->setOnline(online);
        m_cell->setOnline(online);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The cell's row leaves out the last pixel line, which is kept for the grid line.
        const QRectF row(0, 0, width(), height() - 1);
        // The whole widget is filled with the row colour first. Selection takes precedence over
        // hover when both are set.
        painter.fillRect(rect(), TQUISettings::rowBackgroundColor());
        if (m_selected)
            painter.fillRect(row, TQUISettings::selectedRowBackgroundColor());
        else if (m_hovered)
            painter.fillRect(row, Qt::white);
        // Selection and connection are pushed into the cell on every paint, so changes made after
        // construction show on the next repaint.
        m_cell->setSelected(m_selected);
        m_cell->setOnline(OnlineFlag::isOnline(this));
        // The sample itself is passed as host, which gives the cell the fixed mouse point.
        m_cell->paint(painter, row, *this);
        // The grid line's colour follows selection, like the row above it.
        painter.fillRect(QRectF(0, height() - 1, width(), 1),
                         m_selected ? TQUISettings::selectedGridBackgroundColor()
                                    : TQUISettings::gridBackgroundColor());
    }

private:
    // Owns the cell for as long as the sample lives. Hover, selection and the mouse point never
    // change after construction.
    std::unique_ptr<Cell> m_cell;
    bool m_hovered;
    bool m_selected;
    QPointF m_mouse;
};

// Loads the photo scaled to a square of the given edge. A 40-point request uses the image named
// with 49, and any other edge uses its own number, e.g. photo(52) loads "user52" at 52 by 52.
QPixmap photo(int edge)
{
    return ImageRegistry::pixmap(QStringLiteral("user%1").arg(edge == 40 ? 49 : edge), QSizeF(edge, edge));
}

// Asks the registry for the icon of the file's type, chosen by its name, and renders it as a
// square pixmap of the given edge.
QPixmap fileIcon(const QString& name, int edge)
{
    return ImageRegistry::fileTypeIcon(name).pixmap(QSize(edge, edge));
}

// A contact row cell with a 40-point photo and a link. The count is set to an empty string and the
// action cell's regular image to an empty pixmap.
std::unique_ptr<TQContactTableCell> contact(const QString& name, const QString& address)
{
    auto cell = std::make_unique<TQContactTableCell>(name);
    cell->setDetails(address);
    cell->setPhoto(photo(40));
    cell->setHasLink(true);
    cell->setCount(QString());
    cell->actionCell().setRegularImage(QPixmap());
    return cell;
}

// Each sample builds its own cell because RowSample takes ownership of it. Every contact sample is
// 360 by 48.
QList<GallerySample> contactRows()
{
    QList<GallerySample> samples;
    samples.append(
        {QStringLiteral("Contact"),
         new RowSample(contact(QStringLiteral("Ann Fields"), QStringLiteral("ann.fields@example.com")), 360,
                       48, false, false)});
    samples.append(
        {QStringLiteral("Hovered: the share button shows"),
         new RowSample(contact(QStringLiteral("Ann Fields"), QStringLiteral("ann.fields@example.com")), 360,
                       48, true, false)});
    // The pointer is placed at (80, 14), over the name, instead of the default hovered point.
    samples.append(
        {QStringLiteral("Pointer on the name: a link"),
         new RowSample(contact(QStringLiteral("Ann Fields"), QStringLiteral("ann.fields@example.com")), 360,
                       48, true, false, QPointF(80, 14))});
    samples.append(
        {QStringLiteral("Selected"),
         new RowSample(contact(QStringLiteral("Ann Fields"), QStringLiteral("ann.fields@example.com")), 360,
                       48, false, true)});
    // Empty address with a count of 12. The row is hovered, so the default hovered point applies.
    auto counted = contact(QStringLiteral("Bob Marsh"), QString());
    counted->setCount(QStringLiteral("12"));
    samples.append({QStringLiteral("No address line, a count of shared items"),
                    new RowSample(std::move(counted), 360, 48, true, false)});
    // The in-place editor is shown on a selected row.
    auto editing = contact(QStringLiteral("Carol Stone"), QStringLiteral("carol@example.com"));
    editing->setShowsEditor(true);
    samples.append({QStringLiteral("Renaming in place: the ring of the editor"),
                    new RowSample(std::move(editing), 360, 48, false, true)});
    return samples;
}

// A document row cell. The details, date and link are the same on every call, and the action
// cell's image is cleared only when sharing equals ShareState.
std::unique_ptr<TQDocumentTableCell> document(const QString& title, const QString& file, int state,
                                              int sharing)
{
    auto cell = std::make_unique<TQDocumentTableCell>(title);
    cell->setDetails(QStringLiteral("Work, Plans"));
    cell->setPhoto(fileIcon(file, 16));
    cell->setItemState(state);
    cell->setDate(QStringLiteral("10:42"));
    cell->setSharingState(sharing);
    if (sharing == TQDocumentTableCell::ShareState)
        cell->actionCell().setRegularImage(QPixmap());
    cell->setHasLink(true);
    return cell;
}

QList<GallerySample> documentRows()
{
    QList<GallerySample> samples;
    // All document and collection rows share this width.
    const int width = 420;
    samples.append({QStringLiteral("Document, only me"),
                    new RowSample(document(QStringLiteral("Quarterly plan"), QStringLiteral("plan.odt"),
                                           TQStateItemCell::StateFavoriteOff, 1),
                                  width, 48, false, false)});
    samples.append({QStringLiteral("Hovered: share button"),
                    new RowSample(document(QStringLiteral("Quarterly plan"), QStringLiteral("plan.odt"),
                                           TQStateItemCell::StateFavoriteOff, 1),
                                  width, 48, true, false)});
    // (15, 24) lies at the row's left edge, halfway down its 48-point height.
    samples.append({QStringLiteral("Pointer on the star"),
                    new RowSample(document(QStringLiteral("Quarterly plan"), QStringLiteral("plan.odt"),
                                           TQStateItemCell::StateFavoriteOff, 1),
                                  width, 48, true, false, QPointF(15, 24))});
    samples.append({QStringLiteral("Starred, shared with others (who has access)"),
                    new RowSample(document(QStringLiteral("Budget 2027"), QStringLiteral("budget.ods"),
                                           TQStateItemCell::StateFavoriteOn, 3),
                                  width, 48, false, false)});
    samples.append({QStringLiteral("New"),
                    new RowSample(document(QStringLiteral("Team photo"), QStringLiteral("team.png"),
                                           TQStateItemCell::StateNew, 3),
                                  width, 48, false, false)});
    samples.append({QStringLiteral("Changed since last seen, selected"),
                    new RowSample(document(QStringLiteral("Release notes"), QStringLiteral("notes.pdf"),
                                           TQStateItemCell::StateModified, 3),
                                  width, 48, false, true)});

    // Collections: the check box follows the connection.
    for (const bool online : {true, false}) {
        // An online collection is On and an offline one Mixed.
        auto collection = std::make_unique<TQCollectionTableCell>(QStringLiteral("Work"));
        collection->setPhoto(ImageRegistry::pixmap(QStringLiteral("shared_folder_small")));
        collection->setState(online ? Cell::On : Cell::Mixed);
        collection->actionCell().setRegularImage(QPixmap());
        // The picture is taken now: the box keeps the state it shows.
        auto* sample = new RowSample(std::move(collection), width, 48, false, false);
        // Replaces the online flag that the constructor set. For the offline sample this turns
        // both the widget and its cell offline.
        sample->setOnline(online);
        samples.append({online ? QStringLiteral("Collection, online: the box can be changed")
                               : QStringLiteral("Collection, offline: the box is disabled"),
                        sample});
    }
    return samples;
}

QList<GallerySample> permissionRows()
{
    QList<GallerySample> samples;
    // role is passed straight to the switch as its cell state. An owner row gets a label instead
    // of a switch, and a long row gets the three-position switch.
    const struct
    {
        const char* caption;
        int role; // 0 editor, 1 viewer, -1 commenter, 2 owner
        bool isLong;
        bool hovered;
    } rows[] = {
        {"Can edit", 0, false, false},
        {"Can view, hovered: leave sharing", 1, false, true},
        {"Can comment (three positions)", -1, true, false},
        {"Owner", 2, false, false},
    };
    for (const auto& row : rows) {
        auto cell = std::make_unique<TQPermissionTableCell>(QStringLiteral("Dana Reyes"));
        cell->setDetails(QStringLiteral("dana.reyes@example.com"));
        cell->setPhoto(photo(52));
        cell->setHasLongAuxiliaryView(row.isLong);
        // Every role except the owner can be removed.
        cell->setDeletable(row.role != 2);
        // A hovered row puts the pointer 28 from the right edge, at half of the 68-point height:
        // (412, 34).
        auto* sample = new RowSample(std::move(cell), 440, 68, row.hovered, false,
                                     row.hovered ? QPointF(440 - 28, 34) : QPointF(-100, -100));
        QWidget* control = nullptr;
        // The owner's label and both switches are children of the sample, so they are deleted
        // along with it.
        if (row.role == 2) {
            auto* label = new QLabel(StringTable::text(QStringLiteral("SortOwner")), sample);
            label->setAlignment(Qt::AlignCenter);
            label->setStyleSheet(QStringLiteral("color: #6C6C6C; font-weight: bold;"));
            control = label;
        } else if (row.isLong) {
            auto* toggle = new TQTriSwitchButton(sample);
            toggle->setCellState(row.role);
            control = toggle;
        } else {
            auto* toggle = new TQSwitchButton(sample);
            toggle->setCellState(row.role);
            control = toggle;
        }
        // The cast holds because this sample was built from a TQPermissionTableCell. The control
        // is handed to the cell before the cell is asked for the control's frame.
        static_cast<TQPermissionTableCell&>(sample->cell()).setAuxiliaryView(control);
        // The control sits where the cell places its auxiliary view within the full 440 by 68
        // bounds, so it lines up with the painted row.
        control->setGeometry(static_cast<TQPermissionTableCell&>(sample->cell())
                                 .frameForAuxiliaryViewInBounds(QRectF(0, 0, 440, 68))
                                 .toRect());
        samples.append({QString::fromLatin1(row.caption), sample});
    }
    return samples;
}

QList<GallerySample> bigRows()
{
    QList<GallerySample> samples;
    // Builds a big contact row with the given number of document thumbnails. Names cycle through i
    // % 5, so five thumbnails use each name once and a sixth would reuse a.pdf.
    const auto big = [](int documents, bool hovered) {
        auto cell = std::make_unique<TQBigContactTableCell>(QStringLiteral("Erin Walsh"));
        cell->setPhoto(photo(68));
        cell->setSubtitle(QStringLiteral("erin.walsh@example.com"));
        cell->setDetails(QStringLiteral("Design team"));
        QList<std::shared_ptr<Cell>> thumbnails;
        const QStringList names{QStringLiteral("a.pdf"), QStringLiteral("b.odt"), QStringLiteral("c.png"),
                                QStringLiteral("d.ods"), QStringLiteral("e.txt")};
        for (int i = 0; i < documents; ++i) {
            auto thumbnail = TQDynamicPhotoSubcell::cell();
            thumbnail->setImage(fileIcon(names[i % names.size()], 44));
            thumbnail->setPressInShadow(true);
            thumbnails.append(thumbnail);
        }
        // The thumbnails become the row's action cells.
        cell->setActionCells(thumbnails);
        // A hovered row puts the pointer at x 720, near the end of the 760-wide row. y 43 is about
        // half of the 87-point height.
        return std::make_unique<RowSample>(std::move(cell), 760, 87, hovered, false,
                                           QPointF(hovered ? 720 : -100, 43));
    };
    // release hands the raw sample to the list, in the same way as the samples created with new.
    samples.append({QStringLiteral("Three shared documents"), big(3, false).release()});
    samples.append({QStringLiteral("More than fit: the more-items button, a thumbnail hovered"),
                    big(5, true).release()});
    auto simple = std::make_unique<TQSimpleBigContactTableCell>(QStringLiteral("Frank Ortiz"));
    simple->setPhoto(photo(68));
    simple->setSubtitle(QStringLiteral("frank.ortiz@example.com"));
    simple->setSharedItemsCount(7);
    samples.append({QStringLiteral("Compact: the number of shared items"),
                    new RowSample(std::move(simple), 760, 87, false, false)});
    return samples;
}

// A big document row as the lists fill it: the thumbnail, the title and date lines, the state badge,
// the general-access pop-up with the visibility menu, the share button and the pile of people.
RowSample* bigDocument(const QString& title, const QString& file, int state, int permission, int people,
                       bool hovered, bool selected, QPointF mouse = QPointF(-100, -100))
{
    // The cell starts with an empty title; setTitle fills it in below.
    auto cell = std::make_unique<TQBigDocumentTableCell>(QString());
    // A raw pointer is kept before the cell moves into the sample, which then owns it. The pointer
    // stays valid while the sample lives.
    TQBigDocumentTableCell* row = cell.get();
    auto* sample = new RowSample(std::move(cell), 760, 87, hovered, selected, mouse);
    // The sample becomes the control view before any of the parts below are filled.
    row->setControlView(sample);
    row->setTitle(title);
    row->setSubtitle(QStringLiteral("Today, 10:42 by Erin Walsh"));
    row->setDetails(QStringLiteral("Work, Plans"));
    row->setPhoto(fileIcon(file, 72));
    row->photoCell()->setImage(fileIcon(file, 72));
    row->setItemState(state);
    // The permission is set to 0 here, then set again to the requested value once the menu is
    // attached.
    row->setItemPermission(0);
    // The menu is a child of the sample and goes with it. Its first item has neither icon nor
    // text, and one icon item follows for each of the five visibility images.
    auto* menu = new QMenu(sample);
    menu->addAction(QString());
    for (const char* image : {"private_regular", "icon_link_regular", "icon_public_regular",
                              "icon_domain_link_regular", "icon_domain_regular"})
        menu->addAction(ImageRegistry::icon(QString::fromLatin1(image)), QString());
    row->permissionCell()->setMenu(menu);
    row->setItemPermission(permission);
    row->staticActionCell();
    QList<std::shared_ptr<Cell>> pile;
    for (int i = 0; i < people; ++i) {
        auto person = TQDynamicPhotoSubcell::cell();
        person->setImage(photo(32));
        person->setHasRoundCorners(false);
        pile.append(person);
    }
    // With no people, the row's action cells are left as they are.
    if (!pile.isEmpty())
        row->setActionCells(pile);
    return sample;
}

QList<GallerySample> bigDocumentRows()
{
    // The badge, the pop-up and the share button follow the connection: the samples are online.
    QList<GallerySample> samples;
    // The arguments after the file are: state, permission, number of people, hovered, selected.
    samples.append({QStringLiteral("Private, new, nobody else"),
                    bigDocument(QStringLiteral("Quarterly plan"), QStringLiteral("plan.odt"),
                                TQStateItemCell::StateNew, 1, 0, false, false)});
    samples.append({QStringLiteral("Starred, a link, one person: pointer on the share button"),
                    bigDocument(QStringLiteral("Budget 2027"), QStringLiteral("budget.ods"),
                                TQStateItemCell::StateFavoriteOn, 2, 1, true, false, QPointF(780, 43))});
    samples.append({QStringLiteral("Two people, pointer on the first"),
                    bigDocument(QStringLiteral("Team photo"), QStringLiteral("team.png"),
                                TQStateItemCell::StateFavoriteOff, 3, 2, true, false, QPointF(700, 43))});
    samples.append({QStringLiteral("Modified, shared in the domain with five people, selected"),
                    bigDocument(QStringLiteral("Release notes"), QStringLiteral("notes.pdf"),
                                TQStateItemCell::StateModified, 5, 5, false, true)});
    return samples;
}

// Each switch sits in a holder 20 wider than the switch and 36 tall. That leaves 10 on each side
// and 4 above and below the 28-point switch.
QList<GallerySample> switches()
{
    QList<GallerySample> samples;
    // States 0, 1 and -1 are captioned edit, view and mixed for the two-position switch.
    for (const int state : {0, 1, -1}) {
        auto* holder = new QWidget;
        holder->resize(100, 36);
        auto* toggle = new TQSwitchButton(holder);
        toggle->setGeometry(10, 4, 80, 28);
        toggle->setCellState(state);
        samples.append({state == 0   ? QStringLiteral("Two positions: edit")
                        : state == 1 ? QStringLiteral("Two positions: view")
                                     : QStringLiteral("Two positions: mixed"),
                        holder});
    }
    // The three-position switch is 108 wide instead of 80, and state -1 is captioned comment here.
    for (const int state : {0, 1, -1}) {
        auto* holder = new QWidget;
        holder->resize(128, 36);
        auto* toggle = new TQTriSwitchButton(holder);
        toggle->setGeometry(10, 4, 108, 28);
        toggle->setCellState(state);
        samples.append({state == 0   ? QStringLiteral("Three positions: edit")
                        : state == 1 ? QStringLiteral("Three positions: view")
                                     : QStringLiteral("Three positions: comment"),
                        holder});
    }
    auto* holder = new QWidget;
    holder->resize(100, 36);
    auto* disabled = new TQSwitchButton(holder);
    disabled->setGeometry(10, 4, 80, 28);
    // A disabled switch left in state 1.
    disabled->setCellState(1);
    disabled->setEnabled(false);
    samples.append({QStringLiteral("Offline: disabled"), holder});
    return samples;
}

// A sectioned list's controller for the table pictures.
class SampleController : public QObject, public TQTableViewDelegate
{
public:
    // Only DataCell and ViewForRow are answered. The mask test is true for a method value that
    // shares a bit with either one.
    bool respondsTo(Method method) const override { return method & (DataCell | ViewForRow); }
    // Returns one of two member cells, reconfigured on every call, so a returned pointer describes
    // only the row most recently asked for.
    Cell* tableViewDataCell(TQTableView*, int row) override
    {
        // Rows listed in groups are section headers. Row 0 is titled Today, row 4 Yesterday and
        // any other group row Earlier this week.
        if (groups.contains(row)) {
            header.setTitle(row == 0   ? QStringLiteral("Today")
                            : row == 4 ? QStringLiteral("Yesterday")
                                       : QStringLiteral("Earlier this week"));
            return &header;
        }
        static const QStringList titles{QStringLiteral("Quarterly plan"),  QStringLiteral("Budget 2027"),
                                        QStringLiteral("Team photo"),      QStringLiteral("Release notes"),
                                        QStringLiteral("Meeting minutes"), QStringLiteral("Road map")};
        static const QStringList files{QStringLiteral("plan.odt"),    QStringLiteral("budget.ods"),
                                       QStringLiteral("team.png"),    QStringLiteral("notes.pdf"),
                                       QStringLiteral("minutes.odt"), QStringLiteral("map.odp")};
        // Titles and files cycle by row modulo six; details show on every third row; state, date
        // and sharing follow fixed formulas. For row 7: Budget 2027 with budget.ods, no details,
        // state New (7 % 5 is 2), date 16:49 (9 + 7 % 8, and 49 % 60), sharing 1.
        cell.setTitle(titles[row % titles.size()]);
        cell.setPhoto(fileIcon(files[row % files.size()], 16));
        cell.setDetails(row % 3 == 0 ? QStringLiteral("Work") : QString());
        cell.setItemState(row % 5 == 1   ? TQStateItemCell::StateFavoriteOn
                          : row % 5 == 2 ? TQStateItemCell::StateNew
                                         : TQStateItemCell::StateFavoriteOff);
        cell.setDate(QStringLiteral("%1:%2").arg(9 + row % 8).arg(row * 7 % 60, 2, 10, QLatin1Char('0')));
        cell.setSharingState(row % 2 ? 1 : 3);
        return &cell;
    }
    // Returns no widget unless dynamicRows is set. Rows cycle by three: a two-position switch at
    // 0, a two-position switch at 1, and a three-position switch at -1.
    QWidget* dynamicTableViewViewForRow(TQDynamicTableView* table, int row) override
    {
        if (!dynamicRows)
            return nullptr;
        auto* toggle =
            row % 3 == 2 ? static_cast<TQSwitchButton*>(new TQTriSwitchButton) : new TQSwitchButton;
        toggle->setCellState(row % 3 == 0 ? 0 : row % 3 == 1 ? 1 : -1);
        const QRect rect = table->rectOfRow(row);
        const int width = row % 3 == 2 ? 108 : 80;
        // Left of the row's sharing button, in the width the table is shown at.
        toggle->setGeometry(table->width() - 150 - width, rect.top() + (rect.height() - 28) / 2, width, 28);
        return toggle;
    }

    // Row numbers of the section headers. tableSample uses the same set to mark the model's group
    // items.
    QSet<int> groups;
    bool dynamicRows = false;
    // One cell is reused for every header and the other for every document row.
    TQTitledGroupTableCell header;
    TQDocumentTableCell cell;
};

// Builds a model of one-column rows in which only the group rows get an item, flagged with
// ListRoles::GroupRow. The controller becomes a child of the table and is deleted with it. The
// group rows are passed to noteHeightOfRows after the model and the delegate are set.
QWidget* tableSample(TQTableView* table, SampleController* controller, int rows, const QSize& size)
{
    auto* model = new QStandardItemModel(rows, 1, table);
    for (const int row : std::as_const(controller->groups)) {
        auto* header = new QStandardItem;
        header->setData(true, ListRoles::GroupRow);
        model->setItem(row, 0, header);
    }
    table->setModel(model);
    table->setTableDelegate(controller);
    controller->setParent(table);
    table->noteHeightOfRows(QList<int>(controller->groups.begin(), controller->groups.end()));
    table->resize(size);
    return table;
}

QList<GallerySample> tables()
{
    QList<GallerySample> samples;

    auto* sectioned = new TQTableView;
    auto* controller = new SampleController;
    // Headers at rows 0, 4 and 9 of a 14-row list.
    controller->groups = {0, 4, 9};
    tableSample(sectioned, controller, 14, QSize(460, 300));
    // Row 2, a document row under the Today header, is selected.
    sectioned->selectRowIndexes({2}, false);
    samples.append(
        {QStringLiteral("Sectioned document list, one row selected (shown while the list has focus)"),
         sectioned});

    auto* scrolled = new TQTableView;
    auto* scrolledController = new SampleController;
    scrolledController->groups = {0, 4, 9};
    tableSample(scrolled, scrolledController, 14, QSize(460, 300));
    scrolled->verticalScrollBar()->setValue(80);
    samples.append({QStringLiteral("Scrolled: the section's header floats at the top"), scrolled});

    auto* overlaid = new TQTableView;
    tableSample(overlaid, new SampleController, 6, QSize(460, 200));
    auto* bar = new TQAnimatingBar;
    bar->setBackgroundColor(Qt::white);
    // The bar is placed at (200, 48), 260 by 48, which reaches the right edge of the 460-wide
    // table.
    bar->setGeometry(200, 48, 260, 48);
    // Both button images are children of the bar, at the same place within it.
    for (const char* name : {"share_hover", "sharings_hover"}) {
        auto* button = new QLabel(bar);
        button->setPixmap(ImageRegistry::pixmap(QString::fromLatin1(name)));
        button->setGeometry(210, 7, 32, 33);
    }
    // The bar is installed on the table first and laid out afterwards.
    overlaid->installOverlay(bar);
    bar->layoutSubviews();
    samples.append({QStringLiteral("A row's overlay bar of actions"), overlaid});

    auto* dropping = new TQTableView;
    tableSample(dropping, new SampleController, 5, QSize(460, 200));
    // Marks the table itself, not a row, as the drop target.
    dropping->setDropTarget(TQTableView::DropOnTable);
    samples.append({QStringLiteral("A list without rows hovered, ready for drops"), dropping});

    auto* dynamic = new TQDynamicTableView;
    auto* dynamicController = new SampleController;
    // Only this controller supplies per-row switches; the others return no view for a row.
    dynamicController->dynamicRows = true;
    tableSample(dynamic, dynamicController, 5, QSize(460, 200));
    samples.append({QStringLiteral("Dynamic table: a control over each row"), dynamic});

    auto* outline = new TQOutlineView;
    // The outline is marked online before its model and cells are set up.
    OnlineFlag::of(outline)->setOnline(true);
    auto* model = new QStandardItemModel(outline);
    // Three top-level items: the group header, Work with two children, and Home.
    auto* group = new QStandardItem(QStringLiteral("My collections"));
    auto* work = new QStandardItem(QStringLiteral("Work"));
    work->appendRow(new QStandardItem(QStringLiteral("Plans")));
    work->appendRow(new QStandardItem(QStringLiteral("Reports")));
    model->appendRow(group);
    model->appendRow(work);
    model->appendRow(new QStandardItem(QStringLiteral("Home")));
    outline->setModel(model);
    auto* headerCell = new TQTitledGroupTableCell;
    auto* rowCell = new TQCollectionTableCell;
    // A row counts as a group when its display text equals the group item's text.
    outline->setGroupTest(
        [group](const QModelIndex& index) { return index.data().toString() == group->text(); });
    // Two heap cells serve every index and are retitled on each call. Among the collections, only
    // Plans is On.
    outline->setCellProvider([headerCell, rowCell, group](const QModelIndex& index) -> Cell* {
        if (index.data().toString() == group->text()) {
            headerCell->setTitle(index.data().toString());
            return headerCell;
        }
        rowCell->setTitle(index.data().toString());
        rowCell->setPhoto(ImageRegistry::pixmap(QStringLiteral("folder_small")));
        rowCell->setState(index.data().toString() == QStringLiteral("Plans") ? Cell::On : Cell::Off);
        rowCell->actionCell().setRegularImage(QPixmap());
        return rowCell;
    });
    // The two shared cells are deleted when the outline is destroyed.
    QObject::connect(outline, &QObject::destroyed, [headerCell, rowCell] {
        delete headerCell;
        delete rowCell;
    });
    // Expanding shows Plans and Reports under Work.
    outline->expandAll();
    outline->resize(360, 240);
    samples.append({QStringLiteral("Outline of collections"), outline});

    auto* flyerTable = new TQFlyerTableView;
    tableSample(flyerTable, new SampleController, 4, QSize(460, 200));
    auto* flyer = new TQHostView;
    flyer->setBackgroundColor(QColor(0xF7, 0xF7, 0xF7));
    auto* matrix = new TQDraggingMatrix(flyer);
    QList<std::shared_ptr<Cell>> roles;
    // One cell for each role, titled from the string table, bold at 11 points, in the row title
    // colour.
    for (const char* key : {"CanEdit", "CanComment", "CanView"}) {
        auto role = std::make_shared<Cell>(StringTable::text(QString::fromLatin1(key)));
        role->setFont(Drawing::font(11, QFont::Bold));
        role->setTextColor(TQUISettings::rowTitleTextColor());
        roles.append(role);
    }
    // The middle role, CanComment, is highlighted.
    roles[1]->setHighlighted(true);
    matrix->setCells(roles);
    // The flyer is set, aimed at row 1 and installed. The matrix is then sized to the table's
    // width and a 48-point height.
    flyerTable->setFlyer(flyer);
    flyerTable->setDropRow(1);
    flyerTable->installFlyer();
    matrix->setGeometry(0, 0, 460, 48);
    samples.append({QStringLiteral("Dropping onto a person: the flyer of roles over the row"), flyerTable});
    return samples;
}

} // namespace

// Each line registers a page id, a caption and the function that builds that page's samples.
TAVREL_GALLERY_PAGE("rows-contacts", "Contact rows", contactRows)
TAVREL_GALLERY_PAGE("rows-documents", "Document and collection rows", documentRows)
TAVREL_GALLERY_PAGE("rows-permissions", "Permission rows with their role controls", permissionRows)
TAVREL_GALLERY_PAGE("rows-big-contacts", "Big contact rows", bigRows)
TAVREL_GALLERY_PAGE("rows-big-documents", "Big document rows", bigDocumentRows)
TAVREL_GALLERY_PAGE("role-switches", "Role switches", switches)
TAVREL_GALLERY_PAGE("list-tables", "List tables, dynamic table, outline, flyer", tables)

} // namespace tavrel
