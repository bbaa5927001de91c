#include "KavloData/Configuration/ProcessInfo.h"

#include "KavloCore/Foundation/Logging.h"
#include "KavloCore/Foundation/OwnedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcessEnvironment>

namespace kavlo {

namespace {

// The information dictionary is a few settings; anything larger is not one.
constexpr qint64 maximumInfoDictionaryBytes = 1024 * 1024;

QJsonObject readDictionary(const QString &path)
{
    // Read as the regular file it claims to be: a FIFO or a device in its place would hold the start.
    const OwnedFiles::FileRead read = OwnedFiles::readRegularFile(path, maximumInfoDictionaryBytes);
    if (!read.bytes) {
        qCWarning(lcServices).noquote() << "[KavloConfiguration] the information dictionary is not read:"
                                        << read.problem;
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(*read.bytes);
    return document.isObject() ? document.object() : QJsonObject();
}

} // namespace

ProcessInfo::ProcessInfo(QHash<QString, QString> environment, QJsonObject infoDictionary)
    : m_environment(std::move(environment))
    , m_infoDictionary(std::move(infoDictionary))
{
}

ProcessInfo ProcessInfo::processInfo()
{
    QHash<QString, QString> environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    const QStringList keys = system.keys();
    for (const QString &key : keys)
        environment.insert(key, system.value(key));
    // Without an application object there is no program directory to look in; the compiled-in
    // dictionary still serves.
    const QString directory = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return ProcessInfo(std::move(environment), loadInfoDictionary(directory));
}

QJsonObject ProcessInfo::loadInfoDictionary(const QString &programDirectory, const QString &fallbackPath)
{
    if (!programDirectory.isEmpty()) {
        const QString path = QDir(programDirectory).filePath(QStringLiteral("Info.json"));
        if (QFileInfo::exists(path))
            return readDictionary(path);
    }
    if (!fallbackPath.isEmpty() && QFileInfo::exists(fallbackPath))
        return readDictionary(fallbackPath);
    return {};
}

std::optional<QString> ProcessInfo::environmentValue(const QString &key) const
{
    const auto found = m_environment.constFind(key);
    if (found == m_environment.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QJsonValue> ProcessInfo::infoDictionaryObject(const QString &key) const
{
    const auto found = m_infoDictionary.constFind(key);
    if (found == m_infoDictionary.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace kavlo
