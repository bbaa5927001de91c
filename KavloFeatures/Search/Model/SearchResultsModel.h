#pragma once
//! The search panel's list: the results of the last search, or the workspace's recent results.

#include "KavloCore/Domain/SearchResult.h"

#include <QAbstractListModel>
#include <QList>

namespace kavlo {

class SearchResultsModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        KindRole,
        TitleRole,
        SubtitleRole,
        DestinationKindRole,
        DestinationIDRole,
    };

    explicit SearchResultsModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<SearchResult> &results() const noexcept { return m_results; }
    //! Replaces the whole list in one reset; an equal list changes nothing and tells nobody.
    void replace(QList<SearchResult> results);

private:
    QList<SearchResult> m_results;
};

} // namespace kavlo
