/*
 * Gives tests a tolerant equality check for colours and a readable text for failure messages, and
 * registers the colour and shadow types so that data-driven tests can hold them in columns.
 */
#pragma once
// Comparing palette colours in tests: exact source, components and opacity to within rounding.

#include "KavloDesignSystem/KavloTheme/KavloColorValue.h"
#include "KavloDesignSystem/KavloTheme/ShadowStyle.h"

#include <QByteArray>
#include <QMetaType>
#include <QtGlobal>

namespace kavlo::test {

inline bool near(const KavloColorValue &actual, const KavloColorValue &expected)
{
    return actual.source == expected.source && qAbs(actual.red - expected.red) < 1e-9
        && qAbs(actual.green - expected.green) < 1e-9 && qAbs(actual.blue - expected.blue) < 1e-9
        && qAbs(actual.opacity - expected.opacity) < 1e-9;
}

inline QByteArray describe(const KavloColorValue &color)
{
    // An accent colour is described by its opacity alone; the others are scaled by 255, so a red
    // of 0.5 prints as 127.5.
    if (color.isAccent())
        return "accent at " + QByteArray::number(color.opacity);
    return "(" + QByteArray::number(color.red * 255) + ", " + QByteArray::number(color.green * 255) + ", "
        + QByteArray::number(color.blue * 255) + ") at " + QByteArray::number(color.opacity);
}

} // namespace kavlo::test

Q_DECLARE_METATYPE(kavlo::KavloColorValue)
Q_DECLARE_METATYPE(kavlo::ShadowStyle)
