/*
 * Turns plain strings from QML into the arguments the presenters take, and their answers back into
 * strings. Nothing is kept between calls, so their order does not matter. A result kind arrives as
 * raw text and is parsed first. Text that names no kind, like an optional without a value, reaches
 * QML as an empty string.
 */
#include "KavloFeatures/Sheets/SheetTexts.h"

#include "KavloCore/Domain/SearchResultKind.h"
#include "KavloFeatures/Administration/View/WorkspaceAdministrationPresenter.h"
#include "KavloFeatures/Administration/View/WorkspaceSetupPresenter.h"
#include "KavloFeatures/Search/View/SearchResultRowPresenter.h"

namespace kavlo {

SheetTexts::SheetTexts(QObject *parent)
    : QObject(parent)
{
}

QString SheetTexts::accountHelperText(const QString &email) const
{
    std::optional<UserProfile> user;
    // An empty address leaves `user` without a value, so the presenter is told of no user at all.
    // Otherwise a throwaway profile carries the address alone, with a null id and its other texts
    // empty.
    if (!email.isEmpty())
        user = UserProfile(QUuid(), QString(), QString(), email, QString(), QString(), QString(), true);
    return WorkspaceSetupPresenter::accountHelperText(user);
}

QString SheetTexts::previewText(const QString &prefix, const QString &value, const QString &placeholder) const
{
    return WorkspaceSetupPresenter::previewText(prefix, value, placeholder);
}

QString SheetTexts::searchResultSymbol(const QString &kind) const
{
    const auto parsed = fromRawValue<SearchResultKind>(kind);
    return parsed ? SearchResultRowPresenter::symbol(*parsed) : QString();
}

QString SheetTexts::searchResultHint(const QString &kind) const
{
    const auto parsed = fromRawValue<SearchResultKind>(kind);
    return parsed ? SearchResultRowPresenter::accessibilityHint(*parsed) : QString();
}

QString SheetTexts::searchResultLabel(const QString &title, const QString &subtitle) const
{
    return SearchResultRowPresenter::accessibilityLabel(title, subtitle);
}

QString SheetTexts::normalizedInviteValue(const QString &value) const
{
    return WorkspaceAdministrationPresenter::normalizedInviteValue(value).value_or(QString());
}

} // namespace kavlo
