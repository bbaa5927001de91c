#include "KavloDesignSystem/Symbols/KavloSymbols.h"

#include "KavloDesignSystem/KavloFonts.h"

#include <array>

namespace kavlo {

namespace {

struct SymbolRow {
    const char16_t *name;
    char32_t codePoint;
};

// Every symbol name the screens and the model use, with the closest glyph of Debian's Material Design
// Icons font (code points of its stylesheet; the comment names the glyph).
constexpr std::array symbolTable {
    SymbolRow { u"archivebox", 0xF03C }, // archive
    SymbolRow { u"archivebox.circle", 0xF03C }, // archive
    SymbolRow { u"arrow.down.circle", 0xF048 }, // arrow-down-bold-circle-outline
    SymbolRow { u"arrow.right", 0xF054 }, // arrow-right
    SymbolRow { u"arrow.trianglehead.2.clockwise.rotate.90", 0xF4E6 }, // sync
    SymbolRow { u"arrow.up.right", 0xF3CC }, // open-in-new
    SymbolRow { u"arrow.uturn.backward.circle", 0xF06F }, // backup-restore
    SymbolRow { u"at", 0xF065 }, // at
    SymbolRow { u"bell", 0xF09A }, // bell
    SymbolRow { u"bell.badge", 0xF09E }, // bell-ring
    SymbolRow { u"bell.slash", 0xF09B }, // bell-off
    SymbolRow { u"bolt.circle", 0xF241 }, // flash
    SymbolRow { u"bolt.horizontal.circle", 0xF241 }, // flash
    SymbolRow { u"briefcase", 0xF0D6 }, // briefcase
    SymbolRow { u"briefcase.circle", 0xF0D6 }, // briefcase
    SymbolRow { u"bubble.left.and.bubble.right", 0xF28C }, // forum
    SymbolRow { u"building.2", 0xF1D7 }, // domain
    SymbolRow { u"calendar", 0xF0ED }, // calendar
    SymbolRow { u"checklist", 0xF139 }, // checkbox-multiple-marked-outline
    SymbolRow { u"checkmark", 0xF12C }, // check
    SymbolRow { u"checkmark.circle", 0xF5E1 }, // check-circle-outline
    SymbolRow { u"checkmark.circle.fill", 0xF5E0 }, // check-circle
    SymbolRow { u"checkmark.shield", 0xF565 }, // verified
    SymbolRow { u"chevron.left", 0xF141 }, // chevron-left
    SymbolRow { u"chevron.right", 0xF142 }, // chevron-right
    SymbolRow { u"chevron.up.chevron.down", 0xF54F }, // unfold-more
    SymbolRow { u"circle", 0xF130 }, // checkbox-blank-circle-outline
    SymbolRow { u"clock.badge.exclamationmark", 0xF5CE }, // clock-alert
    SymbolRow { u"doc.on.doc", 0xF18F }, // content-copy
    SymbolRow { u"doc.text", 0xF219 }, // file-document
    SymbolRow { u"envelope", 0xF1EE }, // email
    SymbolRow { u"envelope.badge", 0xF1EF }, // email-open
    SymbolRow { u"exclamationmark.bubble", 0xF17D }, // comment-alert
    SymbolRow { u"exclamationmark.triangle", 0xF026 }, // alert
    SymbolRow { u"eye", 0xF208 }, // eye
    SymbolRow { u"folder", 0xF24B }, // folder
    SymbolRow { u"folder.badge.checkmark", 0xF24C }, // folder-account
    SymbolRow { u"folder.badge.plus", 0xF257 }, // folder-plus
    SymbolRow { u"gearshape", 0xF493 }, // settings
    SymbolRow { u"key.horizontal", 0xF30B }, // key-variant
    SymbolRow { u"link", 0xF337 }, // link
    SymbolRow { u"link.badge.plus", 0xF339 }, // link-variant
    SymbolRow { u"lock.slash", 0xF340 }, // lock-open-outline
    SymbolRow { u"magnifyingglass", 0xF349 }, // magnify
    SymbolRow { u"number", 0xF423 }, // pound
    SymbolRow { u"paperclip", 0xF3E2 }, // paperclip
    SymbolRow { u"pencil", 0xF3EB }, // pencil
    SymbolRow { u"person.2", 0xF00E }, // account-multiple
    SymbolRow { u"person.2.badge.plus", 0xF010 }, // account-multiple-plus
    SymbolRow { u"person.crop.circle", 0xF009 }, // account-circle
    SymbolRow { u"person.crop.circle.badge.checkmark", 0xF008 }, // account-check
    SymbolRow { u"person.crop.circle.badge.exclamationmark", 0xF005 }, // account-alert
    SymbolRow { u"person.crop.circle.badge.plus", 0xF014 }, // account-plus
    SymbolRow { u"person.crop.circle.badge.xmark", 0xF015 }, // account-remove
    SymbolRow { u"person.text.rectangle", 0xF5D2 }, // account-card-details
    SymbolRow { u"photo", 0xF2E9 }, // image
    SymbolRow { u"plus", 0xF415 }, // plus
    SymbolRow { u"plus.bubble", 0xF653 }, // message-plus
    SymbolRow { u"plus.circle", 0xF417 }, // plus-circle
    SymbolRow { u"quote.bubble", 0xF27E }, // format-quote
    SymbolRow { u"rectangle.3.group", 0xF56E }, // view-dashboard
    SymbolRow { u"rectangle.3.group.badge.plus", 0xF334 }, // library-plus
    SymbolRow { u"rectangle.grid.2x2", 0xF570 }, // view-grid
    SymbolRow { u"rectangle.portrait.and.arrow.right", 0xF343 }, // logout
    SymbolRow { u"sidebar.right", 0xF56D }, // view-column
    SymbolRow { u"sparkles.tv", 0xF502 }, // television
    SymbolRow { u"text.alignleft", 0xF262 }, // format-align-left
    SymbolRow { u"text.bubble", 0xF188 }, // comment-text
    SymbolRow { u"trash", 0xF1C0 }, // delete
    SymbolRow { u"xmark", 0xF156 }, // close
    SymbolRow { u"xmark.circle.fill", 0xF159 }, // close-circle
};

} // namespace

std::optional<char32_t> kavloSymbolCodePoint(QStringView name)
{
    for (const auto &row : symbolTable) {
        if (name == QStringView(row.name))
            return row.codePoint;
    }
    return std::nullopt;
}

QStringList kavloSymbolNames()
{
    QStringList names;
    names.reserve(qsizetype(symbolTable.size()));
    for (const auto &row : symbolTable)
        names.append(QString::fromUtf16(row.name));
    return names;
}

QString kavloSymbolGlyph(QStringView name)
{
    const char32_t codePoint = kavloSymbolCodePoint(name).value_or(kavloSymbolFallbackCodePoint);
    return QString::fromUcs4(&codePoint, 1);
}

KavloSymbolsObject::KavloSymbolsObject(QObject *parent)
    : QObject(parent)
{
    KavloFonts::ensureLoaded();
}

QString KavloSymbolsObject::family() const
{
    return KavloFonts::iconFamily();
}

} // namespace kavlo
