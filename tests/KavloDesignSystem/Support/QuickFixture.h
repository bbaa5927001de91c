#pragma once
// Loads a QML snippet that imports Kavlo.DesignSystem into a shown offscreen window, with the theme
// fixed to a mode and accent so results do not depend on the machine's palette.

#include "KavloDesignSystem/KavloDesignSystem.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace kavlo::test {

class QuickFixture {
public:
    explicit QuickFixture(
        const QByteArray &qml, QSize size = QSize(640, 480), const QString &mode = QStringLiteral("light"))
    {
        KavloThemeObject::instance()->setModeOverride(mode);
        KavloThemeObject::instance()->setAccentOverride(QColor(10, 132, 255));
        initializeKavloDesignSystem(engine);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/kavlo/tests/snippet.qml")));
        if (component.isError())
            qWarning("%s", qPrintable(component.errorString()));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root) {
            qWarning("%s", qPrintable(component.errorString()));
            return;
        }
        window.resize(size);
        root->setParentItem(window.contentItem());
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    ~QuickFixture()
    {
        root.reset();
        KavloThemeObject::instance()->setModeOverride({});
        KavloThemeObject::instance()->setAccentOverride({});
    }

    //! A descendant of the root by objectName (the root itself included). Items made by a Repeater
    //! have no QObject parent, so the visual tree is searched as well.
    template <typename T = QQuickItem> T *find(const QString &name) const
    {
        return qobject_cast<T *>(findIn(root.get(), name));
    }

    //! The window point at the centre of `item`.
    QPoint centreOf(const QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    static QObject *findIn(QQuickItem *item, const QString &name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        if (auto *child = item->findChild<QObject *>(name))
            return child;
        for (auto *childItem : item->childItems()) {
            if (auto *found = findIn(childItem, name))
                return found;
        }
        return nullptr;
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    bool exposed = false;
};

} // namespace kavlo::test
