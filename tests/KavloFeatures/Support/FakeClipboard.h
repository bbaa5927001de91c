#pragma once
//! A clipboard that keeps what it is given, or refuses every write and keeps what it held.

#include "KavloFeatures/Administration/View/ClipboardCopy.h"

#include <QString>

namespace kavlo::test {

class FakeClipboard final : public ClipboardSeam {
public:
    FakeClipboard() = default;
    FakeClipboard(QString heldContent, bool refusesWrites)
        : content(std::move(heldContent))
        , refuses(refusesWrites)
    {
    }

    void setText(const QString &text) override
    {
        ++writes;
        if (!refuses)
            content = text;
    }
    [[nodiscard]] QString text() const override { return content; }
    [[nodiscard]] bool wasWritten() const { return writes > 0; }

    QString content;
    bool refuses = false;
    int writes = 0;
};

} // namespace kavlo::test
