#include "KavloDesignSystem/KavloFilePicker/KavloFileDialogLook.h"

#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>

namespace kavlo {

namespace {

// The path bars of the file dialogs under `item` (a dialog's parts are items of the window's overlay).
void collectPathBars(QQuickItem *item, QList<QQuickItem *> &bars)
{
    if (QByteArray(item->metaObject()->className()).contains("FolderBreadcrumbBar"))
        bars.append(item);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectPathBars(child, bars);
}

} // namespace

KavloFileDialogLook::KavloFileDialogLook(QObject *parent)
    : QObject(parent)
{
    // Queued: the window's palette follows the theme through bindings that may run after this.
    connect(KavloThemeObject::instance(), &KavloThemeObject::themeChanged, this, &KavloFileDialogLook::dressWindow,
        Qt::QueuedConnection);
}

void KavloFileDialogLook::dress(QQuickItem *item)
{
    m_window = item ? item->window() : nullptr;
    dressWindow();
}

void KavloFileDialogLook::dressWindow()
{
    if (!m_window)
        return;
    QList<QQuickItem *> bars;
    collectPathBars(m_window->contentItem(), bars);
    for (QQuickItem *bar : std::as_const(bars)) {
        auto *background = bar->property("background").value<QQuickItem *>();
        const QObject *palette = bar->property("palette").value<QObject *>();
        if (!background || !palette)
            continue;
        // The base a field's text stands on; the bar's buttons and its edit field draw its text.
        background->setProperty("color", palette->property("base").value<QColor>());
    }
}

} // namespace kavlo
