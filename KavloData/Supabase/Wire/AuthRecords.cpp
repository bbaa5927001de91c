/*
 * Translates the authentication records to and from JSON. Requests list their fields to a writer,
 * answers pull theirs from a reader, and both sides name fields through the record's own
 * `CodingKeys`. Decoding keeps texts as they came; whether a blank one counts is decided later, by
 * `isConfirmed` and the two token resolvers. The sign-up answer is the one with two shapes, so its
 * decoder may read the same JSON a second time as a user.
 */
#include "KavloData/Supabase/Wire/AuthRecords.h"

#include "KavloCore/Foundation/NonEmptyText.h"

namespace kavlo {

// Each assert names the last enumerator of its enum, so a key appended to an enum has to be named
// here in its place. `PasswordSignUpMetadata` has no keys and therefore no assert.
static_assert(codingKeysMatch(PasswordSignInRequest::CodingKeys::password));
static_assert(codingKeysMatch(SupabaseAuthUser::UserMetadata::CodingKeys::avatarSymbol));
static_assert(codingKeysMatch(SupabaseAuthUser::CodingKeys::userMetadata));
static_assert(codingKeysMatch(PasswordSignInResponse::CodingKeys::user));
static_assert(codingKeysMatch(PasswordSignUpRequest::CodingKeys::emailRedirectTo));
static_assert(codingKeysMatch(PasswordSignUpResponse::Session::CodingKeys::refreshToken));
static_assert(codingKeysMatch(PasswordSignUpResponse::CodingKeys::user));
static_assert(codingKeysMatch(ResendSignUpConfirmationRequest::Options::CodingKeys::emailRedirectTo));
static_assert(codingKeysMatch(ResendSignUpConfirmationRequest::CodingKeys::options));
static_assert(codingKeysMatch(RefreshSessionRequest::CodingKeys::refreshToken));
static_assert(codingKeysMatch(RefreshSessionResponse::CodingKeys::refreshToken));
static_assert(codingKeysMatch(SupabaseErrorPayload::CodingKeys::msg));

// The grant is not a field of this body, which holds the two credentials alone.
WireBody PasswordSignInRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter().field(K::email, email).field(K::password, password).take();
}

SupabaseAuthUser::UserMetadata SupabaseAuthUser::UserMetadata::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    UserMetadata metadata;
    // No hint is preferred over another here. An object holding just "title" gives a metadata with
    // that one field set and the other seven absent.
    metadata.displayName = reader.optional<QString>(K::displayName);
    metadata.fullName = reader.optional<QString>(K::fullName);
    metadata.name = reader.optional<QString>(K::name);
    metadata.preferredUsername = reader.optional<QString>(K::preferredUsername);
    metadata.userName = reader.optional<QString>(K::userName);
    metadata.roleTitle = reader.optional<QString>(K::roleTitle);
    metadata.title = reader.optional<QString>(K::title);
    metadata.avatarSymbol = reader.optional<QString>(K::avatarSymbol);
    return metadata;
}

bool SupabaseAuthUser::isConfirmed() const
{
    // A blank first text does not settle the matter: "confirmed_at" of spaces with a filled
    // "email_confirmed_at" still gives true.
    return nonEmpty(confirmedAt).has_value() || nonEmpty(emailConfirmedAt).has_value();
}

SupabaseAuthUser SupabaseAuthUser::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    SupabaseAuthUser user;
    // The id is the one field a user must have. This also decides whether a bare sign-up answer
    // can be read as a user.
    user.id = reader.required<QUuid>(K::id);
    user.email = reader.optional<QString>(K::email);
    user.confirmedAt = reader.optional<QString>(K::confirmedAt);
    user.emailConfirmedAt = reader.optional<QString>(K::emailConfirmedAt);
    // Absent or null metadata is the same as metadata without hints; a malformed one fails the user.
    user.userMetadata = reader.optional<UserMetadata>(K::userMetadata).value_or(UserMetadata {});
    return user;
}

PasswordSignInResponse PasswordSignInResponse::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    PasswordSignInResponse response;
    // An answer without an access token fails as a whole, while a missing refresh token or user is
    // left for the caller to deal with.
    response.accessToken = reader.required<QString>(K::accessToken);
    response.refreshToken = reader.optional<QString>(K::refreshToken);
    response.user = reader.optional<SupabaseAuthUser>(K::user);
    return response;
}

WireBody PasswordSignUpMetadata::toJson() const
{
    return WireBody::object();
}

WireBody PasswordSignUpRequest::toJson() const
{
    using K = CodingKeys;
    // The redirect travels under two keys. Both fields are handed over as they stand, so keeping
    // them set together is up to whoever fills the request.
    return WireObjectWriter()
        .field(K::email, email)
        .field(K::password, password)
        .field(K::data, data)
        .field(K::redirectTo, redirectTo)
        .field(K::emailRedirectTo, emailRedirectTo)
        .take();
}

PasswordSignUpResponse::Session PasswordSignUpResponse::Session::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    Session session;
    // Both tokens are optional, so an empty "session" object decodes to a session without tokens.
    session.accessToken = reader.optional<QString>(K::accessToken);
    session.refreshToken = reader.optional<QString>(K::refreshToken);
    return session;
}

namespace {

// Shared by both token resolvers so that they follow one order of preference.
std::optional<QString> firstToken(const std::optional<QString> &topLevel, const std::optional<QString> &inSession)
{
    // Blank counts as absent, so a top-level token of spaces with "abc" in the session gives "abc"
    // instead of hiding it.
    if (auto token = nonEmpty(topLevel))
        return token;
    return nonEmpty(inSession);
}

} // namespace

std::optional<QString> PasswordSignUpResponse::resolvedAccessToken() const
{
    // Each token is resolved by itself, so the access token may come from the top level and the
    // refresh token from the session. The check on `session` is needed because the member may be
    // empty.
    return firstToken(accessToken, session ? session->accessToken : std::nullopt);
}

std::optional<QString> PasswordSignUpResponse::resolvedRefreshToken() const
{
    return firstToken(refreshToken, session ? session->refreshToken : std::nullopt);
}

PasswordSignUpResponse PasswordSignUpResponse::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    PasswordSignUpResponse response;
    // All four are read as optional because presence selects the shape of the answer. An object
    // with just "id" and "email" has none of them and is decoded again as a user, where a missing
    // id fails the call. A blank token or an empty session still counts as present and rules that
    // second reading out.
    response.accessToken = reader.optional<QString>(K::accessToken);
    response.refreshToken = reader.optional<QString>(K::refreshToken);
    response.session = reader.optional<Session>(K::session);
    response.user = reader.optional<SupabaseAuthUser>(K::user);
    // A backend that needs an e-mail confirmation answers with the bare user object.
    if (!response.accessToken && !response.refreshToken && !response.session && !response.user)
        response.user = SupabaseAuthUser::fromJson(json);
    return response;
}

WireBody ResendSignUpConfirmationRequest::Options::toJson() const
{
    // This key is "emailRedirectTo", unlike the "email_redirect_to" of the sign-up body, so the
    // two key lists cannot be shared.
    return oneFieldBody(keyString(CodingKeys::emailRedirectTo), emailRedirectTo);
}

WireBody ResendSignUpConfirmationRequest::toJson() const
{
    using K = CodingKeys;
    return WireObjectWriter().field(K::email, email).field(K::type, type).field(K::options, options).take();
}

WireBody RefreshSessionRequest::toJson() const
{
    return oneFieldBody(keyString(CodingKeys::refreshToken), refreshToken);
}

RefreshSessionResponse RefreshSessionResponse::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    RefreshSessionResponse response;
    // Required as in the sign-in answer. The refresh token may be absent, so a caller must be
    // ready for a refresh that brings no new one.
    response.accessToken = reader.required<QString>(K::accessToken);
    response.refreshToken = reader.optional<QString>(K::refreshToken);
    return response;
}

// With all four texts optional, an error object that has none of these keys still decodes, to a
// payload with nothing set.
SupabaseErrorPayload SupabaseErrorPayload::fromJson(const Json &json)
{
    using K = CodingKeys;
    const WireObjectReader reader(json);
    SupabaseErrorPayload payload;
    payload.message = reader.optional<QString>(K::message);
    payload.errorDescription = reader.optional<QString>(K::errorDescription);
    payload.error = reader.optional<QString>(K::error);
    payload.msg = reader.optional<QString>(K::msg);
    return payload;
}

} // namespace kavlo
