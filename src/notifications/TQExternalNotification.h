/*
 * A value type for one desktop notification. It is built by notificationWithName or by the
 * four-string constructor and handed by const reference to a notification center. openURL is set
 * only through setOpenURL and stays empty otherwise, which TQStandardNotificationCenter reads as
 * nothing to open.
 */
#pragma once

#include <QString>
#include <QUrl>

namespace tavrel {

// One desktop notification: its kind ("TQActionDidFinishNotification"), title, text and an
// identifier unique to the request; optionally what a click on it opens (a finished download's folder).
class TQExternalNotification
{
public:
    // static inline gives one shared instance of the name in every translation unit.
    static inline const QString kTQActionDidFinishNotification =
        QStringLiteral("TQActionDidFinishNotification");

    static TQExternalNotification notificationWithName(const QString& name, const QString& title,
                                                       const QString& message, const QString& identifier)
    {
        return TQExternalNotification(name, title, message, identifier);
    }

    TQExternalNotification() = default;
    // The strings are taken by value and moved in, so each temporary argument is moved and each
    // lvalue is copied once.
    TQExternalNotification(QString name, QString title, QString message, QString identifier)
        : m_name(std::move(name)), m_title(std::move(title)), m_message(std::move(message)),
          m_identifier(std::move(identifier))
    {}

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    const QString& message() const { return m_message; }
    void setMessage(const QString& message) { m_message = message; }
    const QString& identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }
    const QUrl& openURL() const { return m_openURL; }
    void setOpenURL(const QUrl& url) { m_openURL = url; }

private:
    QString m_name;
    QString m_title;
    QString m_message;
    QString m_identifier;
    // Empty unless setOpenURL is called; an empty URL selects the plain notification.
    QUrl m_openURL;
};

} // namespace tavrel
