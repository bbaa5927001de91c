/*
 * Answers REST reads and two procedure calls from row lists that the test fills and may change at
 * any time. The constructor registers one handler per path, and each handler looks at the public
 * members when a request comes in, so a change shows in the next answer. Table reads go through
 * `select`, which filters, sorts and cuts the rows, with row columns and filter operands brought
 * to one comparable text form first. The handlers keep a pointer to this object, so it has to stay
 * alive for as long as the backend may receive requests.
 */
#include "tests/support/ChatTablesDouble.h"

#include <QStringList>

#include <algorithm>
#include <optional>
#include <string>

namespace kavlo::test {

namespace {

QByteArray answer(const std::vector<nlohmann::json> &rows)
{
    // Starting from an explicit array makes an empty result "[]"; a default json value would be
    // written as "null".
    nlohmann::json array = nlohmann::json::array();
    for (const nlohmann::json &row : rows)
        array.push_back(row);
    return QByteArray::fromStdString(array.dump());
}

// A column value as the filter compares it: lower-case text, times first brought to one form.
struct Value {
    QString text;
    // Tells a null apart from an empty string, since both have empty text.
    bool isNull = false;
};

//! "yyyy-MM-ddTHH:mm:ss.ffffff" of a UTC time written with any number of fraction digits and "Z"
//! or "+00:00", so times compare as text. (The doubles' rows and the client's filters are UTC.)
QString normalizedTime(const QString &text)
{
    // "2024-03-05T14:07:09.12Z" becomes "2024-03-05T14:07:09.120000". Without a fraction six zeros
    // are added, digits past the sixth are cut, and the zone suffix is dropped.
    QString fraction;
    if (text.size() > 19 && text.at(19) == u'.') {
        for (qsizetype i = 20; i < text.size() && text.at(i).isDigit(); ++i)
            fraction.append(text.at(i));
    }
    return text.left(19) + u'.' + fraction.leftJustified(6, u'0', true);
}

Value valueOf(const nlohmann::json &row, const std::string &column)
{
    // A column the row lacks counts as null, so a test row may leave out columns it doesn't care
    // about.
    const auto found = row.find(column);
    if (found == row.end() || found->is_null())
        return { {}, true };
    if (found->is_string()) {
        const QString text = QString::fromStdString(found->get<std::string>());
        // The column's name decides the form: a name ending in "_at" is read as a time.
        // Lower-casing the rest lets an id stored in upper case meet a filter in lower case.
        return { column.ends_with("_at") ? normalizedTime(text) : text.toLower(), false };
    }
    // Numbers and booleans take their JSON text, so a stored false meets `eq.false`.
    return { QString::fromStdString(found->dump()).toLower(), false };
}

// The operand must go through the same conversion as the row's value in `valueOf`, or equal times
// with different fraction lengths would not match.
Value literal(const std::string &column, const QString &text)
{
    return { column.ends_with("_at") ? normalizedTime(text) : text.toLower(), false };
}

// Looks at the text alone, so in a sort a null, with its empty text, comes before other values
// when ascending and after them when descending.
int compare(const Value &a, const Value &b)
{
    return a.text < b.text ? -1 : (a.text > b.text ? 1 : 0);
}

bool matches(const nlohmann::json &row, const std::string &column, const QString &filter)
{
    const Value value = valueOf(row, column);
    // This test has to come before the next one: a null column passes `is.null` and fails every
    // other filter, much as an SQL comparison with null does.
    if (filter == u"is.null")
        return value.isNull;
    if (value.isNull)
        return false;
    if (filter.startsWith(u"in.(") && filter.endsWith(u')')) {
        // Drops the four characters "in.(" and the closing parenthesis: "in.(a,b)" has eight
        // characters, so three are kept, "a,b".
        const QStringList options = filter.mid(4, filter.size() - 5).split(u',');
        return std::any_of(options.cbegin(), options.cend(),
            [&](const QString &option) { return compare(value, literal(column, option)) == 0; });
    }
    // Only the first dot separates operator from operand, so the dot before a time's fraction
    // stays in the operand.
    const qsizetype dot = filter.indexOf(u'.');
    if (dot < 0)
        return true;
    const QString op = filter.left(dot);
    const int order = compare(value, literal(column, filter.mid(dot + 1)));
    if (op == u"eq")
        return order == 0;
    if (op == u"gte")
        return order >= 0;
    if (op == u"gt")
        return order > 0;
    if (op == u"lt")
        return order < 0;
    if (op == u"lte")
        return order <= 0;
    return true;
}

} // namespace

// A row must pass every filter. The limit is applied last because it keeps the first rows of the
// sorted list.
std::vector<nlohmann::json> ChatTablesDouble::select(
    const std::vector<nlohmann::json> &table, const RecordedRequest &request)
{
    std::vector<nlohmann::json> rows;
    for (const nlohmann::json &row : table) {
        bool keep = true;
        for (const auto &[name, value] : request.queryItems) {
            // These items shape the answer and name no column. Without the skip, `limit` would be
            // looked up as a missing column, count as null, and drop every row.
            if (name == u"select" || name == u"order" || name == u"limit" || name == u"on_conflict")
                continue;
            if (!matches(row, name.toStdString(), value)) {
                keep = false;
                break;
            }
        }
        if (keep)
            rows.push_back(row);
    }
    const QStringList orders = request.queryItemValues(u"order");
    if (!orders.isEmpty()) {
        std::vector<std::pair<std::string, bool>> keys; // column, descending
        for (const QString &order : orders) {
            for (const QString &part : order.split(u',')) {
                const QStringList pieces = part.split(u'.');
                // "created_at.desc,id" gives (created_at, true) and (id, false): a part without a
                // direction sorts ascending.
                keys.emplace_back(pieces.value(0).toStdString(), pieces.value(1) == u"desc");
            }
        }
        // Rows equal on every key keep their order in the table, so the answer is the same each
        // time.
        std::stable_sort(rows.begin(), rows.end(), [&](const nlohmann::json &a, const nlohmann::json &b) {
            for (const auto &[column, descending] : keys) {
                const int order = compare(valueOf(a, column), valueOf(b, column));
                if (order != 0)
                    return descending ? order > 0 : order < 0;
            }
            return false;
        });
    }
    bool limited = false;
    // When the text is not a number, `limited` stays false and all rows are returned.
    const qsizetype limit = request.queryItemValue(u"limit").toLongLong(&limited);
    if (limited && qsizetype(rows.size()) > limit)
        rows.resize(std::size_t(limit));
    return rows;
}

ChatTablesDouble::ChatTablesDouble(LoopbackBackend &backend, QUuid currentUserID)
{
    const std::string me = currentUserID.toString(QUuid::WithoutBraces).toStdString();
    // Every answer first checks the caller's token, as the backend does before reading anything.
    const auto route = [this, &backend](QByteArrayView method, const char *path, LoopbackRoute::Handler handler) {
        backend.on(method, QString::fromLatin1(path)).replyWith([this, handler](const RecordedRequest &request) {
            const QByteArray authorization = request.header("Authorization");
            // The token starts after the seven characters of "Bearer ". A refused call returns
            // before the handler, so it uses up no counted failure and does not run `afterAnswer`.
            if (authorization.startsWith("Bearer ") && expiredTokens.count(authorization.mid(7).toStdString()))
                return ScriptedResponse::json(401, R"({"code":"PGRST301","message":"JWT expired"})");
            // The response is complete before `afterAnswer` runs, so rows changed there can't
            // appear in it.
            ScriptedResponse response = handler(request);
            if (afterAnswer)
                afterAnswer(request);
            return response;
        });
    };
    const QByteArray user = QByteArray::fromStdString(nlohmann::json { { "id", me } }.dump());
    route("GET", "/auth/v1/user", [user](const RecordedRequest &) { return ScriptedResponse::json(200, user); });
    // Takes a pointer to the member rather than its rows, so each request reads the table as it
    // stands then.
    const auto serve = [this, &route](const char *path, std::vector<nlohmann::json> ChatTablesDouble::*table) {
        route("GET", path, [this, table](const RecordedRequest &request) {
            return ScriptedResponse::json(200, answer(select(this->*table, request)));
        });
    };
    route("GET", "/rest/v1/conversations", [this](const RecordedRequest &request) {
        if (failConversationReads)
            return ScriptedResponse::json(503, R"({"message":"conversations are unavailable"})");
        return ScriptedResponse::json(200, answer(select(conversations, request)));
    });
    serve("/rest/v1/workspace_memberships", &ChatTablesDouble::workspaceMemberships);
    serve("/rest/v1/conversation_memberships", &ChatTablesDouble::conversationMemberships);
    serve("/rest/v1/conversation_reads", &ChatTablesDouble::conversationReads);
    // A decoration table that fails now: while its flag is set, or for its next counted reads.
    const auto failing = [](bool always, int &remaining) {
        if (always)
            return true;
        if (remaining <= 0)
            return false;
        --remaining;
        return true;
    };
    route("GET", "/rest/v1/message_mentions", [this, failing](const RecordedRequest &request) {
        if (failing(failMentionReads, mentionReadFailures))
            return ScriptedResponse::json(503, R"({"message":"mentions are unavailable"})");
        return ScriptedResponse::json(200, answer(select(messageMentions, request)));
    });
    route("GET", "/rest/v1/message_attachments", [this, failing](const RecordedRequest &request) {
        if (failing(failAttachmentReads, attachmentReadFailures))
            return ScriptedResponse::json(503, R"({"message":"attachments are unavailable"})");
        return ScriptedResponse::json(200, answer(select(messageAttachments, request)));
    });
    route("GET", "/rest/v1/notifications", [this](const RecordedRequest &request) {
        if (failNotificationReads)
            return ScriptedResponse::json(503, R"({"message":"notifications are unavailable"})");
        return ScriptedResponse::json(200, answer(select(notifications, request)));
    });
    route("GET", "/rest/v1/messages", [this](const RecordedRequest &request) {
        if (failMessageReads)
            return ScriptedResponse::json(503, R"({"message":"messages are unavailable"})");
        return ScriptedResponse::json(200, answer(select(messages, request)));
    });
    route("POST", "/rest/v1/rpc/unread_message_counts", [this](const RecordedRequest &request) {
        // Parsing is told not to throw; a malformed body gives a value that is not an object, and
        // the answer is then an empty array.
        const nlohmann::json body = nlohmann::json::parse(request.body.begin(), request.body.end(), nullptr, false);
        nlohmann::json rows = nlohmann::json::array();
        if (body.is_object() && body.contains("conversation_ids") && body["conversation_ids"].is_array()) {
            for (const nlohmann::json &id : body["conversation_ids"]) {
                // The keys of `unreadCounts` are lower case, so the requested id is lowered first.
                // An id without an entry gets no row at all, rather than a row holding 0.
                const auto found
                    = unreadCounts.find(QString::fromStdString(id.get<std::string>()).toLower().toStdString());
                if (found != unreadCounts.end())
                    rows.push_back({ { "conversation_id", found->first }, { "unread_count", found->second } });
            }
        }
        return ScriptedResponse::json(200, QByteArray::fromStdString(rows.dump()));
    });
    route("POST", "/rest/v1/rpc/workspace_chat_version", [this](const RecordedRequest &) {
        if (failChatVersion)
            return ScriptedResponse::json(500, R"({"message":"version unavailable"})");
        // The body is the bare number, such as 1, which is a complete JSON value without an array
        // or object around it.
        return ScriptedResponse::json(200, QByteArray::number(chatVersion));
    });
}

} // namespace kavlo::test
