#include "platform/ui/MenuTitles.h"

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

namespace tavrel {

int MenuTitles::mostWidth(const QFont& font, const QWidget* on)
{
    const QScreen* screen = on && on->screen() ? on->screen() : QGuiApplication::primaryScreen();
    const int byCharacters = QFontMetrics(font).averageCharWidth() * kMostCharacters;
    return screen ? std::min(byCharacters, screen->availableGeometry().width() / 3) : byCharacters;
}

QString MenuTitles::menuText(const QString& title, const QFont& font, const QWidget* on)
{
    QString line = title;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line = QFontMetrics(font).elidedText(line, Qt::ElideMiddle, mostWidth(font, on));
    return line.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void MenuTitles::setTitle(QAction* item, const QString& title, QMenu* menu)
{
    if (!item)
        return;
    const QFont font = menu ? menu->font() : item->font();
    const QString shown = menuText(title, font, menu);
    item->setText(shown);
    QString whole = title;
    const bool cut = shown != whole.replace(QLatin1Char('&'), QStringLiteral("&&"));
    item->setToolTip(cut ? title : QString());
    if (menu && cut)
        menu->setToolTipsVisible(true);
}

} // namespace tavrel
