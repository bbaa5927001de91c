#include "tests/KavloApp/Support/ActionInventory.h"
#include "tests/KavloApp/Support/EscapeInventory.h"
#include "tests/KavloApp/Support/LayerInventory.h"
#include "tests/support/KavloTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace AccessibilityInventorySuite {

using namespace kavlo::test;

namespace {

// One object declaration of a QML document: `Type {`, `property: Type {`, or an inline component's
// root (`component Name: Type {`).
struct Declaration {
    QString type;
    //! The property it is declared for (`contentItem`, `sourceComponent`, ...), or "".
    QString property;
    //! The inline component it defines, or "".
    QString component;
    //! Its own text: what stands in its braces, the declarations inside it left out.
    QString own;
    int parent = -1;
    bool isRoot = false;

    [[nodiscard]] QString ownProperty(const QString &name) const
    {
        static QHash<QString, QRegularExpression> patterns;
        if (!patterns.contains(name))
            patterns.insert(
                name, QRegularExpression(QStringLiteral("(?:^|[\\n;])\\s*%1\\s*:\\s*([^\\n;]+)").arg(name)));
        const QRegularExpressionMatch match = patterns.value(name).match(own);
        return match.hasMatch() ? match.captured(1).trimmed() : QString();
    }
    [[nodiscard]] QString id() const { return ownProperty(QStringLiteral("id")); }
    //! The last part of its type (`Controls.Popup` is a `Popup`).
    [[nodiscard]] QString baseType() const { return type.section(QLatin1Char('.'), -1); }
};

// The object declarations of a QML document, in the order they open. Strings and comments are
// skipped; a brace that opens no declaration (a function's body, an object literal, a handler's
// block) is followed as a block of its declaration's own text.
QList<Declaration> declarationsOf(const QString &source)
{
    static const QRegularExpression declarationHead(
        QStringLiteral("^\\s*(?:([A-Za-z_][\\w.]*)\\s*:\\s*)?([A-Z]\\w*(?:\\.[A-Z]\\w*)*)\\s*$"));
    static const QRegularExpression componentHead(
        QStringLiteral("^\\s*component\\s+(\\w+)\\s*:\\s*([A-Z][\\w.]*)\\s*$"));
    QList<Declaration> declarations;
    // The declarations open around the current character, and for each open brace whether it opened one.
    QList<int> openDeclarations;
    QList<bool> braceOpensDeclaration;
    QString head;
    const auto append = [&](QChar c) {
        if (!openDeclarations.isEmpty())
            declarations[openDeclarations.constLast()].own.append(c);
    };
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c == QLatin1Char('/') && i + 1 < source.size() && source.at(i + 1) == QLatin1Char('/')) {
            while (i < source.size() && source.at(i) != QLatin1Char('\n'))
                ++i;
            head.clear();
            append(QLatin1Char('\n'));
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < source.size() && source.at(i + 1) == QLatin1Char('*')) {
            i = source.indexOf(QStringLiteral("*/"), i + 2);
            if (i < 0)
                break;
            ++i;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            qsizetype end = i + 1;
            while (end < source.size() && source.at(end) != c) {
                if (source.at(end) == QLatin1Char('\\'))
                    ++end;
                ++end;
            }
            const QString literal = source.mid(i, end - i + 1);
            head.append(literal);
            for (const QChar l : literal)
                append(l);
            i = end;
            continue;
        }
        if (c == QLatin1Char('{')) {
            QRegularExpressionMatch match = componentHead.match(head);
            Declaration declaration;
            bool opens = false;
            if (match.hasMatch()) {
                declaration.component = match.captured(1);
                declaration.type = match.captured(2);
                opens = true;
            } else if ((match = declarationHead.match(head)).hasMatch()) {
                declaration.property = match.captured(1);
                declaration.type = match.captured(2);
                opens = true;
            }
            if (opens) {
                declaration.parent = openDeclarations.isEmpty() ? -1 : openDeclarations.constLast();
                declaration.isRoot = declarations.isEmpty();
                declarations.append(declaration);
                openDeclarations.append(int(declarations.size()) - 1);
            } else {
                append(c);
            }
            braceOpensDeclaration.append(opens);
            head.clear();
            continue;
        }
        if (c == QLatin1Char('}')) {
            if (!braceOpensDeclaration.isEmpty() && braceOpensDeclaration.takeLast())
                openDeclarations.removeLast();
            else
                append(c);
            head.clear();
            continue;
        }
        if (c == QLatin1Char('\n') || c == QLatin1Char(';'))
            head.clear();
        else
            head.append(c);
        append(c);
    }
    return declarations;
}

// The kind of layer a type of Qt Quick's is, or "" for a type that is none.
QString builtInLayerKind(const QString &baseType)
{
    static const QHash<QString, QString> kinds {
        { QStringLiteral("Popup"), QStringLiteral("popup") },
        { QStringLiteral("Menu"), QStringLiteral("menu") },
        { QStringLiteral("Dialog"), QStringLiteral("dialog") },
        { QStringLiteral("Drawer"), QStringLiteral("popup") },
        { QStringLiteral("ToolTip"), QStringLiteral("tooltip") },
        { QStringLiteral("ComboBox"), QStringLiteral("picker") },
        { QStringLiteral("FileDialog"), QStringLiteral("dialog") },
        { QStringLiteral("FolderDialog"), QStringLiteral("dialog") },
        { QStringLiteral("MessageDialog"), QStringLiteral("dialog") },
        { QStringLiteral("ColorDialog"), QStringLiteral("dialog") },
        { QStringLiteral("FontDialog"), QStringLiteral("dialog") },
        { QStringLiteral("Loader"), QStringLiteral("loader") },
    };
    return kinds.value(baseType);
}

// The roles a screen reader meets as a layer of its own (a toast's alert, an overlay's dialog).
const QRegularExpression &layerRole()
{
    static const QRegularExpression role(
        QStringLiteral("^Accessible\\.(AlertMessage|Notification|Dialog|PopupMenu|ToolTip|Window)\\b"));
    return role;
}

struct SourceFile {
    QString path; // relative to the repository
    QList<Declaration> declarations;
};

// Every QML document under `folders` (of the repository), with its declarations; `problems` lists a
// document that cannot be read.
QList<SourceFile> qmlSourceFiles(std::initializer_list<const char *> folders, QStringList &problems)
{
    const QDir root(QStringLiteral(KAVLO_SOURCE_DIR));
    QList<SourceFile> files;
    for (const char *folder : folders) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), { QStringLiteral("*.qml") }, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                problems.append(QStringLiteral("cannot read ") + path);
                continue;
            }
            files.append({ root.relativeFilePath(path), declarationsOf(QString::fromUtf8(file.readAll())) });
        }
    }
    return files;
}

// What the sources hold that a screen reader meets as a layer or a screen of its own, each by its
// inventory key; `problems` lists what cannot be told (a layer or loader without an id).
QStringList layersInSources(QStringList &problems)
{
    const QDir root(QStringLiteral(KAVLO_SOURCE_DIR));
    const QList<SourceFile> files = qmlSourceFiles({ "KavloApp/qml", "KavloDesignSystem", "KavloFeatures" }, problems);

    // The layer kind of every type: Qt Quick's own, then each document or inline component whose root
    // is one (a context menu made of a popup, an overlay made of a loader), until no more are found.
    QHash<QString, QString> kinds;
    for (bool grew = true; grew;) {
        grew = false;
        for (const SourceFile &file : std::as_const(files)) {
            for (const Declaration &declaration : file.declarations) {
                if (!declaration.isRoot && declaration.component.isEmpty())
                    continue;
                const QString name
                    = declaration.component.isEmpty() ? QFileInfo(file.path).completeBaseName() : declaration.component;
                QString kind = builtInLayerKind(declaration.baseType());
                if (kind.isEmpty())
                    kind = kinds.value(declaration.baseType());
                if (!kind.isEmpty() && !kinds.contains(name)) {
                    kinds.insert(name, kind);
                    grew = true;
                }
            }
        }
    }

    QStringList keys;
    static const QRegularExpression document(QStringLiteral("\"[^\"]*?(\\w+\\.qml)\""));
    static const QRegularExpression toolTip(QStringLiteral("(?:^|\\n)\\s*(?:\\w+\\.)?ToolTip\\.(?:visible|text)\\s*:"));
    for (const SourceFile &file : std::as_const(files)) {
        const auto named = [&](const Declaration &declaration, const QString &what) {
            const QString id = declaration.id();
            if (id.isEmpty())
                problems.append(QStringLiteral("%1: a %2 (%3) without an id").arg(file.path, what, declaration.type));
            return file.path + QLatin1Char('#') + id;
        };
        QSet<QString> componentIDs;
        for (const Declaration &declaration : file.declarations) {
            if (declaration.baseType() == QLatin1String("Component") && !declaration.id().isEmpty())
                componentIDs.insert(declaration.id());
        }
        for (const Declaration &declaration : file.declarations) {
            // A component a loader or the code makes when needed: it is shown only then.
            if (declaration.baseType() == QLatin1String("Component")) {
                if (!declaration.id().isEmpty())
                    keys.append(file.path + QLatin1Char('#') + declaration.id());
                else if (declaration.parent >= 0)
                    keys.append(named(file.declarations.at(declaration.parent), QStringLiteral("component's holder"))
                        + QLatin1Char('.') + declaration.property);
                continue;
            }
            // A help text shown over a control: a tooltip of its own.
            if (declaration.own.contains(toolTip))
                keys.append(named(declaration, QStringLiteral("control with a tooltip")) + QStringLiteral(".ToolTip"));
            // What a screen reader meets as a layer: an alert, a dialog.
            for (const QString &line : declaration.own.split(QLatin1Char('\n'))) {
                const QString trimmed = line.trimmed();
                if (trimmed.startsWith(QLatin1String("Accessible.role:"))
                    && trimmed.mid(16).trimmed().contains(layerRole()))
                    keys.append(named(declaration, QStringLiteral("layer")));
            }
            if (declaration.isRoot || !declaration.component.isEmpty())
                continue;
            QString kind = builtInLayerKind(declaration.baseType());
            if (kind.isEmpty())
                kind = kinds.value(declaration.baseType());
            if (kind.isEmpty())
                continue;
            if (kind != QLatin1String("loader")) {
                keys.append(named(declaration, kind));
                continue;
            }
            // A loader: what it loads is listed by itself (a component with an id, a document by its
            // address); one whose content is given in place, or given by its user, is listed as the
            // loader.
            const QString source = declaration.ownProperty(QStringLiteral("sourceComponent"));
            bool inPlace = false;
            for (const Declaration &child : file.declarations) {
                if (&child != &declaration && child.parent >= 0 && &file.declarations.at(child.parent) == &declaration
                    && child.property == QLatin1String("sourceComponent"))
                    inPlace = true;
            }
            // (Its own text: a choice written as a block, `sourceComponent: { switch ... }`, is in it.)
            bool known = declaration.own.contains(document);
            for (const QString &id : std::as_const(componentIDs)) {
                if (QRegularExpression(QStringLiteral("\\b%1\\b").arg(id)).match(declaration.own).hasMatch())
                    known = true;
            }
            // A layout chosen by a function of the file (`componentFor(mode)`): the components it names.
            static const QRegularExpression call(QStringLiteral("(\\w+)\\s*\\("));
            for (auto calls = call.globalMatch(source); calls.hasNext();) {
                const QString function = calls.next().captured(1);
                for (const Declaration &other : file.declarations) {
                    const qsizetype at = other.own.indexOf(QStringLiteral("function ") + function + QLatin1Char('('));
                    if (at < 0)
                        continue;
                    const QString body = other.own.mid(at, other.own.indexOf(QLatin1Char('}'), at) - at);
                    for (const QString &id : std::as_const(componentIDs)) {
                        if (QRegularExpression(QStringLiteral("\\b%1\\b").arg(id)).match(body).hasMatch())
                            known = true;
                    }
                }
            }
            if (inPlace || !known)
                keys.append(named(declaration, QStringLiteral("loader")));
        }
        // Every document loaded by its address.
        for (const Declaration &declaration : file.declarations) {
            for (auto documents = document.globalMatch(declaration.own); documents.hasNext();)
                keys.append(documents.next().captured(1));
        }
    }

    // The model: every phase, and every view the root shows for one.
    for (const auto &[header, enumeration, prefix] :
        { std::tuple { "KavloFeatures/Shared/KavloAppPhase.h", "KavloAppPhase", "phase:" },
            std::tuple { "KavloFeatures/Shell/Screen/ShellGates.h", "RootContent", "gate:" } }) {
        QFile file(root.filePath(QString::fromLatin1(header)));
        if (!file.open(QIODevice::ReadOnly)) {
            problems.append(QStringLiteral("cannot read ") + file.fileName());
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        const QRegularExpression body(
            QStringLiteral("enum class %1\\s*\\{([^}]*)\\}").arg(QString::fromLatin1(enumeration)));
        const QRegularExpressionMatch match = body.match(text);
        if (!match.hasMatch()) {
            problems.append(QStringLiteral("no enum %1 in %2").arg(QString::fromLatin1(enumeration), file.fileName()));
            continue;
        }
        QString values = match.captured(1);
        values.remove(QRegularExpression(QStringLiteral("//[^\\n]*")));
        for (const QString &value : values.split(QLatin1Char(','))) {
            if (!value.trimmed().isEmpty())
                keys.append(QString::fromLatin1(prefix) + value.trimmed());
        }
    }
    keys.removeDuplicates();
    return keys;
}

// A control of the sources that takes something away, or is named as one that does.
struct TakingAway {
    //! "<file>#<name>" (see ActionEntry::key).
    QString key;
    //! Whether it says so: `KavloKeys.takesAway: true`, or drawn destructive (which implies it).
    bool saysSo = false;
    //! Whether what it draws or a reader hears starts with a word for taking something away.
    bool namedSo = false;
};

// The string a property's value starts with (`"Remove " + name` gives "Remove "), or "".
QString leadingLiteral(const QString &value)
{
    static const QRegularExpression literal(QStringLiteral("^\"([^\"]*)\""));
    const QRegularExpressionMatch match = literal.match(value);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Every control of the QML sources that takes something away or is named for it; `problems` lists
// one that cannot be named.
QList<TakingAway> controlsThatTakeAway(QStringList &problems)
{
    static const QRegularExpression saysItDestroys(
        QStringLiteral("(?:^|[\\n;])\\s*KavloKeys\\.takesAway\\s*:\\s*true\\b"));
    static const QRegularExpression takesAway(
        QStringLiteral("^(Remove|Delete|Archive|Restore|Undo|Leave|Clear|Discard|Sign out)\\b"));
    QList<TakingAway> found;
    for (const SourceFile &file : qmlSourceFiles({ "KavloApp/qml", "KavloFeatures" }, problems)) {
        for (const Declaration &declaration : file.declarations) {
            TakingAway control;
            control.saysSo = saysItDestroys.match(declaration.own).hasMatch()
                || declaration.ownProperty(QStringLiteral("variant")) == QLatin1String("\"destructive\"");
            QStringList spoken;
            for (const char *property : { "label", "accessibilityLabel", "Accessible.name" }) {
                const QString words = leadingLiteral(declaration.ownProperty(QString::fromLatin1(property))).trimmed();
                if (!words.isEmpty())
                    spoken.append(words);
            }
            control.namedSo = std::any_of(
                spoken.cbegin(), spoken.cend(), [](const QString &words) { return takesAway.match(words).hasMatch(); });
            if (!control.saysSo && !control.namedSo)
                continue;
            QString name = leadingLiteral(declaration.ownProperty(QStringLiteral("objectName")));
            if (name.isEmpty() && !spoken.isEmpty())
                name = spoken.constFirst();
            if (name.isEmpty())
                name = declaration.id();
            control.key = file.path + QLatin1Char('#') + name;
            if (name.isEmpty())
                problems.append(control.key + QStringLiteral(": a control that takes away, without a name"));
            found.append(control);
        }
    }
    return found;
}

// Every member of the sources that Escape has a rule in, by its inventory key: each layer of the layer
// inventory that can hold the keys or go with Escape (a dialog, menu, picker or tooltip: that inventory
// is held to the sources by its own test), each declaration marked as a layer or as a part shown in
// place, and each that handles Escape itself (a key handler, a shortcut for it, an overlay's handler).
// One of these last two without an id is named by its objectName, else by the nearest declaration
// around it with either.
QStringList escapeMembersInSources(QStringList &problems)
{
    QStringList keys;
    QString error;
    for (const InventoryEntry &entry : layerInventory(error)) {
        static const QStringList holdingKinds { QStringLiteral("dialog"), QStringLiteral("menu"),
            QStringLiteral("picker"), QStringLiteral("tooltip") };
        if (holdingKinds.contains(entry.kind))
            keys.append(entry.key);
    }
    if (!error.isEmpty())
        problems.append(error);
    static const QRegularExpression rule(QStringLiteral("(?:^|[\\n;])\\s*(?:KavloModal\\.(?:layer|inPlace)\\s*:|(?:"
                                                        "Keys\\.)?onEscapePressed\\s*:)|StandardKey\\.Cancel\\b|"
                                                        "Key_Escape\\b"));
    for (const SourceFile &file : qmlSourceFiles({ "KavloApp/qml", "KavloDesignSystem", "KavloFeatures" }, problems)) {
        for (const Declaration &declaration : file.declarations) {
            if (!declaration.own.contains(rule))
                continue;
            // Named by its id, else its objectName, else by the nearest declaration around it with either.
            const auto nameOf = [](const Declaration &each) {
                const QString id = each.id();
                return id.isEmpty() ? leadingLiteral(each.ownProperty(QStringLiteral("objectName"))) : id;
            };
            const Declaration *named = &declaration;
            while (nameOf(*named).isEmpty() && named->parent >= 0)
                named = &file.declarations.at(named->parent);
            if (nameOf(*named).isEmpty())
                problems.append(
                    QStringLiteral("%1: an Escape rule (%2) in nothing with an id").arg(file.path, declaration.type));
            keys.append(file.path + QLatin1Char('#') + nameOf(*named));
        }
    }
    keys.removeDuplicates();
    return keys;
}

// A control of the sources that handles a plain Return, Enter or Space itself, and whether it declares
// it (`KavloKeys.keepsReturn`, true or false).
struct ReturnHandler {
    QString key;
    bool declares = false;
};

// Every declaration of the QML sources that handles a plain Return, Enter or Space itself: a key handler
// for one (`Keys.onReturnPressed`, `onEnterPressed`, `onSpacePressed`, or `Keys.onPressed` testing one),
// a multi-line editor not made read-only (`TextEdit`, `TextArea`: Return makes a new line) or a picker (a
// `ComboBox`: Return opens its list). A sheet's default action is a `Shortcut` of Return, which a
// control that keeps Return holds back, and handles nothing itself. A document's root stands for its
// uses. `problems` lists one that cannot be named.
QList<ReturnHandler> returnHandlersInSources(QStringList &problems)
{
    static const QRegularExpression keyHandler(
        QStringLiteral("(?:^|[\\n;])\\s*Keys\\.on(?:Return|Enter|Space)Pressed\\s*:"));
    static const QRegularExpression pressHandler(QStringLiteral("(?:^|[\\n;])\\s*Keys\\.onPressed\\s*:"));
    static const QRegularExpression returnKey(QStringLiteral("\\bKey_(?:Return|Enter|Space)\\b|\\bisPlainReturn\\("));
    static const QRegularExpression declares(QStringLiteral("(?:^|[\\n;])\\s*KavloKeys\\.keepsReturn\\s*:"));
    static const QStringList takesReturn { QStringLiteral("TextEdit"), QStringLiteral("TextArea"),
        QStringLiteral("ComboBox") };
    QList<ReturnHandler> found;
    for (const SourceFile &file : qmlSourceFiles({ "KavloApp/qml", "KavloDesignSystem", "KavloFeatures" }, problems)) {
        for (const Declaration &declaration : file.declarations) {
            const bool editor = takesReturn.contains(declaration.baseType())
                && declaration.ownProperty(QStringLiteral("readOnly")) != QLatin1String("true");
            const bool handles = declaration.own.contains(keyHandler)
                || (declaration.own.contains(pressHandler) && declaration.own.contains(returnKey));
            if (!editor && !handles)
                continue;
            QString name = declaration.id();
            if (name.isEmpty())
                name = leadingLiteral(declaration.ownProperty(QStringLiteral("objectName")));
            if (name.isEmpty() && declaration.isRoot)
                name = QFileInfo(file.path).completeBaseName();
            if (name.isEmpty())
                problems.append(
                    QStringLiteral("%1: a %2 that handles Return, with no id").arg(file.path, declaration.type));
            found.append({ file.path + QLatin1Char('#') + name, declaration.own.contains(declares) });
        }
    }
    return found;
}

// Each key `found` in the sources that an inventory (`inventory`, as its faults name it) does not list,
// and each it lists that the sources no longer hold.
QStringList mismatches(const QStringList &found, const QStringList &listed, const QString &inventory)
{
    QStringList faults;
    for (const QString &key : found) {
        if (!listed.contains(key))
            faults.append(QStringLiteral("in the sources, not in %1: %2").arg(inventory, key));
    }
    for (const QString &key : listed) {
        if (!found.contains(key))
            faults.append(QStringLiteral("in %1, not in the sources: %2").arg(inventory, key));
    }
    return faults;
}

} // namespace

// The screen-reader walk reads every layer and screen state the window can show: the inventory lists
// each layer, loaded screen and phase the sources hold, found in them here (a popup, menu, dialog,
// picker, tooltip, alert, overlay or a screen a loader swaps in, in every QML document; every phase
// and gate of the model), and each entry names the walk states that show it. A layer added to the
// QML without an entry, an entry the sources no longer hold, and an entry no state of the walk shows
// all fail here.
class AccessibilityInventoryTest final : public QObject {
    Q_OBJECT

private slots:
    void theInventoryListsEveryLayerOfTheSources()
    {
        QStringList problems;
        const QStringList found = layersInSources(problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // The sources hold layers of every kind the walk reads (a scan that finds none finds nothing).
        QVERIFY(found.size() > 40);
        QString error;
        const QList<InventoryEntry> inventory = layerInventory(error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList listed;
        for (const InventoryEntry &entry : inventory)
            listed.append(entry.key);
        QStringList unlisted;
        for (const QString &key : found) {
            if (!listed.contains(key))
                unlisted.append(key);
        }
        QStringList gone;
        for (const QString &key : std::as_const(listed)) {
            if (!found.contains(key))
                gone.append(key);
        }
        // Each on a line of its own: a failure's message is cut short.
        for (const QString &key : std::as_const(unlisted))
            qInfo().noquote() << "in the sources, not in the inventory:" << key;
        for (const QString &key : std::as_const(gone))
            qInfo().noquote() << "in the inventory, not in the sources:" << key;
        QVERIFY2(unlisted.isEmpty(),
            qPrintable(QStringLiteral("in the sources, not in the inventory:\n") + unlisted.join(QLatin1Char('\n'))));
        QVERIFY2(gone.isEmpty(),
            qPrintable(QStringLiteral("in the inventory, not in the sources:\n") + gone.join(QLatin1Char('\n'))));
        QCOMPARE(listed.size(), QSet<QString>(listed.cbegin(), listed.cend()).size());
    }

    void everyEntryHasAWalkRow()
    {
        QString error;
        const QList<InventoryEntry> inventory = layerInventory(error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!inventory.isEmpty());
        QStringList states;
        for (const WalkState &state : walkStates())
            states.append(state.name);
        QStringList unwalked;
        for (const InventoryEntry &entry : inventory) {
            if (entry.walk.isEmpty())
                unwalked.append(entry.key + QStringLiteral(": no walk state"));
            for (const QString &state : entry.walk) {
                if (!states.contains(state))
                    unwalked.append(QStringLiteral("%1: no walk state \"%2\"").arg(entry.key, state));
            }
            // A layer or screen is found in the window by its probe, a phase or gate in the model.
            if (entry.probe.isEmpty() && entry.kind != QLatin1String("phase") && entry.kind != QLatin1String("gate"))
                unwalked.append(entry.key + QStringLiteral(": no probe"));
        }
        for (const QString &problem : std::as_const(unwalked))
            qInfo().noquote() << problem;
        QVERIFY2(unwalked.isEmpty(), qPrintable(unwalked.join(QLatin1Char('\n'))));
    }

    // Escape first does the job of the control with the keys (a popup closes, an inline edit is cancelled),
    // else closes the innermost layer or part shown in place that holds them. Every layer, part shown in
    // place, popup and Escape handler of the sources is in the Escape inventory, which says what Escape
    // does there and names the steps of the keyboard's Escape walk that press it there (the walk fails a
    // step it did not take), or, out of the walk's reach, the tests that do; the inventory lists nothing
    // the sources no longer hold, and names only steps the walk has.
    void theEscapeInventoryListsEveryPartThatHoldsTheKeys()
    {
        QStringList problems;
        const QStringList found = escapeMembersInSources(problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QString error;
        const QList<EscapeEntry> inventory = escapeInventory(error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        static const QStringList rules { QStringLiteral("closes"), QStringLiteral("closes its popup"),
            QStringLiteral("cancels the edit"), QStringLiteral("none") };
        QStringList listed;
        QStringList faults;
        for (const EscapeEntry &entry : inventory) {
            listed.append(entry.key);
            if (!rules.contains(entry.does))
                faults.append(QStringLiteral("%1: Escape \"%2\" is no rule").arg(entry.key, entry.does));
            // What never holds the keys has no Escape of its own to press.
            if (entry.does != QLatin1String("none") && entry.walk.isEmpty() && entry.checkedBy.isEmpty())
                faults.append(entry.key + QStringLiteral(": pressed by no step of the Escape walk, nor by a test"));
            for (const QString &step : entry.walk) {
                if (!escapeWalkSteps().contains(step))
                    faults.append(QStringLiteral("%1: no step \"%2\" in the Escape walk").arg(entry.key, step));
            }
            for (const QString &test : entry.checkedBy) {
                if (!test.contains(QRegularExpression(QStringLiteral("^[A-Z]\\w+Test\\.\\w+$"))))
                    faults.append(QStringLiteral("%1: \"%2\" names no test function").arg(entry.key, test));
            }
        }
        faults += mismatches(found, listed, QStringLiteral("the Escape inventory"));
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(listed.size(), QSet<QString>(listed.cbegin(), listed.cend()).size());
    }

    // A control named for taking something away (Remove, Delete, Archive, Restore, Undo, Leave, Clear,
    // Discard, Sign out) says that it does (`KavloKeys.takesAway: true`, or drawn destructive): the keys are never
    // handed to it when the control that had them goes, and the walks know it for one.
    void everyControlNamedForTakingAwaySaysItDestroys()
    {
        QStringList problems;
        const QList<TakingAway> found = controlsThatTakeAway(problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY(found.size() > 10);
        QStringList silent;
        for (const TakingAway &control : found) {
            if (control.namedSo && !control.saysSo)
                silent.append(control.key);
        }
        QVERIFY2(silent.isEmpty(),
            qPrintable(
                QStringLiteral("named for taking away, not saying it destroys:\n") + silent.join(QLatin1Char('\n'))));
    }

    // Return has one owner. Every control of the sources that handles a plain Return, Enter or Space itself
    // (a key handler for one, a multi-line editor, a picker) declares whether the key is its own
    // (`KavloKeys.keepsReturn`), so the window's rule lets it reach the control before a sheet's default
    // action takes it: one added without the declaration fails here.
    void everyControlThatHandlesReturnDeclaresIt()
    {
        QStringList problems;
        const QList<ReturnHandler> found = returnHandlersInSources(problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // The sources hold handlers of every kind (a scan that finds none finds nothing).
        QVERIFY(found.size() > 20);
        QStringList undeclared;
        for (const ReturnHandler &handler : found) {
            if (!handler.declares)
                undeclared.append(handler.key);
        }
        for (const QString &key : std::as_const(undeclared))
            qInfo().noquote() << "handles Return itself, without declaring KavloKeys.keepsReturn:" << key;
        QVERIFY2(undeclared.isEmpty(),
            qPrintable(QStringLiteral("handles Return itself, without declaring KavloKeys.keepsReturn:\n")
                + undeclared.join(QLatin1Char('\n'))));
    }

    // Every control of the sources that takes something away is in the action inventory, with the places
    // of the keyboard's action walk that work it from the keys (the walk fails a place that does not), or,
    // out of the walk's reach, the tests that check where the keys go after it; the inventory lists
    // nothing the sources no longer hold, and names only places the walk has.
    void theActionInventoryListsEveryControlThatTakesAway()
    {
        QStringList problems;
        const QList<TakingAway> found = controlsThatTakeAway(problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QString error;
        const QList<ActionEntry> inventory = actionInventory(error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList listed;
        QStringList faults;
        for (const ActionEntry &entry : inventory) {
            listed.append(entry.key);
            if (entry.walk.isEmpty() && entry.landsBy.isEmpty())
                faults.append(
                    entry.key + QStringLiteral(": tried by no place of the action walk, nor checked by a test"));
            for (const QString &place : entry.walk) {
                if (!actionWalkPlaces().contains(place))
                    faults.append(QStringLiteral("%1: no place \"%2\" in the action walk").arg(entry.key, place));
            }
        }
        QStringList inSources;
        for (const TakingAway &control : found)
            inSources.append(control.key);
        faults += mismatches(inSources, listed, QStringLiteral("the inventory"));
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(listed.size(), QSet<QString>(listed.cbegin(), listed.cend()).size());
    }
};

KAVLO_TEST(AccessibilityInventoryTest)

} // namespace AccessibilityInventorySuite
#include "AccessibilityInventoryTest.moc"
