#pragma once
//! What a stored message's files and mentions tell of whether it carries what a send wrote.

#include "KavloCore/Domain/MessageAttachment.h"
#include "KavloFeatures/Chat/Model/PendingMessageSend.h"

#include <QList>
#include <QUuid>

namespace kavlo::detail {

//! Whether each attachment of `sent` pairs with its own attachment of `stored`, in any order, by
//! name, size and type. With `lenientType` a missing type matches any: a backend may store none.
[[nodiscard]] bool areSameAttachments(
    const QList<MessageAttachment> &sent, const QList<MessageAttachment> &stored, bool lenientType);
//! Whether `stored` carries exactly the files of `uploaded`, in any order: a stored attachment is an
//! upload's by the storage object path the upload wrote; one that named no path is told by name, size
//! and type.
[[nodiscard]] bool areUploadedFiles(const QList<MessageAttachment> &uploaded, const QList<MessageAttachment> &stored);
//! Whether `stored` carries at least one file under a storage path one of `uploaded` wrote: only the
//! message those uploads were stored with can, however much of it was edited or removed since.
[[nodiscard]] bool carriesAnUpload(const QList<MessageAttachment> &uploaded, const QList<MessageAttachment> &stored);
[[nodiscard]] bool areSameMentions(const QList<QUuid> &a, const QList<QUuid> &b);
//! Whether two sends carry the same message: whichever of them a stored copy belongs to, the
//! timeline shows the same.
[[nodiscard]] bool isSameSend(const PendingMessageSend &a, const PendingMessageSend &b);

} // namespace kavlo::detail
