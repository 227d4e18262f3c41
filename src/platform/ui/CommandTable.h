#pragma once

#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <concepts>
#include <functional>
#include <utility>

namespace tavrel {

// The commands a responder answers: for each command name a typed handler and, optionally, the
// validator that says whether an item sending it is enabled now. A responder publishes its table
// through CommandResponder; the responder chain looks the command up there, so a handler that is
// removed or renamed fails to compile instead of leaving a menu item that does nothing.
class CommandTable
{
public:
    using Handler = std::function<void(QObject* self, QObject* sender)>;
    using Validator = std::function<bool(QObject* self, QObject* item)>;

    struct Entry
    {
        Handler handler;
        Validator validator; // empty: always enabled
    };

    CommandTable() = default;

    const Entry* find(const QString& command) const;
    bool contains(const QString& command) const { return find(command) != nullptr; }
    QStringList commands() const;

    // Whether an item sending the command to the object is enabled: what the command declares it needs
    // (CommandRight), the table's guards, then the entry's validator. False for a command the table
    // does not hold.
    bool validate(const QString& command, QObject* self, QObject* item) const;
    // Runs the command's handler; false for a command the table does not hold.
    bool perform(const QString& command, QObject* self, QObject* sender) const;

protected:
    QHash<QString, Entry> m_entries;
    // Conditions every command of the table meets as well (a list that acts online only).
    QList<Validator> m_guards;
};

// Builds the table of class T, starting from its base class's table: an entry named again takes the
// new handler and narrows the inherited validator, so that a subclass never offers a command where its
// base would not. Handlers and validators are member functions of T (or of its bases) taking the
// sender, or callables taking (T&, QObject*):
//
//     static const CommandTable table = CommandTableOf<TQFoo>(TQBase::commands())
//                                           .on(Commands::share, &TQFoo::share, &TQFoo::canShare)
//                                           .on(Commands::open, &TQFoo::open);
template <class T> class CommandTableOf : public CommandTable
{
public:
    CommandTableOf() = default;
    explicit CommandTableOf(const CommandTable& base) : CommandTable(base) {}

    // A command of this class. Named again, an inherited command takes this class's handler and
    // keeps what enabled it: the validator given only narrows the inherited one, never replaces it.
    template <class H>
    requires std::invocable<H, T&, QObject*> CommandTableOf& on(QLatin1String command, H handler)
    {
        const auto inherited = m_entries.constFind(QString(command));
        Validator kept = inherited != m_entries.constEnd() ? inherited->validator : Validator();
        m_entries.insert(QString(command), Entry{wrapHandler(std::move(handler)), std::move(kept)});
        return *this;
    }

    template <class H, class V>
    requires std::invocable<H, T&, QObject*> && std::predicate<V, T&, QObject*> CommandTableOf&
    on(QLatin1String command, H handler, V validator)
    {
        on(command, std::move(handler));
        return also(command, std::move(validator));
    }

    // Adds a condition to an inherited command: the base's validator first, then this one (a
    // subclass that narrows when a command is enabled).
    template <class V>
    requires std::predicate<V, T&, QObject*> CommandTableOf& also(QLatin1String command, V validator)
    {
        auto it = m_entries.find(QString(command));
        Q_ASSERT_X(it != m_entries.end(), "CommandTableOf::also", "the command has no handler");
        if (it == m_entries.end())
            return *this;
        Validator narrower = wrapValidator(std::move(validator));
        if (Validator base = it->validator)
            it->validator = [base = std::move(base), narrower = std::move(narrower)](QObject* self,
                                                                                     QObject* item) {
                return base(self, item) && narrower(self, item);
            };
        else
            it->validator = std::move(narrower);
        return *this;
    }

    // Drops an inherited command: this class does not answer it, so it travels on along the chain.
    CommandTableOf& without(QLatin1String command)
    {
        m_entries.remove(QString(command));
        return *this;
    }

    template <class V>
    requires std::predicate<V, T&, QObject*> CommandTableOf& guard(V validator)
    {
        m_guards.append(wrapValidator(std::move(validator)));
        return *this;
    }

private:
    template <class H> static Handler wrapHandler(H handler)
    {
        return [handler = std::move(handler)](QObject* self, QObject* sender) {
            if (T* object = dynamic_cast<T*>(self))
                std::invoke(handler, *object, sender);
        };
    }

    template <class V> static Validator wrapValidator(V validator)
    {
        return [validator = std::move(validator)](QObject* self, QObject* item) {
            T* object = dynamic_cast<T*>(self);
            return object && std::invoke(validator, *object, item);
        };
    }
};

// An object of the responder chain that answers commands: it hands out its class's table.
// The convention is a static commands() per class, built from its base class's, and
// commandTable() returning it.
class CommandResponder
{
public:
    virtual ~CommandResponder() = default;
    virtual const CommandTable& commandTable() const = 0;
};

} // namespace tavrel
