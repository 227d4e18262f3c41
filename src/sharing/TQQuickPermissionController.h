#pragma once

#include "controls/TQSwitchButton.h"
#include "platform/ui/CommandRight.h"
#include "sharing/QuickPopoverSupport.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <memory>

namespace tavrel {

class FileEntryAbstract;
class Mail;

// The quick permission popover: one person's role on one document, changed or removed in one
// gesture; opened without a person (a link row) it changes the role of the document's general
// permission instead. The owner sees a read-only page. One popover serves the whole process; the
// cells open it at themselves (ControlPopovers). A role change closes it a moment later, a removal
// at once. A choice goes out for the person and document it was made on: one still held back by the
// switch goes before the popover takes the next row's subject. Main thread only.
class TQQuickPermissionController : public QuickPopover<QuickPermissionPort>, public CommandRightsSource
{
    Q_OBJECT
public:
    explicit TQQuickPermissionController(QObject* parent = nullptr);
    ~TQQuickPermissionController() override;

    // The process-wide popover, made with its window on first use and registered with the controls.
    static TQQuickPermissionController* permisssionController();

    std::shared_ptr<FileEntryAbstract> item() const { return m_item; }
    void setItem(const std::shared_ptr<FileEntryAbstract>& item);
    std::shared_ptr<Mail> email() const { return m_email; }
    void setEmail(const std::shared_ptr<Mail>& email);
    bool deletable() const { return m_deletable; }

    // QuickPermissionPort: the cells hand records inside variants.
    void setDeletable(bool deletable) override;
    void setItem(const QVariant& item) override;
    void setEmail(const QVariant& mail) override;

    // The page shown now: "regularView", "commenterView", "nonDeleteViewEdit", "nonDeleteComment" or
    // "readonlyView"; its role switch (none for the owner); the heading.
    QWidget* currentContent() const;
    TQSwitchButton* role() const { return m_role; }
    QLabel* heading() const { return m_heading; }

    // The role switch: a person's role, or the general access's without a person.
    void togglePermission(QObject* sender);
    void toggleACLPermission(QObject* sender);
    // The remove button, offered where the user may take the person's access away (never without a
    // person: the general access has no one to remove), and acting only online.
    void removePermission(QObject* sender);
    bool mayRemove() const;

    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }
    // The role command declares its right (CommandRight): the document's.
    bool grantsRight(const CommandRight& declared, QObject* item) override;
    const QWidget* onlineView() override;
    // Then installed lists refresh.
    void operationDidFinishWithResult(const QVariant& result, const QVariant& error) override;
    // The role switch and the remove button of the page shown, from their commands' validation.
    void validateButtons() override;

protected:
    QWidget* loadView() override;
    void refreshContent() override { refresh(); }

private:
    QWidget* makePage(const QString& name, bool commenter, bool deletable);
    void refresh();
    void show(QWidget* page);

    std::shared_ptr<FileEntryAbstract> m_item;
    std::shared_ptr<Mail> m_email;
    bool m_deletable = false;
    QPointer<QStackedLayout> m_pages;
    QPointer<TQSwitchButton> m_role;
    QPointer<QLabel> m_heading;
};

} // namespace tavrel
