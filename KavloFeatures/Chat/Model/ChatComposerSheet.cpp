/*
 * Derives a sheet's identity string from its kind, plus the channel when editing.
 */
#include "KavloFeatures/Chat/Model/ChatComposerSheet.h"

#include "KavloCore/Foundation/Uuid.h"

namespace kavlo {

QString ChatComposerSheet::id() const
{
    switch (m_kind) {
    case Kind::newChannel:
        return QStringLiteral("newChannel");
    case Kind::editChannel:
        return QStringLiteral("editChannel-") + lowercaseUUIDString(m_channelID);
    case Kind::newDirectMessage:
        return QStringLiteral("newDirectMessage");
    }
    // Every Kind returns above; a new one without a case would reach undefined behaviour here.
    Q_UNREACHABLE();
    return {};
}

} // namespace kavlo
