/*
 * Registers the font files with QFontDatabase on first need and remembers the outcome for the rest
 * of the process. ensureLoaded() and iconFamily() both go through loaded(), so whichever is called
 * first does the work.
 */
#include "KavloDesignSystem/KavloFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QStringList>

namespace kavlo::KavloFonts {

namespace {

Q_LOGGING_CATEGORY(lcFonts, "kavlo.ui")

// Debian's fonts-inter and fonts-materialdesignicons-webfont install here; nothing is vendored.
constexpr const char *kInterFolder = "/usr/share/fonts/opentype/inter/";
constexpr const char *kIconFont
    = "/usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf";

bool loadFile(const QString &path, QString *familyOut)
{
    if (!QFile::exists(path)) {
        qCWarning(lcFonts, "[KavloFonts] missing font file %s", qPrintable(path));
        return false;
    }
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) {
        qCWarning(lcFonts, "[KavloFonts] could not load %s", qPrintable(path));
        return false;
    }
    // The family name is read from the font file itself; `familyOut` keeps the caller's value when
    // loading fails or no family is reported.
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (familyOut && !families.isEmpty())
        *familyOut = families.first();
    return true;
}

struct Loaded {
    bool text = false;
    bool icons = false;
    QString iconFamily = QStringLiteral("Material Design Icons");
};

const Loaded &loaded()
{
    // A function-local static runs its initializer once, even with several threads calling.
    // Failures are kept too: a font installed later is not picked up until the process restarts.
    static const Loaded result = [] {
        Loaded state;
        const QString folder = QString::fromLatin1(kInterFolder);
        bool allWeights = true;
        // loadFile() stands left of && so that one missing weight does not stop the others from
        // being tried; with only Medium missing, three weights are registered and `text` is false.
        for (const char *file : { "Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf" })
            allWeights = loadFile(folder + QString::fromLatin1(file), nullptr) && allWeights;
        state.text = allWeights;
        state.icons = loadFile(QString::fromLatin1(kIconFont), &state.iconFamily);
        return state;
    }();
    return result;
}

} // namespace

bool ensureLoaded()
{
    const auto &state = loaded();
    return state.text && state.icons;
}

// Unlike iconFamily(), this loads nothing, so the name alone does not mean Inter has been
// registered.
QString textFamily()
{
    return QStringLiteral("Inter");
}

QString iconFamily()
{
    return loaded().iconFamily;
}

} // namespace kavlo::KavloFonts
