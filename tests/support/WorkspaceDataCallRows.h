#pragma once
//! Rows of the workspace, profile and task tables as the backend sends them, for the tests of the
//! workspace, administration, task and upload calls (with the client of ChatDataCallFixture.h).

#include "KavloCore/Foundation/Uuid.h"
#include "tests/support/ChatDataCallFixture.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kavlo::test {

//! `testID(n)` as the backend writes it in rows (lower case).
inline std::string rowID(int n)
{
    return lowercaseUUIDString(testID(n)).toStdString();
}

//! A row of "workspace_memberships".
inline nlohmann::json membershipRowJSON(
    std::optional<int> id, int workspace, int user, std::optional<const char *> role = "member")
{
    nlohmann::json row { { "workspace_id", rowID(workspace) }, { "user_id", rowID(user) } };
    row["id"] = id ? nlohmann::json(rowID(*id)) : nlohmann::json(nullptr);
    row["role"] = role ? nlohmann::json(*role) : nlohmann::json(nullptr);
    return row;
}

//! A row of "workspaces" with every text given.
inline nlohmann::json workspaceRowJSON(int id, const char *name, std::optional<const char *> archivedAt = {})
{
    nlohmann::json row { { "id", rowID(id) }, { "name", name }, { "slug", "slug" }, { "tagline", "Tagline" },
        { "hero_title", "Hero" } };
    row["archived_at"] = archivedAt ? nlohmann::json(*archivedAt) : nlohmann::json(nullptr);
    return row;
}

//! A row of "profiles" with a display name and e-mail address; nothing else set.
inline nlohmann::json profileRowJSON(int id, const char *displayName, const char *email = "")
{
    return { { "id", rowID(id) }, { "display_name", displayName }, { "email", email } };
}

inline nlohmann::json projectRowJSON(int id, int workspace)
{
    return { { "id", rowID(id) }, { "workspace_id", rowID(workspace) }, { "name", "Launch" }, { "summary", nullptr },
        { "palette_key", "blue" }, { "created_by", nullptr }, { "created_at", "2024-03-05T14:07:09.120000Z" },
        { "updated_at", "2024-03-05T14:07:09.120000Z" } };
}

inline nlohmann::json taskRowJSON(int id, int workspace, int project)
{
    return { { "id", rowID(id) }, { "workspace_id", rowID(workspace) }, { "project_id", rowID(project) },
        { "title", "Ship" }, { "detail", "" }, { "status", "in_progress" }, { "priority", "high" },
        { "assignee_id", nullptr }, { "due_date", nullptr }, { "attachment_count", 0 },
        { "source_conversation_id", nullptr }, { "source_message_id", nullptr }, { "created_by", nullptr },
        { "created_at", "2024-03-05T14:07:09.120000Z" }, { "updated_at", "2024-03-05T14:07:09.120000Z" } };
}

inline nlohmann::json taskAttachmentRowJSON(int id, int workspace, int task)
{
    return { { "id", rowID(id) }, { "workspace_id", rowID(workspace) }, { "task_id", rowID(task) },
        { "uploaded_by", rowID(90) }, { "storage_bucket", "task-attachments" },
        { "storage_object_path", rowID(workspace) + "/" + rowID(task) + "/x-report.pdf" }, { "mime_type", nullptr },
        { "file_name", "report.pdf" }, { "caption", "" }, { "byte_size", 12 },
        { "created_at", "2024-03-05T14:07:09.120000Z" } };
}

//! A JSON array of the given rows, as bytes.
inline QByteArray rowsAnswer(std::initializer_list<nlohmann::json> rows)
{
    nlohmann::json array = nlohmann::json::array();
    for (const nlohmann::json &row : rows)
        array.push_back(row);
    return jsonBytes(array);
}

} // namespace kavlo::test
