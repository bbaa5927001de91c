#include "KavloCore/Domain/SearchResult.h"

#include "KavloCore/Foundation/Uuid.h"

#include <QStringList>

namespace kavlo {

namespace {

// A stable identity for producers that have none (the preview backend): the same five inputs
// always give the same text, so lists keep their rows across reloads. Each input is encoded on its
// own as standard padded Base64 of its UTF-8 bytes; Base64 never contains ".", so joining with "."
// keeps the five segments apart even when a title or subtitle contains dots or is empty.
QString derivedIdentifier(const QUuid &workspaceID, SearchResultKind kind, const QString &title,
    const QString &subtitle, const SearchResultDestination &destination)
{
    const QString parts[]
        = { uppercaseUUIDString(workspaceID), toRawValue(kind), title, subtitle, destination.stableKey() };
    QStringList segments;
    for (const QString &part : parts)
        segments.append(QString::fromLatin1(part.toUtf8().toBase64()));
    return segments.join(QLatin1Char('.'));
}

} // namespace

SearchResult::SearchResult(std::optional<QString> id, QUuid workspaceID, SearchResultKind kind, QString title,
    QString subtitle, SearchResultDestination destination)
    : kind(kind)
    , title(std::move(title))
    , subtitle(std::move(subtitle))
    , destination(std::move(destination))
    , m_id(id ? std::move(*id) : QString())
    , m_workspaceID(workspaceID)
{
    if (!id)
        m_derivation = Derivation { kind, this->title, this->subtitle, this->destination };
}

const QString &SearchResult::id() const
{
    if (m_derivation) {
        m_id = derivedIdentifier(
            m_workspaceID, m_derivation->kind, m_derivation->title, m_derivation->subtitle, m_derivation->destination);
        m_derivation.reset();
    }
    return m_id;
}

Json toJson(const SearchResult &result)
{
    return JsonObjectWriter()
        .field("id", result.id())
        .field("workspaceID", result.workspaceID())
        .field("kind", result.kind)
        .field("title", result.title)
        .field("subtitle", result.subtitle)
        .field("destination", result.destination)
        .take();
}

template <> SearchResult fromJson<SearchResult>(const Json &json)
{
    const JsonObjectReader reader(json);
    auto id = reader.required<QString>("id");
    const auto workspaceID = reader.required<QUuid>("workspaceID");
    const auto kind = reader.required<SearchResultKind>("kind");
    auto title = reader.required<QString>("title");
    auto subtitle = reader.required<QString>("subtitle");
    auto destination = reader.required<SearchResultDestination>("destination");
    return SearchResult(
        std::move(id), workspaceID, kind, std::move(title), std::move(subtitle), std::move(destination));
}

} // namespace kavlo
