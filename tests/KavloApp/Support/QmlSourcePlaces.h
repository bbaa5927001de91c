#pragma once
//! Places in the program's QML sources, found by reading them: the lists a walk that reads the window
//! holds itself to, so that a place added to the sources without the walk reaching it fails there. A
//! place is "<file name>:<line>" of an object's declaration, as `sourcePlace` (DrawnContrast.h) gives it
//! for the item made there (the root of a component made elsewhere takes the place of its use).

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace kavlo::test {

//! One object declaration of a QML document: its type, the property it is declared for (`delegate`),
//! its line, its own lines (those directly in its braces), and the declaration it stands in.
struct QmlDeclaration {
    QString type;
    QString property;
    int line = 0;
    QString own;
    int parent = -1;

    [[nodiscard]] QString baseType() const { return type.section(QLatin1Char('.'), -1); }
};

struct QmlDocument {
    QString path; //!< relative to the repository
    QList<QmlDeclaration> declarations;

    [[nodiscard]] QString fileName() const { return QFileInfo(path).fileName(); }
    [[nodiscard]] QString place(const QmlDeclaration &declaration) const
    {
        return fileName() + QLatin1Char(':') + QString::number(declaration.line);
    }
};

//! The declarations of a document, read line by line: a line that opens an object (`Type {`,
//! `property: Type {`) opens a declaration; other braces (a function's, a handler's block) belong to
//! the declaration they stand in. Comments are left out.
inline QList<QmlDeclaration> qmlDeclarations(const QString &source)
{
    static const QRegularExpression head(
        QStringLiteral("^\\s*(?:([a-z][\\w.]*)\\s*:\\s*)?([A-Z]\\w*(?:\\.[A-Z]\\w*)*)\\s*\\{"));
    QList<QmlDeclaration> declarations;
    // For each open brace, the declaration it opened, or -1.
    QList<int> braces;
    const QStringList lines = source.split(QLatin1Char('\n'));
    for (qsizetype at = 0; at < lines.size(); ++at) {
        QString text = lines.at(at);
        if (const qsizetype comment = text.indexOf(QStringLiteral("//")); comment >= 0)
            text.truncate(comment);
        const auto current = [&] {
            for (auto it = braces.crbegin(); it != braces.crend(); ++it) {
                if (*it >= 0)
                    return *it;
            }
            return -1;
        };
        const QRegularExpressionMatch match = head.match(text);
        qsizetype from = 0;
        if (match.hasMatch()) {
            QmlDeclaration declaration;
            declaration.property = match.captured(1);
            declaration.type = match.captured(2);
            declaration.line = int(at + 1);
            declaration.parent = current();
            declarations.append(declaration);
            braces.append(int(declarations.size()) - 1);
            from = match.capturedEnd(0);
        }
        const int owner = current();
        if (owner >= 0 && braces.size() >= 1)
            declarations[owner].own += text.mid(from) + QLatin1Char('\n');
        for (qsizetype i = from; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('{'))
                braces.append(-1);
            else if (text.at(i) == QLatin1Char('}') && !braces.isEmpty())
                braces.removeLast();
        }
    }
    return declarations;
}

//! Every QML document of the program's sources, with its declarations; `problems` names one that
//! cannot be read.
inline QList<QmlDocument> programQmlDocuments(QStringList &problems)
{
    const QDir root(QStringLiteral(KAVLO_SOURCE_DIR));
    QList<QmlDocument> documents;
    for (const char *folder : { "KavloApp/qml", "KavloDesignSystem", "KavloFeatures" }) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), { QStringLiteral("*.qml") }, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly)) {
                problems.append(QStringLiteral("cannot read ") + file.fileName());
                continue;
            }
            documents.append(
                { root.relativeFilePath(file.fileName()), qmlDeclarations(QString::fromUtf8(file.readAll())) });
        }
    }
    return documents;
}

//! The places where the program's documents use the document `component` (its name): a use that is
//! the root of a document of its own stands for that document's uses in turn.
inline void componentUsePlaces(const QList<QmlDocument> &documents, const QString &component, QStringList &places)
{
    for (const QmlDocument &user : documents) {
        for (qsizetype i = 0; i < user.declarations.size(); ++i) {
            if (user.declarations.at(i).baseType() != component)
                continue;
            if (i == 0)
                componentUsePlaces(documents, QFileInfo(user.path).completeBaseName(), places);
            else
                places.append(user.place(user.declarations.at(i)));
        }
    }
}

//! Every editable text the sources declare: a `TextInput`, `TextEdit`, `TextArea` or `TextField` not
//! made read-only. One of the design system's (the text field's input) stands for the places where the
//! program's documents use its component: it is drawn on the surfaces they put it on.
inline QStringList editableTextPlaces(QStringList &problems)
{
    static const QStringList editable { QStringLiteral("TextInput"), QStringLiteral("TextEdit"),
        QStringLiteral("TextArea"), QStringLiteral("TextField") };
    static const QRegularExpression readOnly(QStringLiteral("(?:^|\\n)\\s*readOnly\\s*:\\s*true\\b"));
    const QList<QmlDocument> documents = programQmlDocuments(problems);
    QStringList places;
    for (const QmlDocument &document : documents) {
        for (const QmlDeclaration &declaration : document.declarations) {
            if (!editable.contains(declaration.baseType()) || declaration.own.contains(readOnly))
                continue;
            if (document.path.startsWith(QLatin1String("KavloDesignSystem/")))
                componentUsePlaces(documents, QFileInfo(document.path).completeBaseName(), places);
            else
                places.append(document.place(declaration));
        }
    }
    places.removeDuplicates();
    return places;
}

//! The places where the program's documents use the component `component` (a document's name) and,
//! given, bind `turnsOn` (a property of its own that its state follows: a use that leaves it at rest
//! never shows the state): a use that is the root of a document of its own stands for that document's
//! uses in turn. The design system's own uses are named in `problems`: a
//! state control of the design system is placed by the screens.
inline void usePlaces(const QList<QmlDocument> &documents, const QString &component, const QString &turnsOn,
    QStringList &places, QStringList &problems)
{
    // Bound in place, or made a required property the user's model fills.
    const QRegularExpression setsIt(QStringLiteral("(?:^|\\n)\\s*(?:%1\\s*:|required\\s+%1\\b)").arg(turnsOn));
    for (const QmlDocument &user : documents) {
        for (qsizetype i = 0; i < user.declarations.size(); ++i) {
            const QmlDeclaration &use = user.declarations.at(i);
            if (use.baseType() != component || (!turnsOn.isEmpty() && !use.own.contains(setsIt)))
                continue;
            if (user.path.startsWith(QLatin1String("KavloDesignSystem/")))
                problems.append(QStringLiteral("%1 uses %2, a state control, inside the design system")
                                    .arg(user.place(use), component));
            else if (i == 0)
                usePlaces(documents, QFileInfo(user.path).completeBaseName(), QString(), places, problems);
            else
                places.append(user.place(use));
        }
    }
}

//! Every place the sources draw a control's state on a surface: a member of a choice (one chosen among
//! others, `KavloAccessible.selected`; one checked or not, `checked` or `Accessible.checked`) or a
//! switch, check box or radio button. A component is drawn on the surfaces its users put it on: a state
//! drawn by a component of the design system, or by the root of a document, stands for the places where
//! the program's documents use it (those that bind the property of its own its state follows, where
//! it follows one: a button made checkable, a row given its selection). The rows of a picker's list are drawn on the
//! list's own surface and stand for themselves.
inline QStringList stateControlPlaces(QStringList &problems)
{
    static const QRegularExpression state(
        QStringLiteral("(?:^|\\n)\\s*(?:KavloAccessible\\.selected|Accessible\\.checked|checked)\\s*:\\s*([^\\n]*)"));
    static const QStringList stateTypes { QStringLiteral("Switch"), QStringLiteral("CheckBox"),
        QStringLiteral("RadioButton") };
    static const QRegularExpression turnedOnBy(QStringLiteral("^(\\w+)\\s*(?:&&|$)"));
    const QList<QmlDocument> documents = programQmlDocuments(problems);
    QStringList places;
    for (const QmlDocument &document : documents) {
        const bool designSystem = document.path.startsWith(QLatin1String("KavloDesignSystem/"));
        for (qsizetype i = 0; i < document.declarations.size(); ++i) {
            const QmlDeclaration &declaration = document.declarations.at(i);
            const QRegularExpressionMatch drawn = state.match(declaration.own);
            if (!drawn.hasMatch() && !stateTypes.contains(declaration.baseType()))
                continue;
            const bool pickerRow = declaration.property == QLatin1String("delegate")
                && document.declarations.constFirst().baseType() == QLatin1String("ComboBox");
            if (pickerRow || (!designSystem && i > 0)) {
                places.append(document.place(declaration));
                continue;
            }
            // A root's state follows a property its users bind (`isSelected`, `isCheckable && ...`).
            const QRegularExpressionMatch condition = turnedOnBy.match(drawn.captured(1).trimmed());
            usePlaces(documents, QFileInfo(document.path).completeBaseName(),
                i == 0 && condition.hasMatch() ? condition.captured(1) : QString(), places, problems);
        }
    }
    places.removeDuplicates();
    return places;
}

} // namespace kavlo::test
