#include "features/till/domain/marking_code_text.h"

namespace marvo {

namespace {

constexpr char16_t groupSeparator = u'\x1D';
// The picture of the separator, which some scanners type in its place where a keyboard cannot.
constexpr char16_t groupSeparatorPicture = u'\u241D';

bool isSeparator(QChar c) { return c == QChar(groupSeparator) || c == QChar(groupSeparatorPicture); }

bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool isAsciiLetterOrDigit(QChar c) { return isAsciiLetter(c) || (c >= u'0' && c <= u'9'); }

}  // namespace

bool isMarkingCodeCharacter(QChar c) {
    if (isAsciiLetterOrDigit(c)) return true;
    static const QString signs = QStringLiteral("!\"%&'()*+,-./_:;<=>?\u201D\u2019");
    return signs.contains(c);
}

QString markingCodeOfScan(const QString& scanned) {
    qsizetype start = 0;
    // "]" and a letter name the symbology, the character after them its options; "]" is no
    // character of a code, so nothing of the code itself can be taken for it.
    if (scanned.size() >= 3 && scanned.at(0) == u']' && isAsciiLetter(scanned.at(1)) && isAsciiLetterOrDigit(scanned.at(2)))
        start = 3;
    QString code;
    code.reserve(scanned.size() - start);
    for (qsizetype i = start; i < scanned.size(); ++i)
        if (!isSeparator(scanned.at(i))) code += scanned.at(i);
    return code;
}

}  // namespace marvo
