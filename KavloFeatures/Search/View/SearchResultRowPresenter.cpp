/*
 * Turns the kind of a search hit into an icon name and a spoken hint, and joins title and subtitle
 * into one spoken label, without keeping any state.
 */
#include "KavloFeatures/Search/View/SearchResultRowPresenter.h"

namespace kavlo::SearchResultRowPresenter {

QString symbol(SearchResultKind kind)
{
    switch (kind) {
    case SearchResultKind::conversation:
        return QStringLiteral("bubble.left.and.bubble.right");
    case SearchResultKind::task:
        return QStringLiteral("checklist");
    case SearchResultKind::person:
        return QStringLiteral("person.crop.circle");
    case SearchResultKind::workspace:
        // Leaving the switch here lets the last return serve this kind and also a value outside
        // the enum, so a string comes back on every path.
        break;
    }
    return QStringLiteral("rectangle.3.group");
}

QString accessibilityHint(SearchResultKind kind)
{
    switch (kind) {
    case SearchResultKind::conversation:
        return QStringLiteral("Open this conversation.");
    case SearchResultKind::task:
        return QStringLiteral("Open this task.");
    case SearchResultKind::person:
        return QStringLiteral("Open this teammate result.");
    case SearchResultKind::workspace:
        break;
    }
    return QStringLiteral("Open this workspace result.");
}

QString accessibilityLabel(const QString &title, const QString &subtitle)
{
    // A reader pauses at a comma: with nothing after it, the name would end in a pause.
    const QString detail = subtitle.trimmed();
    // Title "Roadmap" with subtitle " Design " gives "Roadmap, Design"; a subtitle of spaces gives
    // "Roadmap".
    return detail.isEmpty() ? title : title + QStringLiteral(", ") + detail;
}

} // namespace kavlo::SearchResultRowPresenter
