/*
 * Converts the record of a task's file to JSON and back; only the metadata and the storage
 * location pass through here, not the file's bytes.
 */
#include "KavloCore/Domain/TaskAttachment.h"

namespace kavlo {

Json toJson(const TaskAttachment &attachment)
{
    JsonObjectWriter writer;
    writer.field("id", attachment.id())
        .field("workspaceID", attachment.workspaceID())
        .field("taskID", attachment.taskID())
        .field("kind", attachment.kind)
        .field("name", attachment.name)
        .field("caption", attachment.caption)
        .field("byteSize", attachment.byteSize)
        .field("storageBucket", attachment.storageBucket)
        .field("storageObjectPath", attachment.storageObjectPath)
        .field("mimeType", attachment.mimeType)
        .field("uploadedByID", attachment.uploadedByID)
        .field("createdAt", attachment.createdAt);
    return writer.take();
}

// The last five constructor parameters default to nullopt, so leaving out a trailing argument here
// would still compile and silently drop that value. Bucket, path and MIME type also share one
// type, so their order must be kept by hand. Decoding does not require a bucket or path;
// hasPersistedStorage() is the test for those.
template <> TaskAttachment fromJson<TaskAttachment>(const Json &json)
{
    const JsonObjectReader reader(json);
    // Braced initialisation evaluates the fields in order, so the first failing key is reported.
    return TaskAttachment {
        reader.required<QUuid>("id"),
        reader.required<QUuid>("workspaceID"),
        reader.required<QUuid>("taskID"),
        reader.required<AttachmentKind>("kind"),
        reader.required<QString>("name"),
        reader.required<QString>("caption"),
        reader.required<qint64>("byteSize"),
        reader.optional<QString>("storageBucket"),
        reader.optional<QString>("storageObjectPath"),
        reader.optional<QString>("mimeType"),
        reader.optional<QUuid>("uploadedByID"),
        reader.optional<Timestamp>("createdAt"),
    };
}

} // namespace kavlo
