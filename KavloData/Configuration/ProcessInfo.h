#pragma once
//! What the running process was started with: its environment and the application's information
//! dictionary, read once so the settings can be decided from one snapshot.

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace kavlo {

// The settings are looked up first in the environment and then in the information dictionary, so
// this type keeps the difference between a variable that is unset and one that is set to the
// empty text: an empty variable still hides the dictionary's entry.
//
// The information dictionary is the JSON object of the file "Info.json" in the program's
// directory; without that file, the copy compiled into the program (":/kavlo/Info.json") serves.
// A file that cannot be read or is not a JSON object counts as an empty dictionary: a broken
// file must not stop the program from starting, and its settings then simply count as absent.
//
// A plain value: tests build one from their own maps instead of touching the real environment.
class ProcessInfo final {
public:
    //! The path of the compiled-in information dictionary.
    static constexpr QStringView compiledInfoDictionaryPath = u":/kavlo/Info.json";

    //! No environment and an empty information dictionary.
    ProcessInfo() = default;
    ProcessInfo(QHash<QString, QString> environment, QJsonObject infoDictionary);

    //! The current process: its environment now, and the information dictionary beside the program.
    [[nodiscard]] static ProcessInfo processInfo();

    //! The information dictionary of a program in `programDirectory`: "Info.json" there when the file
    //! exists, else the file at `fallbackPath`, else empty. An unreadable file, or one that is not a
    //! JSON object, gives an empty dictionary.
    [[nodiscard]] static QJsonObject loadInfoDictionary(
        const QString &programDirectory, const QString &fallbackPath = compiledInfoDictionaryPath.toString());

    [[nodiscard]] const QHash<QString, QString> &environment() const noexcept { return m_environment; }
    [[nodiscard]] const QJsonObject &infoDictionary() const noexcept { return m_infoDictionary; }

    //! The variable's value exactly as set (possibly empty); none when it is not set.
    [[nodiscard]] std::optional<QString> environmentValue(const QString &key) const;
    //! The dictionary's entry of any JSON type; none when there is no such key.
    [[nodiscard]] std::optional<QJsonValue> infoDictionaryObject(const QString &key) const;

private:
    QHash<QString, QString> m_environment;
    QJsonObject m_infoDictionary;
};

} // namespace kavlo
