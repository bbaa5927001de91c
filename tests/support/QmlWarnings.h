#pragma once
//! What QML reports when a screen goes wrong.

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <utility>

namespace kavlo::test {

//! The warnings of a screen gone wrong: anything its QML files report, type and reference errors,
//! values QML could not assign, and binding loops. QML reports each and goes on (a loop is broken by
//! leaving a binding unevaluated, a failed expression leaves its property as it was), so a screen can
//! show a stale value while every check on it passes. Every test class fails when its output holds
//! one (tests/support/TestMain.cpp); a class that loads QML also fails the row that printed it, with
//! `QTest::failOnWarning(qmlWarnings())` in its `init`.
inline QRegularExpression qmlWarnings()
{
    return QRegularExpression(QStringLiteral("qrc:|[Bb]inding loop|QML|TypeError|ReferenceError|Unable to assign"));
}

//! Every warning, for the classes whose log must stay empty: the walks of the program's window. Qt
//! Quick warns without QML's words (a tab stop it refuses to drop from the item that has the keys,
//! an anchor it cannot follow), and Kavlo's own categories warn of what went wrong: each is a fault
//! of the program there. Such a class says so with `Q_CLASSINFO("kavloLog", "empty")` and fails,
//! besides each row that printed a warning (`QTest::failOnWarning(everyWarning())` in its `init`),
//! when its output holds any warning or critical message at all (tests/support/TestMain.cpp),
//! printed outside its rows too. A row that means to provoke one expects it with
//! `QTest::ignoreMessage`, by its exact text.
inline QRegularExpression everyWarning()
{
    return QRegularExpression(QStringLiteral("^"));
}

//! `qmlWarnings()` and `more`: a class that fails on further warnings of its own.
inline QRegularExpression qmlWarningsAnd(const QString &more)
{
    return QRegularExpression(qmlWarnings().pattern() + QLatin1Char('|') + more);
}

//! While it stands, drops one warning of Qt's own, by its exact text, whether or not it comes, and
//! passes every other message on as before. For a warning that says how Qt's timers happened to
//! stop, not what the program did: `QTest::ignoreMessage` would fail the row each time it does not
//! come, and the log's rule would fail it each time it does.
class ToleratedQtWarning {
public:
    explicit ToleratedQtWarning(QString text)
    {
        s_text = std::move(text);
        s_previous = qInstallMessageHandler(&pass);
    }
    ~ToleratedQtWarning()
    {
        qInstallMessageHandler(s_previous);
        s_text.clear();
    }
    ToleratedQtWarning(const ToleratedQtWarning &) = delete;
    ToleratedQtWarning &operator=(const ToleratedQtWarning &) = delete;

private:
    static void pass(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && message == s_text)
            return;
        if (s_previous)
            s_previous(type, context, message);
    }
    inline static QtMessageHandler s_previous = nullptr;
    inline static QString s_text;
};

} // namespace kavlo::test
