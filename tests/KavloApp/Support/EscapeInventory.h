#pragma once
//! What Escape does in each part of the window that holds the keys, as the keyboard walk
//! (WindowKeyboardTest::escapeDoesTheInnermostJobFirstAndGivesTheKeysBack) presses it: the walk's
//! steps, and the inventory (Support/escape-inventory.json) of every layer, part shown in place, popup
//! and Escape handler of the QML sources, each with the steps that press Escape in it or the tests that
//! do. AccessibilityInventoryTest holds the inventory against the sources; the walk fails a step it
//! names that it did not take.

#include "tests/KavloApp/Support/LayerInventory.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kavlo::test {

//! The steps of the Escape walk, in the order it takes them: each opens one thing from the keys (or
//! the model, where no key opens it) inside what the step before left open, and presses Escape in it.
inline const QStringList &escapeWalkSteps()
{
    static const QStringList steps { QStringLiteral("inspector editor"), QStringLiteral("inspector picker"),
        QStringLiteral("inspector due date"), QStringLiteral("delete confirmation"), QStringLiteral("new task"),
        QStringLiteral("task picker"), QStringLiteral("task due date"), QStringLiteral("edit task"),
        QStringLiteral("task file menu"), QStringLiteral("editor delete confirmation"), QStringLiteral("projects"),
        QStringLiteral("search"), QStringLiteral("new channel"), QStringLiteral("new direct message"),
        QStringLiteral("edit channel"), QStringLiteral("message menu"), QStringLiteral("message file menu"),
        QStringLiteral("file dialog"), QStringLiteral("workspace picker"), QStringLiteral("settings edit"),
        QStringLiteral("administration"), QStringLiteral("member role picker"), QStringLiteral("onboarding preview") };
    return steps;
}

//! One member of the class: a layer, a part shown in place, a popup or an Escape handler of the sources.
struct EscapeEntry {
    //! How the sources name it ("<file>#<id>", the id of the declaration or of the nearest one around it).
    QString key;
    //! What Escape does there: "closes" (a layer or a part shown in place), "closes its popup" (the
    //! layer around stays), "cancels the edit" (the edit's text goes back), or "none" (it takes no
    //! keys: a tooltip goes with Escape from the control under it, which keeps them).
    QString does;
    //! The steps of the Escape walk that press Escape in it.
    QStringList walk;
    //! Where the walk does not reach it: the tests that press Escape there, "<class>.<function>".
    QStringList checkedBy;
};

//! The inventory, read from Support/escape-inventory.json; `error` says what is wrong with the file.
inline QList<EscapeEntry> escapeInventory(QString &error)
{
    return inventoryEntries(QStringLiteral(KAVLO_ESCAPE_INVENTORY), error, [](const nlohmann::json &item) {
        return EscapeEntry { QString::fromStdString(item.at("key").get<std::string>()),
            QString::fromStdString(item.at("does").get<std::string>()), inventoryStrings(item, "walk"),
            inventoryStrings(item, "checkedBy") };
    });
}

} // namespace kavlo::test
