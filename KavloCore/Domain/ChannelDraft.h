#pragma once
//! The input of the new-channel and edit-channel forms.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace kavlo {

//! Taken as the user entered it: the channel calls do their own trimming and de-duplication.
struct ChannelDraft {
    ChannelDraft(QString name, QString topic, bool isPrivate, QList<QUuid> memberIDs)
        : name(std::move(name))
        , topic(std::move(topic))
        , isPrivate(isPrivate)
        , memberIDs(std::move(memberIDs))
    {
    }

    QString name;
    QString topic;
    bool isPrivate;
    QList<QUuid> memberIDs;

    friend bool operator==(const ChannelDraft &a, const ChannelDraft &b)
    {
        return fieldsEqual(a.name, b.name, a.topic, b.topic, a.isPrivate, b.isPrivate, a.memberIDs, b.memberIDs);
    }
};

inline size_t qHash(const ChannelDraft &v, size_t seed = 0)
{
    return fieldsHash(seed, v.name, v.topic, v.isPrivate, v.memberIDs);
}

[[nodiscard]] Json toJson(const ChannelDraft &draft);
template <> ChannelDraft fromJson<ChannelDraft>(const Json &json);

} // namespace kavlo
