#pragma once
//! How one search hit is drawn and announced in the search panel's list.

#include "KavloCore/Domain/SearchResultKind.h"

#include <QString>

namespace kavlo::SearchResultRowPresenter {

//! The symbol name of the row icon for the hit's kind.
[[nodiscard]] QString symbol(SearchResultKind kind);

//! What activating the row does, for assistive technology.
[[nodiscard]] QString accessibilityHint(SearchResultKind kind);

//! The title, ", " and the subtitle; the title alone for a result without a subtitle.
[[nodiscard]] QString accessibilityLabel(const QString &title, const QString &subtitle);

} // namespace kavlo::SearchResultRowPresenter
