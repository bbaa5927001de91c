/*
 * Presents search results as a flat, read-only list whose roles are computed on request from the
 * stored values; the content changes only through a whole replacement.
 */
#include "KavloFeatures/Search/Model/SearchResultsModel.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Notifications/Model/NotificationPayload.h"

namespace kavlo {

SearchResultsModel::SearchResultsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int SearchResultsModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent, which is itself a row, reports zero.
    return parent.isValid() ? 0 : int(m_results.size());
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range and nested indexes before the row is used to access the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SearchResult &result = m_results.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return result.title;
    case IdRole:
        return result.id();
    case KindRole:
        return toRawValue(result.kind);
    case SubtitleRole:
        return result.subtitle;
    case DestinationKindRole:
        return NotificationPayload::destinationName(result.destination);
    // A conversation's id comes first, then a task's; a destination with neither gives an empty
    // string.
    case DestinationIDRole: {
        const auto id
            = result.destination.conversationID() ? result.destination.conversationID() : result.destination.taskID();
        return id ? lowercaseUUIDString(*id) : QString();
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchResultsModel::roleNames() const
{
    return {
        { IdRole, "resultID" },
        { KindRole, "kind" },
        { TitleRole, "title" },
        { SubtitleRole, "subtitle" },
        { DestinationKindRole, "destinationKind" },
        { DestinationIDRole, "destinationID" },
    };
}

void SearchResultsModel::replace(QList<SearchResult> results)
{
    // A reset makes attached views drop their selection and rebuild, so an equal answer is kept
    // from causing one.
    if (results == m_results)
        return;
    beginResetModel();
    m_results = std::move(results);
    endResetModel();
}

} // namespace kavlo
