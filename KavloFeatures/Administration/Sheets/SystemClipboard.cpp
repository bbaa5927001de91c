/*
 * Reads and writes plain text through Qt's clipboard, fetching the clipboard object anew on each
 * call and keeping no state.
 */
#include "KavloFeatures/Administration/Sheets/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kavlo {

void SystemClipboard::setText(const QString &text)
{
    // QGuiApplication::clipboard() needs a running application object, so qGuiApp is tested first.
    if (QClipboard *clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr)
        clipboard->setText(text, QClipboard::Clipboard);
}

QString SystemClipboard::text() const
{
    if (QClipboard *clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr)
        return clipboard->text(QClipboard::Clipboard);
    return QString();
}

} // namespace kavlo
