#include "KavloFeatures/Chat/Model/SentCopyEvidence.h"

#include "KavloCore/Foundation/CanonicalText.h"

#include <QSet>

#include <algorithm>

namespace kavlo::detail {

namespace {

//! The MIME type without parameters or case, when there is one.
std::optional<QString> sentAttachmentType(const std::optional<QString> &mimeType)
{
    if (!mimeType)
        return std::nullopt;
    QString type = mimeType->section(u';', 0, 0).trimmed().toLower();
    if (type.isEmpty())
        return std::nullopt;
    return type;
}

//! Whether two attachments are the same file by name, size and type. With `lenientType` a missing
//! type matches any: a backend may store none.
bool isSameAttachment(const MessageAttachment &a, const MessageAttachment &b, bool lenientType)
{
    if (a.byteSize != b.byteSize || !canonicallyEqual(a.name, b.name))
        return false;
    const std::optional<QString> aType = sentAttachmentType(a.mimeType);
    const std::optional<QString> bType = sentAttachmentType(b.mimeType);
    if (lenientType && (!aType || !bType))
        return true;
    return aType == bType;
}

//! Whether each attachment of `sent` pairs with its own attachment of `stored`, in any order, two
//! attachments pairing when `pairs` says so.
template <typename Pairs>
bool pairEach(const QList<MessageAttachment> &sent, const QList<MessageAttachment> &stored, Pairs pairs)
{
    if (sent.size() != stored.size())
        return false;
    QList<bool> matched(stored.size(), false);
    for (const MessageAttachment &attachment : sent) {
        qsizetype found = -1;
        for (qsizetype index = 0; index < stored.size() && found < 0; ++index) {
            if (!matched.at(index) && pairs(attachment, stored.at(index)))
                found = index;
        }
        if (found < 0)
            return false;
        matched[found] = true;
    }
    return true;
}

//! wrote names it alone. An upload that named no path is told by name, size and type.
bool isUploadedFile(const MessageAttachment &uploaded, const MessageAttachment &stored)
{
    if (!uploaded.hasPersistedStorage())
        return isSameAttachment(uploaded, stored, true);
    return stored.storageBucket == uploaded.storageBucket && stored.storageObjectPath == uploaded.storageObjectPath;
}

} // namespace

//! Whether each attachment of `sent` pairs with its own attachment of `stored`, in any order.
bool areSameAttachments(const QList<MessageAttachment> &sent, const QList<MessageAttachment> &stored, bool lenientType)
{
    return pairEach(sent, stored, [lenientType](const MessageAttachment &a, const MessageAttachment &b) {
        return isSameAttachment(a, b, lenientType);
    });
}

//! Whether `stored` carries exactly the files of `uploaded`, in any order.
bool areUploadedFiles(const QList<MessageAttachment> &uploaded, const QList<MessageAttachment> &stored)
{
    return pairEach(uploaded, stored, isUploadedFile);
}

//! Whether `stored` carries at least one file under a storage path one of `uploaded` wrote: only the
//! message those uploads were stored with can, however much of it was edited or removed since.
bool carriesAnUpload(const QList<MessageAttachment> &uploaded, const QList<MessageAttachment> &stored)
{
    return std::any_of(uploaded.cbegin(), uploaded.cend(), [&](const MessageAttachment &upload) {
        return upload.hasPersistedStorage()
            && std::any_of(stored.cbegin(), stored.cend(), [&](const MessageAttachment &file) {
                   return file.storageBucket == upload.storageBucket
                       && file.storageObjectPath == upload.storageObjectPath;
               });
    });
}

bool areSameMentions(const QList<QUuid> &a, const QList<QUuid> &b)
{
    return QSet<QUuid>(a.cbegin(), a.cend()) == QSet<QUuid>(b.cbegin(), b.cend());
}

//! Whether two sends carry the same message: whichever of them a stored copy belongs to, the
//! timeline shows the same.
bool isSameSend(const PendingMessageSend &a, const PendingMessageSend &b)
{
    return a.conversationID == b.conversationID && a.authorID == b.authorID
        && a.draft.replyToMessageID == b.draft.replyToMessageID && canonicallyEqual(a.draft.body, b.draft.body)
        && areSameMentions(a.draft.mentionedUserIDs, b.draft.mentionedUserIDs)
        && areSameAttachments(a.draft.attachments, b.draft.attachments, false);
}

} // namespace kavlo::detail
