#pragma once

#include "sharing/PermissionRowDelegate.h"

namespace tavrel {

// The rows of the sharing details of several documents: the people rows, whose role control is a
// two-role pull-down ("Varies" while the documents disagree), and the owners' badges.
class SharingDetailsRowDelegate : public PermissionRowDelegate
{
    Q_OBJECT
public:
    using PermissionRowDelegate::PermissionRowDelegate;

    QWidget* makeRowControl(const QModelIndex& index) override;
};

} // namespace tavrel
