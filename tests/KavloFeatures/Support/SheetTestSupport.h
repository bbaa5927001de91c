#pragma once
//! Loading one sheet's QML into an offscreen window, finding its items, clicking them, and grabbing
//! the window in light and dark for review.

#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"
#include "KavloFeatures/Sheets/KavloSheetsModule.h"
#include "tests/KavloFeatures/Support/EventTurns.h"
#include "tests/support/FrameWaits.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace kavlo::sheettest {

[[nodiscard]] inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

[[nodiscard]] inline QList<QQuickItem *> findItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (root->objectName() == name && root->isVisible())
        found.append(root);
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        found.append(findItems(child, name));
    return found;
}

[[nodiscard]] inline bool isShown(const QQuickItem *item)
{
    if (!item || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() <= 0)
            return false;
    }
    return true;
}

//! Types `text` into the focused item of `window`, one key at a time.
inline void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
    test::runPendingTurns();
}

// One QML document in an offscreen window of the main window's smallest size.
struct SheetWindow {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;

    SheetWindow()
    {
        // What a test checks or grabs has landed, not half-way through an animation.
        KavloTokensObject::setMotionEnabled(false);
        initializeKavloSheets(engine);
        window.resize(1180, 760);
    }
    ~SheetWindow()
    {
        root.reset();
        KavloTokensObject::setMotionEnabled(true);
    }
    SheetWindow(const SheetWindow &) = delete;
    SheetWindow &operator=(const SheetWindow &) = delete;

    //! Creates `qml` with `properties` as a child of the window's content item, filling it.
    bool load(const QByteArray &qml, const QVariantMap &properties = {})
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/sheettest/Test.qml")));
        if (!component.isReady()) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        root.reset(component.createWithInitialProperties(properties));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        if (!item)
            return false;
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        window.requestActivate();
        test::runPendingTurns();
        return true;
    }

    [[nodiscard]] QQuickItem *rootItem() const { return qobject_cast<QQuickItem *>(root.get()); }
    [[nodiscard]] QQuickItem *item(const QString &name) const { return findItem(window.contentItem(), name); }

    void clickAt(const QPointF &scenePoint)
    {
        QTest::mouseClick(&window, Qt::LeftButton, {}, scenePoint.toPoint());
        test::runPendingTurns();
    }

    void click(QQuickItem *target)
    {
        QVERIFY(isShown(target));
        clickAt(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
    }

    void click(const QString &name) { click(item(name)); }

    void key(Qt::Key key)
    {
        QTest::keyClick(&window, key);
        test::runPendingTurns();
    }

    //! Writes the window in light and dark to screenshots/<name>-<mode>.png for review.
    void grab(const QString &name)
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        QTest::mouseMove(&window, QPoint(window.width() - 2, window.height() - 2));
        for (const QString &mode : { QStringLiteral("light"), QStringLiteral("dark") }) {
            KavloThemeObject::instance()->setModeOverride(mode);
            test::runPendingTurns();
            // The new colours are drawn: with motion off they land without fading.
            QVERIFY(test::waitForFrame(&window));
            const QImage shot = window.grabWindow();
            QVERIFY(!shot.isNull());
            QVERIFY(shot.save(folder + QStringLiteral("/%1-%2.png").arg(name, mode)));
        }
        KavloThemeObject::instance()->setModeOverride(QString());
        test::runPendingTurns();
    }
};

} // namespace kavlo::sheettest
