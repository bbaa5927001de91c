#pragma once
//! What the window can show, as the screen-reader walk (WindowAccessibilityTest) reads it: the walk's
//! states, each reached over a session of its own and read at every size of `walkSizes()`, and the
//! inventory (Support/layer-inventory.json) of every layer, loaded screen and model phase the sources
//! hold, each with the walk states that show it. AccessibilityInventoryTest checks the inventory
//! against the sources and the walk.

#include <QFile>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <type_traits>

namespace kavlo::test {

//! One state of the walk: its name and the session its window is made over ("workspace": the preview
//! workspace; "signedOut", "profile", "setup", "failure": a start that stops at that gate).
struct WalkState {
    QString name;
    QString session;
};

//! The walk's states in the order it reads them: the states of one session follow each other, so the
//! walk makes one window per session and size.
inline const QList<WalkState> &walkStates()
{
    static const QList<WalkState> states {
        { QStringLiteral("workspace"), QStringLiteral("workspace") },
        { QStringLiteral("button tooltip"), QStringLiteral("workspace") },
        { QStringLiteral("workspace picker"), QStringLiteral("workspace") },
        { QStringLiteral("file menu"), QStringLiteral("workspace") },
        { QStringLiteral("toast"), QStringLiteral("workspace") },
        { QStringLiteral("search"), QStringLiteral("workspace") },
        { QStringLiteral("notifications"), QStringLiteral("workspace") },
        { QStringLiteral("channelSheet"), QStringLiteral("workspace") },
        { QStringLiteral("channel name taken"), QStringLiteral("workspace") },
        { QStringLiteral("directMessageSheet"), QStringLiteral("workspace") },
        { QStringLiteral("chat"), QStringLiteral("workspace") },
        { QStringLiteral("file dialog"), QStringLiteral("workspace") },
        { QStringLiteral("message tooltip"), QStringLiteral("workspace") },
        { QStringLiteral("message menu"), QStringLiteral("workspace") },
        { QStringLiteral("disabled menu"), QStringLiteral("workspace") },
        { QStringLiteral("edit channel sheet"), QStringLiteral("workspace") },
        { QStringLiteral("thread"), QStringLiteral("workspace") },
        { QStringLiteral("tasks"), QStringLiteral("workspace") },
        { QStringLiteral("task file menu"), QStringLiteral("workspace") },
        { QStringLiteral("delete confirmation"), QStringLiteral("workspace") },
        { QStringLiteral("inspector editor"), QStringLiteral("workspace") },
        { QStringLiteral("board"), QStringLiteral("workspace") },
        { QStringLiteral("calendar"), QStringLiteral("workspace") },
        { QStringLiteral("task editor new"), QStringLiteral("workspace") },
        { QStringLiteral("task editor edit"), QStringLiteral("workspace") },
        { QStringLiteral("task picker"), QStringLiteral("workspace") },
        { QStringLiteral("due date picker"), QStringLiteral("workspace") },
        { QStringLiteral("editor delete confirmation"), QStringLiteral("workspace") },
        { QStringLiteral("projects editor"), QStringLiteral("workspace") },
        { QStringLiteral("settings"), QStringLiteral("workspace") },
        { QStringLiteral("onboarding sheet"), QStringLiteral("workspace") },
        { QStringLiteral("administration"), QStringLiteral("workspace") },
        { QStringLiteral("member role picker"), QStringLiteral("workspace") },
        { QStringLiteral("empty popover"), QStringLiteral("workspace") },
        { QStringLiteral("tasks unavailable"), QStringLiteral("workspace") },
        { QStringLiteral("chat unavailable"), QStringLiteral("workspace") },
        { QStringLiteral("empty priority queue"), QStringLiteral("workspace") },
        { QStringLiteral("workspace switched"), QStringLiteral("workspace") },
        { QStringLiteral("no workspace selected"), QStringLiteral("workspace") },
        { QStringLiteral("sign in busy"), QStringLiteral("signedOut") },
        { QStringLiteral("sign in"), QStringLiteral("signedOut") },
        { QStringLiteral("sign up"), QStringLiteral("signedOut") },
        { QStringLiteral("profile completion"), QStringLiteral("profile") },
        { QStringLiteral("setup create"), QStringLiteral("setup") },
        { QStringLiteral("setup join"), QStringLiteral("setup") },
        { QStringLiteral("bootstrapping"), QStringLiteral("failure") },
        { QStringLiteral("failure"), QStringLiteral("failure") },
    };
    return states;
}

//! The window sizes the walk reads every state at: the roomy one, and the smallest window.
inline const QList<QSize> &walkSizes()
{
    static const QList<QSize> sizes { QSize(1400, 900), QSize(1180, 760) };
    return sizes;
}

//! One entry of the inventory: a layer, a loaded screen or part, or a phase of the model.
struct InventoryEntry {
    //! How the sources name it ("<file>#<id>", "<Name>.qml", "phase:<name>", "gate:<name>").
    QString key;
    //! What it is: "dialog", "menu", "picker", "tooltip", "alert", "screen", "part", "phase", "gate".
    QString kind;
    //! The object the walk finds it by: shown while the entry is (an item's or a popup's
    //! `objectName`); empty for a phase or a gate, which the walk reads from the model.
    QString probe;
    //! What a screen reader calls it (a layer's name), when it has one.
    QString name;
    //! The walk states that show it.
    QStringList walk;
};

//! The entries of the inventory file `path` (its "entries" list), each made by `entryOf` from its JSON
//! object; `error` says what is wrong with the file.
template <typename EntryOf>
auto inventoryEntries(const QString &path, QString &error, EntryOf entryOf)
    -> QList<std::invoke_result_t<EntryOf &, const nlohmann::json &>>
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read ") + file.fileName();
        return {};
    }
    QList<std::invoke_result_t<EntryOf &, const nlohmann::json &>> entries;
    try {
        const nlohmann::json document = nlohmann::json::parse(file.readAll().toStdString());
        for (const auto &item : document.at("entries"))
            entries.append(entryOf(item));
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
        return {};
    }
    return entries;
}

//! The strings of the list `key` of an inventory entry (none when it has no such list).
inline QStringList inventoryStrings(const nlohmann::json &item, const char *key)
{
    QStringList strings;
    for (const auto &each : item.value(key, nlohmann::json::array()))
        strings.append(QString::fromStdString(each.get<std::string>()));
    return strings;
}

//! The inventory, read from Support/layer-inventory.json; `error` says what is wrong with the file.
inline QList<InventoryEntry> layerInventory(QString &error)
{
    return inventoryEntries(QStringLiteral(KAVLO_LAYER_INVENTORY), error, [](const nlohmann::json &item) {
        // Every entry names the states that show it.
        (void)item.at("walk");
        return InventoryEntry { QString::fromStdString(item.at("key").get<std::string>()),
            QString::fromStdString(item.at("kind").get<std::string>()),
            QString::fromStdString(item.value("probe", std::string())),
            QString::fromStdString(item.value("name", std::string())), inventoryStrings(item, "walk") };
    });
}

//! The keys of the inventory's entries of one `kind` (the tooltips of the sources, say), in its order.
inline QStringList layerInventoryKeys(const QString &kind, QString &error)
{
    QStringList keys;
    for (const InventoryEntry &entry : layerInventory(error)) {
        if (entry.kind == kind)
            keys.append(entry.key);
    }
    return keys;
}

} // namespace kavlo::test
