/*
 * Sorts backend failures by two routes and builds the text keys of notification read marks.
 * Refusals are found by text: an exception is first turned into its description, which is
 * lower-cased and searched for fixed phrases, and the read-state rule asks for a table name on top
 * of the same search. Whether a send may have been stored is decided by rethrowing the exception
 * and matching its type, then its kind and status. Nothing is kept between calls.
 */
#include "KavloFeatures/Chat/Model/ChatFailureClassifier.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/DecodingError.h"
#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Supabase/Client/NetworkTransportError.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "KavloFeatures/Chat/Model/ChatEngineErrors.h"

#include <array>

namespace kavlo {

namespace {

// Matched case-sensitively against lower-cased text, so a phrase added here with a capital letter
// would never match.
const std::array<QLatin1StringView, 4> denialPhrases = {
    QLatin1StringView("row-level security policy"),
    QLatin1StringView("permission denied"),
    QLatin1StringView("forbidden"),
    QLatin1StringView("not authorized"),
};

QString normalized(const QString &description)
{
    // QString::toLower folds by Unicode, independent of the user's locale.
    return description.trimmed().toLower();
}

bool namesDenial(const QString &text)
{
    for (const QLatin1StringView phrase : denialPhrases) {
        if (text.contains(phrase))
            return true;
    }
    return false;
}

} // namespace

bool isConversationAccessDenied(const QString &description)
{
    const QString text = normalized(description);
    return !text.isEmpty() && namesDenial(text);
}

bool isConversationAccessDenied(const std::exception_ptr &error)
{
    return isConversationAccessDenied(failureDescription(error, QString()));
}

bool isConversationReadStatePolicyError(const QString &description)
{
    const QString text = normalized(description);
    // "permission denied for table conversation_reads" passes both tests; the same words about
    // another table fail the first.
    return !text.isEmpty() && text.contains(QLatin1StringView("conversation_reads")) && namesDenial(text);
}

bool isConversationReadStatePolicyError(const std::exception_ptr &error)
{
    return isConversationReadStatePolicyError(failureDescription(error, QString()));
}

bool isSendOutcomeUnknown(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so this test has to come first.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const NetworkTransportError &) {
        return true;
    } catch (const CancellationError &) {
        return true;
    } catch (const MessageSendTimeoutError &) {
        return true;
    } catch (const DecodingError &) {
        return true;
    } catch (const SupabaseLiveError &liveError) {
        switch (liveError.kind()) {
        case SupabaseLiveError::Kind::invalidResponse:
            return true;
        case SupabaseLiveError::Kind::requestFailed:
            // A 503 gives true, while a 500 or 403 counts as an answer and gives false.
            return liveError.statusCode() == 502 || liveError.statusCode() == 503 || liveError.statusCode() == 504;
        // A kind added later lands here and counts as a known outcome unless it gets its own case.
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

QString notificationReadStateSyncKey(const SearchResultDestination &destination, const QUuid &workspaceID)
{
    const QString workspace = lowercaseUUIDString(workspaceID);
    switch (destination.kind()) {
    case SearchResultDestination::Kind::conversation:
        // The id is dereferenced unchecked, so a destination of this kind must carry one.
        return workspace + QStringLiteral("|conversation|") + lowercaseUUIDString(*destination.conversationID());
    case SearchResultDestination::Kind::task:
        return workspace + QStringLiteral("|task|") + lowercaseUUIDString(*destination.taskID());
    case SearchResultDestination::Kind::dashboard:
        return workspace + QStringLiteral("|dashboard");
    case SearchResultDestination::Kind::settings:
        return workspace + QStringLiteral("|settings");
    }
    // A new destination kind needs its own case above: reaching this point is undefined behaviour
    // in a release build.
    Q_UNREACHABLE();
    return {};
}

} // namespace kavlo
