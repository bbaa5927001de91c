#pragma once
//! The actions from the keys that take something away (delete, remove, archive, restore, leave, clear,
//! undo, sign out), as the keyboard's action walk (WindowKeyboardTest) tries them: the walk's places,
//! and the inventory (Support/action-inventory.json) of every control of the QML sources that takes
//! something away, each with the places of the walk that work it. AccessibilityInventoryTest holds the
//! inventory against the sources; the action walk holds each place to the entries that name it.

#include "tests/KavloApp/Support/LayerInventory.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace kavlo::test {

//! The rows of the action walk, each with the places of the window whose controls it works from the
//! keys, one place after the other in one window: the places a row's actions change most have a row
//! of their own, the screens, the sheets and the menus share one.
inline const QList<std::pair<QString, QStringList>> &actionWalkRows()
{
    static const QList<std::pair<QString, QStringList>> rows {
        { QStringLiteral("administration"), { QStringLiteral("administration") } },
        { QStringLiteral("task editor"), { QStringLiteral("task editor") } },
        { QStringLiteral("projects"), { QStringLiteral("projects") } },
        { QStringLiteral("notifications"), { QStringLiteral("notifications") } },
        { QStringLiteral("composer"), { QStringLiteral("composer") } },
        { QStringLiteral("inspector"), { QStringLiteral("inspector"), QStringLiteral("inline editor") } },
        { QStringLiteral("settings"), { QStringLiteral("settings") } },
        { QStringLiteral("screens"),
            // (The sidebar last: its picker's choice opens another workspace.)
            { QStringLiteral("toolbar"), QStringLiteral("dashboard"), QStringLiteral("tasks"),
                QStringLiteral("task list"), QStringLiteral("board"), QStringLiteral("calendar"),
                QStringLiteral("chat"), QStringLiteral("thread"), QStringLiteral("sidebar") } },
        { QStringLiteral("sheets"),
            { QStringLiteral("search"), QStringLiteral("new channel"), QStringLiteral("new direct message"),
                QStringLiteral("edit channel"), QStringLiteral("new task"), QStringLiteral("onboarding preview") } },
        { QStringLiteral("menus"), { QStringLiteral("file menu"), QStringLiteral("message menu") } },
        { QStringLiteral("gates"),
            { QStringLiteral("sign in"), QStringLiteral("sign up"), QStringLiteral("profile completion"),
                QStringLiteral("workspace setup"), QStringLiteral("failure") } },
    };
    return rows;
}

//! The places of the window whose controls the action walk works from the keys, one by one.
inline const QStringList &actionWalkPlaces()
{
    static const QStringList places = [] {
        QStringList all;
        for (const auto &[row, places] : actionWalkRows())
            all += places;
        return all;
    }();
    return places;
}

//! One control of the sources that takes something away.
struct ActionEntry {
    //! How the sources name it: "<file>#<name>", the name being its `objectName`, else its `label`, else
    //! the first words of what a reader names it (`accessibilityLabel`, `Accessible.name`).
    QString key;
    //! The places of the action walk that work it.
    QStringList walk;
    //! Where it is not in reach of the action walk (a gate's Sign out): the tests that check where the
    //! keys go after it, "<class>.<function>".
    QStringList landsBy;

    //! The name part of the key.
    [[nodiscard]] QString name() const { return key.section(QLatin1Char('#'), 1); }
};

//! The inventory, read from Support/action-inventory.json; `error` says what is wrong with the file.
inline QList<ActionEntry> actionInventory(QString &error)
{
    return inventoryEntries(QStringLiteral(KAVLO_ACTION_INVENTORY), error, [](const nlohmann::json &item) {
        return ActionEntry { QString::fromStdString(item.at("key").get<std::string>()), inventoryStrings(item, "walk"),
            inventoryStrings(item, "landsBy") };
    });
}

} // namespace kavlo::test
