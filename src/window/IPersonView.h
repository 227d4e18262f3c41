#pragma once

#include <memory>

namespace tavrel {

class Mail;

// A view of one person that the lists above the window hand a record to: the contact's page, the list
// of the documents shared with a person, the editor of a person's address. Those views live in the
// layers above; what opens them reaches them through this.
class IPersonView
{
public:
    virtual ~IPersonView() = default;
    virtual void setEmail(const std::shared_ptr<Mail>& email) = 0;
};

} // namespace tavrel
