#pragma once
//! How tall a text item's laid-out lines stand, for tests that check a text fits its place.

#include <QQuickItem>

namespace kavlo::test {

//! The height the text's lines take with its padding: the least height that shows all of them. A
//! KavloText sets its lines a spacing apart and takes the spacing after the last line back as a
//! negative bottom padding, so its `contentHeight` alone counts that spacing once too often.
inline qreal laidOutTextHeight(const QQuickItem *text)
{
    return text->property("contentHeight").toReal() + text->property("topPadding").toReal()
        + text->property("bottomPadding").toReal();
}

} // namespace kavlo::test
