#pragma once

#include "controls/TQFloatingWindow.h"
#include "sharing/SharingItems.h"
#include "sharing/TokenField.h"
#include "window/IItemView.h"
#include "window/IItemsView.h"
#include "window/TQFloatingContentController.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace tavrel {

// The change-owner dialog: the user names one person (stored, or any well-formed address) who
// becomes the owner of one document or of several. Text that names nobody exactly (it is marked and
// its reason said), several people, and a person outside the user's mail domain (until the warning is
// suppressed) send nothing; the button is enabled while the field holds an entry. It lives in a
// floating window and closes once the request is sent. Main thread only.
class TQChangeOwnerController : public TQFloatingContentController,
                                public TQFloatingWindowDelegate,
                                public IItemView,
                                public IItemsView
{
    Q_OBJECT
public:
    static inline const QString kSuppressChangeOwnerAlertsKey = QStringLiteral("SuppressChangeOwnerAlerts");

    explicit TQChangeOwnerController(QObject* parent = nullptr);
    ~TQChangeOwnerController() override;

    const SharingPermissions::Items& items() const { return m_items.items(); }
    bool isWrapper() const { return m_items.isWrapper(); }
    void setItem(const ManagedObjectPtr& item) override;
    void setItems(const SharingPermissions::Items& items);
    void setItems(const QList<ManagedObjectPtr>& records) override;

    TokenField* contactField() const { return m_contactField; }
    QPushButton* changeButton() const { return m_changeButton; }
    QLabel* problemLabel() const { return m_problemLabel; }

    void setWindow(TQFloatingWindow* window) override;

    // The change button.
    void changeOwner(QObject* sender);
    // Window delegate, told by name (TQFloatingWindow).
    bool windowShouldClose(QObject* window) override;
    void windowDidBecomeKey(const tavrel::Notification& notification) override;
    void validateButtons() override;

protected:
    QWidget* loadView() override;

private:
    void updateHeading();

    SharingItems m_items;
    bool m_closeConfirmed = false;
    QPointer<TokenField> m_contactField;
    QPointer<QPushButton> m_changeButton;
    QPointer<QLabel> m_problemLabel;
    QPointer<QLabel> m_heading;
};

} // namespace tavrel
