#pragma once
//! The outcome of staging a batch of picked files.

#include "KavloFeatures/Chat/Model/PendingComposerAttachmentDraft.h"

#include <QList>
#include <QString>

namespace kavlo {

struct ComposerAttachmentImportResult {
    //! The files staged, in the order they were picked.
    QList<PendingComposerAttachmentDraft> importedAttachments;
    //! For each file that could not be staged, in pick order, its last path component, or
    //! "attachment" when that is empty.
    QList<QString> failedFileNames;
};

} // namespace kavlo
