#pragma once
//! The archived channels of the open workspace, as the administration sheet lists them.

#include "KavloCore/Domain/Conversation.h"
#include "KavloFeatures/Shared/ValueListModel.h"

namespace kavlo {

class ArchivedChannelListModel final : public ValueListModel<Conversation> {
public:
    enum Roles {
        IDRole = Qt::UserRole + 1,
        NameRole,
        TopicRole,
    };

    using ValueListModel::ValueListModel;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QUuid rowID(const Conversation &channel) const override { return channel.id(); }
    QVariant value(const Conversation &channel, int role) const override;
};

} // namespace kavlo
