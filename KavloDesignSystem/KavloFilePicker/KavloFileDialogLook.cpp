#include "KavloDesignSystem/KavloFilePicker/KavloFileDialogLook.h"

#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"

#include <QColor>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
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

// Every colour of `from`'s groups (active, inactive, disabled) set on `to`'s.
void copyPalette(const QObject *from, QObject *to)
{
    for (const char *group : { "active", "inactive", "disabled" }) {
        const QObject *source = from->property(group).value<QObject *>();
        QObject *target = to->property(group).value<QObject *>();
        if (!source || !target)
            continue;
        const QMetaObject *meta = source->metaObject();
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty role = meta->property(i);
            if (role.metaType() == QMetaType::fromType<QColor>() && role.isWritable())
                target->setProperty(role.name(), role.read(source));
        }
    }
}

} // namespace

KavloFileDialogLook::KavloFileDialogLook(QObject *parent)
    : QObject(parent)
{
    // Queued: the window's palette follows the theme through bindings that may run after this.
    connect(KavloThemeObject::instance(), &KavloThemeObject::themeChanged, this, &KavloFileDialogLook::dressWindow,
        Qt::QueuedConnection);
}

void KavloFileDialogLook::dress(QQuickItem *item, const QString &emptyFolderText)
{
    m_window = item ? item->window() : nullptr;
    m_emptyFolderText = emptyFolderText;
    dressWindow();
}

void KavloFileDialogLook::sayWhyEmpty(QQuickItem *list)
{
    // Made once per list, in the design system's type, centred in the list's room; it shows while the
    // folder, read whole (its model's status Ready, not while it loads), offers no row, and reads the
    // words of the picker that opened the dialog last.
    QQuickItem *text = list->findChild<QQuickItem *>(QStringLiteral("emptyFolderText"), Qt::FindDirectChildrenOnly);
    if (!text) {
        QQmlEngine *engine = qmlEngine(list);
        if (!engine)
            return;
        QQmlComponent component(engine);
        component.setData(
            QByteArrayLiteral("import QtQuick\n"
                              "import Kavlo.DesignSystem\n"
                              "KavloText {\n"
                              "    objectName: \"emptyFolderText\"\n"
                              "    anchors.centerIn: parent\n"
                              "    width: Math.min(implicitWidth, parent.width - 32)\n"
                              "    horizontalAlignment: Text.AlignHCenter\n"
                              "    wrapMode: Text.Wrap\n"
                              "    textStyle: \"body\"\n"
                              "    color: KavloTheme.textSecondary\n"
                              "    visible: text !== \"\" && parent !== null && parent.count === 0 && !!parent.model\n"
                              "             && parent.model.status === 1\n"
                              "}\n"),
            QUrl(QStringLiteral("qrc:/qt/qml/Kavlo/DesignSystem/EmptyFolderText.qml")));
        QObject *made = component.beginCreate(qmlContext(list));
        text = qobject_cast<QQuickItem *>(made);
        if (!text) {
            delete made;
            return;
        }
        text->setParent(list);
        text->setParentItem(list);
        component.completeCreate();
    }
    text->setProperty("text", m_emptyFolderText);
}

void KavloFileDialogLook::dressWindow()
{
    if (!m_window)
        return;
    const QObject *windowPalette = m_window->property("palette").value<QObject *>();
    QList<QQuickItem *> bars;
    collectPathBars(m_window->contentItem(), bars);
    for (QQuickItem *bar : std::as_const(bars)) {
        // The dialog round the bar. It is made once and kept, and Qt Quick's pop-ups keep the palette
        // their parts were made in when the window's changes (the theme turned since, or while it is
        // up): each part that has a palette is given the window's anew.
        QQuickItem *dialog = bar;
        while (dialog && !dialog->inherits("QQuickPopupItem"))
            dialog = dialog->parentItem();
        QList<QQuickItem *> parts { dialog ? dialog : bar };
        while (!parts.isEmpty()) {
            QQuickItem *part = parts.takeFirst();
            parts.append(part->childItems());
            QObject *palette = part->property("palette").value<QObject *>();
            if (!palette || !windowPalette)
                continue;
            copyPalette(windowPalette, palette);
            // A marked file draws its name in the palette's highlighted text (the menus' white) over a
            // faint tint of the highlight on the dialog's fill: the text colour reads there.
            palette->setProperty("highlightedText", palette->property("text"));
        }
        // Its lines and marks are drawn in the palette's button and dark roles, the colours of the
        // window's own fills, which they all but vanish on: the frame round the dialog (dark), the path
        // bar's outline and the marks between its folders (the bar's button), the filter box's arrows (the
        // box's dark). They take the controls' outline and the secondary text instead.
        const auto *theme = KavloThemeObject::instance();
        if (QObject *dialogPalette = dialog ? dialog->property("palette").value<QObject *>() : nullptr)
            dialogPalette->setProperty("dark", theme->controlOutline());
        QObject *barPalette = bar->property("palette").value<QObject *>();
        if (barPalette)
            barPalette->setProperty("button", theme->controlOutline());
        QList<QQuickItem *> pending { dialog ? dialog : bar };
        while (!pending.isEmpty()) {
            QQuickItem *part = pending.takeFirst();
            pending.append(part->childItems());
            if (!part->inherits("QQuickComboBox"))
                continue;
            if (QObject *boxPalette = part->property("palette").value<QObject *>())
                boxPalette->setProperty("dark", theme->textSecondary());
        }
        if (dialog) {
            if (auto *list = dialog->findChild<QQuickItem *>(QStringLiteral("fileDialogListView")))
                sayWhyEmpty(list);
        }
        // The bar's background is white whatever the palette: the base a field's text stands on.
        auto *background = bar->property("background").value<QQuickItem *>();
        if (background && barPalette)
            background->setProperty("color", barPalette->property("base").value<QColor>());
    }
}

} // namespace kavlo
