/*
 * Fills the read-only share view with the owner of the last document in the items, shown by name
 * and by a 52-pixel avatar above a fixed caption. setItems stores the documents and calls update.
 * update writes to the labels only once loadView has built them, and loadView calls update itself,
 * so documents set before the view exists still show.
 */
#include "sharing/TQShareReadonlyController.h"

#include "controls/TQAvatarPathToImageTransformer.h"
#include "model/Contact.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/StringTable.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrel {

TQShareReadonlyController::TQShareReadonlyController(QObject* parent)
    : TQFloatingContentController(QStringLiteral("ShareReadonlyView"), parent)
{
    setTitle(StringTable::text(QStringLiteral("SharePrivateForMe")));
}

TQShareReadonlyController::~TQShareReadonlyController() = default;

void TQShareReadonlyController::setItems(const SharingPermissions::Items& items)
{
    m_items = items;
    update();
}

void TQShareReadonlyController::setItems(const QList<ManagedObjectPtr>& records)
{
    // The record list is turned into sharing items and passed through the other setItems overload,
    // so both paths refresh the view.
    setItems(SharingPermissions::entriesOf(records));
}

QString TQShareReadonlyController::ownerName() const
{
    // With no items there is no last document, so the owner name is an empty string.
    const auto last = m_items.isEmpty() ? nullptr : m_items.constLast();
    const auto owner = last ? last->owner() : nullptr;
    if (!owner)
        return {};
    // Falls back in order: a contact with an empty name uses the person's display name, and an
    // empty display name uses the address.
    if (const auto contact = owner->contact(); contact && !contact->name().isEmpty())
        return contact->name();
    return owner->displayName().isEmpty() ? owner->address() : owner->displayName();
}

QPixmap TQShareReadonlyController::avatar() const
{
    const auto last = m_items.isEmpty() ? nullptr : m_items.constLast();
    const auto owner = last ? last->owner() : nullptr;
    const auto contact = owner ? owner->contact() : nullptr;
    // Built at size 52, the same as the label's fixed 52×52 size. With no contact, an empty path
    // is transformed.
    const TQAvatarPathToImageTransformer photos(52);
    return photos.transformedValue(contact ? contact->avatar() : QString()).value<QPixmap>();
}

QWidget* TQShareReadonlyController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(nibName());
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(16, 14, 16, 14);
    m_photo = new QLabel(view);
    m_photo->setObjectName(QStringLiteral("avatar"));
    m_photo->setFixedSize(52, 52);
    layout->addWidget(m_photo);
    auto* texts = new QVBoxLayout;
    m_name = new ElidingLabel(view);
    m_name->setObjectName(QStringLiteral("ownerName"));
    QFont font = m_name->font();
    font.setBold(true);
    m_name->setFont(font);
    texts->addWidget(m_name);
    auto* caption = new QLabel(StringTable::text(QStringLiteral("SharePrivateForMe")), view);
    caption->setObjectName(QStringLiteral("caption"));
    texts->addWidget(caption);
    layout->addLayout(texts, 1);
    view->setMinimumWidth(300);
    view->resize(320, 80);
    update();
    return view;
}

void TQShareReadonlyController::update()
{
    // Before loadView both guarded pointers are null, so nothing is written.
    if (m_name)
        m_name->setText(ownerName());
    if (m_photo)
        m_photo->setPixmap(avatar());
}

} // namespace tavrel
