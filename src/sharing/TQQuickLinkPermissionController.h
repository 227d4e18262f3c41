#pragma once

#include "controls/TQSwitchButton.h"
#include "platform/ui/CommandRight.h"
#include "sharing/QuickPopoverSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedLayout>
#include <memory>

namespace tavrel {

class FileEntryAbstract;

// The quick link popover of a document's general access: its link, selected for copying, under the
// title of its link mode, with the role the link grants, a copy button and a button that turns link
// sharing off. One popover serves the whole process (ControlPopovers); a role chosen for one document
// goes out for it before the popover takes another. Main thread only.
class TQQuickLinkPermissionController : public QuickPopover<QuickLinkPort>, public CommandRightsSource
{
    Q_OBJECT
public:
    explicit TQQuickLinkPermissionController(QObject* parent = nullptr);
    ~TQQuickLinkPermissionController() override;

    static TQQuickLinkPermissionController* linkController();

    std::shared_ptr<FileEntryAbstract> item() const { return m_item; }
    void setItem(const std::shared_ptr<FileEntryAbstract>& item);

    // QuickLinkPort
    void setItem(const QVariant& item) override;

    // "regularView" or "commenterView", with its role switch, link field and heading.
    QWidget* currentContent() const;
    TQSwitchButton* role() const { return m_role; }
    QLineEdit* linkField() const { return m_linkField; }
    QLabel* heading() const { return m_heading; }

    void togglePermission(QObject* sender);
    // The remove button: where the user may change the visibility, online only.
    void removePermission(QObject* sender);
    bool mayRemoveLink() const;
    void copyLink(QObject* sender);

    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }
    // The role command declares its right (CommandRight): the document's.
    bool grantsRight(const CommandRight& declared, QObject* item) override;
    const QWidget* onlineView() override;
    void operationDidFinishWithResult(const QVariant& result, const QVariant& error) override;
    // The role switch and the remove button of the page shown, from their commands' validation.
    void validateButtons() override;

protected:
    QWidget* loadView() override;
    void refreshContent() override { refresh(); }

private:
    QWidget* makePage(const QString& name, bool commenter);
    void refresh();

    std::shared_ptr<FileEntryAbstract> m_item;
    QPointer<QStackedLayout> m_pages;
    QPointer<TQSwitchButton> m_role;
    QPointer<QLineEdit> m_linkField;
    QPointer<QLabel> m_heading;
};

} // namespace tavrel
