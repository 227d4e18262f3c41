#pragma once

#include "window/IPersonView.h"
#include "window/IWindowModalSheet.h"

class QWidget;

namespace tavrel {

// The sheet that creates a contact or edits one address, as the lists open it: the address to edit
// (none for a new contact), then the sheet on a window.
class IMailEditor : public IPersonView, public IWindowModalSheet
{
};

} // namespace tavrel
